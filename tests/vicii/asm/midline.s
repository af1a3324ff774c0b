; A mid-line register change landing on its cycle. After an exact sync to cycle
; 54 of line 100: a store of YSCROLL 5 seen at cycle 20 of line 101 starts a bad
; line there (columns 6-8 fetched as $FF, the CPU held until cycle 54), then a
; store of border colour 6 seen at cycle 20 of line 102 (a border change at
; raster x 56). RESULTS+0: timer difference between the read at cycle 57 of
; line 100 and the read after the held store.
.include "common.inc"
.include "sync.inc"
.zeropage
t0:     .res 1
t1:     .res 1
.code
        sei
        start_stopwatch
        lda #$00
        sta $D015
        sta $D01A
        sta $D020
        sync100
        lda $DC04           ; line 100 cycles 54-57, read at 57
        sta t0              ; 58-60
        nops 8              ; 61-76
        lda #$1D            ; 77-78
        sta $D011           ; 79-82: the handler sees cycle 83 = line 101 cycle 20
        lda $DC04           ; line 101 cycles 54-57, read at 57
        sta t1              ; 58-60
        nops 8              ; 61-76
        lda #$06            ; 77-78
        sta $D020           ; the handler sees line 102 cycle 20
        lda t0
        sec
        sbc t1
        sta RESULTS+0
        finish
