; The raster interrupt's cycle. The IRQ of compare line 102 is stamped at cycle
; 0 of line 102; after an exact sync to cycle 54 of line 100 the program times
; the handler's first timer read against one made at cycle 57 of line 100.
; RESULTS+0: the difference of the two timer low bytes.
.include "common.inc"
.include "sync.inc"
.zeropage
t0:     .res 1
.code
        sei
        start_stopwatch
        lda #<handler
        sta IRQVEC
        lda #>handler
        sta IRQVEC+1
        lda #$00
        sta $D015
        lda #102
        sta $D012
        lda #$0F
        sta $D019           ; nothing latched
        lda #$01
        sta $D01A           ; raster interrupt on
        sync100
        lda $DC04           ; cycles 54-57, read at 57
        sta t0              ; 58-60
        cli                 ; 61-62
        nops 60
        finish

handler:
        lda $DC04           ; read at the fourth cycle of the handler
        sta RESULTS+1
        lda t0
        sec
        sbc RESULTS+1
        sta RESULTS+0
        lda #$FF
        sta $D019
        finish
