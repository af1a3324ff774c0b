; The cycles a bad line takes from the CPU: the same NOP-only stretch is timed
; across cycle 11 of line 51 (a bad line: YSCROLL 3, DEN on) and across cycle 11
; of line 53 (not a bad line). RESULTS+0: elapsed over the bad line (timer low
; byte difference), RESULTS+1: elapsed over the normal line.
.include "common.inc"
.zeropage
t0:     .res 1
.code
        sei
        start_stopwatch
        lda #$00
        sta $D015
        sta $D01A
        lda #$1B            ; DEN, RSEL, YSCROLL 3: lines 51, 59, ... are bad lines
        sta $D011
        wait_line 10        ; DEN is seen in line 48 of this frame

        wait_line_start 49  ; now early in line 50
        lda $DC04
        sta t0
        nops 50
        lda t0
        sec
        sbc $DC04
        sta RESULTS+0

        wait_line_start 51  ; now early in line 52
        lda $DC04
        sta t0
        nops 50
        lda t0
        sec
        sbc $DC04
        sta RESULTS+1
        finish
