; A screen that changes every frame and inside lines, for comparing the
; line cache with full drawing. Text at $0400 with characters at $3000,
; bitmap at $2000, eight sprites (data at $2000, multicolour, expanded,
; behind and in front) that move, a background and border change inside
; line 60, mode switches at lines 100 (multicolour text), 130 (bitmap),
; 150 (multicolour bitmap), 170 (extended colour), 185 (invalid) and 200
; (back to text), XSCROLL 3 from line 140, and a character change every 8
; frames. Runs forever.
.include "common.inc"
.zeropage
frame:  .res 1
ptr:    .res 2
.code
        sei
        lda #$7F
        sta $DC0D
        lda #$00
        sta $D01A
        sta frame
        ; characters $3000-$37FF and bitmap/sprites $2000-$3FFF: a pattern
        lda #$20
        sta ptr+1
        lda #$00
        sta ptr
        ldy #$00
fill:   tya
        eor ptr+1
        asl a
        adc ptr+1
        sta (ptr),y
        iny
        bne fill
        inc ptr+1
        lda ptr+1
        cmp #$38
        bne fill
        ; screen $0400-$07FF: codes; colour RAM: code & 15
        lda #$04
        sta ptr+1
        ldx #$D8
        ldy #$00
scr:    tya
        clc
        adc ptr+1
        sta (ptr),y
        iny
        bne scr
        inc ptr+1
        lda ptr+1
        cmp #$08
        bne scr
        ldy #$00
col:    tya
        sta $D800,y
        eor #$05
        sta $D900,y
        eor #$0A
        sta $DA00,y
        eor #$03
        sta $DB00,y
        iny
        bne col
        ; sprite pointers: data at $2000 + 64n
        ldx #$07
spp:    txa
        clc
        adc #$80
        sta $07F8,x
        dex
        bpl spp
        lda #$1C            ; screen $0400, characters $3000, bitmap $2000
        sta $D018
        lda #$1B
        sta $D011
        lda #$08
        sta $D016
        lda #$FF
        sta $D015
        lda #$0F
        sta $D01C
        lda #$33
        sta $D01D
        lda #$C0
        sta $D017
        lda #$AA
        sta $D01B
        lda #$0E
        sta $D020
        lda #$06
        sta $D021
        lda #$02
        sta $D022
        lda #$05
        sta $D023
        lda #$09
        sta $D024
        lda #$0A
        sta $D025
        lda #$0D
        sta $D026
        ldx #$07
spc:    txa
        sta $D027,x
        dex
        bpl spc
        ; sprite y: 56, 76, ... 196
        ldx #$00
        lda #56
spy:    sta $D001,x
        clc
        adc #20
        inx
        inx
        cpx #16
        bne spy

main:   wait_line 20
        inc frame
        ; sprite x: 40 + 24n + frame (n = 0..7), sprite 7 stays
        ldx #$00
        lda #40
        clc
        adc frame
spx:    sta $D000,x
        clc
        adc #24
        inx
        inx
        cpx #14
        bne spx
        lda frame
        and #$07
        bne nochar
        lda frame
        sta $0400+17+40*5
        sta $2000+8*17+8*40*12
nochar:
        wait_line 60
        nops 4
        lda #$07
        sta $D021
        nops 3
        lda #$02
        sta $D020
        nops 3
        lda #$06
        sta $D021
        lda #$0E
        sta $D020
        wait_line 100
        nops 6
        lda #$18
        sta $D016
        wait_line 130
        nops 5
        lda #$3B
        sta $D011
        wait_line 140
        lda #$1B
        sta $D016
        wait_line 150
        lda #$3B
        sta $D011
        wait_line 170
        nops 7
        lda #$5B
        sta $D011
        lda #$0B
        sta $D016
        wait_line 185
        lda #$7B
        sta $D011
        wait_line 200
        lda #$1B
        sta $D011
        lda #$08
        sta $D016
        jmp main
