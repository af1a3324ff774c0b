; The cycles taken by sprite DMA for several sprite masks. The display is off
; (no bad lines); all sprites have y 95, so their DMA runs in line 100. For each
; mask of the table (0 first), one frame: the mask goes to $D015 in line 10 and
; a NOP-only stretch is timed across cycles 54-73 of line 100.
; RESULTS+i: elapsed for mask i of the table.
.include "common.inc"
.zeropage
t0:     .res 1
idx:    .res 1
.code
        sei
        start_stopwatch
        lda #$0B            ; DEN off
        sta $D011
        lda #$00
        sta $D015
        sta $D01A
        sta $D017
        ldx #14
        lda #95
sety:   sta $D001,x
        dex
        dex
        bpl sety

        lda #0
        sta idx
loop:   wait_line 10
        ldx idx
        lda masks,x
        sta $D015
        wait_line_start 99  ; now early in line 100
        lda $DC04
        sta t0
        nops 30
        lda t0
        sec
        sbc $DC04
        ldx idx
        sta RESULTS,x
        lda #0
        sta $D015
        inc idx
        lda idx
        cmp #nmasks
        bne loop
        finish

masks:  .byte $00, $01, $03, $05, $80, $C0, $11, $55, $FF
nmasks = * - masks
