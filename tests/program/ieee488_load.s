; Loads the file "DATA" from unit 8 over the IEEE-488 cartridge, driving its
; 6525 TPI at $DF00 the way the cartridge's ROM does: ATN with LISTEN, OPEN
; and the name, UNLISTEN; ATN with TALK and DATA, then the bytes with the
; DAV/NRFD/NDAC handshake until the one with EOI; UNTALK; LISTEN, CLOSE,
; UNLISTEN. The bytes go to $4000 as they come (load address included).
; Results: RESULT_COUNT (16 bits) bytes received, RESULT_EOI the number of
; bytes that came with EOI, RESULT_LAST_EOI 1 when the last one had it,
; RESULT_ERROR 0 or the step that failed, RESULT_DONE $A5 at the end.

TPI_PRA  = $DF00
TPI_PRB  = $DF01
TPI_DDRA = $DF03
TPI_DDRB = $DF04

; Port A: PA0 low lets PA3 drive ATN, PA1 high talks; the handshake pins
; are low while asserted.
PA_ATN_CONTROL = $01
PA_TALK  = $02
PA_ATN   = $08
PA_DAV   = $10
PA_EOI   = $20
PA_NDAC  = $40
PA_NRFD  = $80
TALK_OUTPUTS   = $3F   ; NDAC and NRFD are read
LISTEN_OUTPUTS = $CF   ; DAV and EOI are read

UNIT     = 8
LISTEN   = $20
TALK     = $40
UNLISTEN = $3F
UNTALK   = $5F
DATA_SA  = $60
CLOSE_SA = $E0
OPEN_SA  = $F0
CHANNEL  = 0

DEST     = $FB         ; zero-page pointer into the loaded bytes
BUFFER   = $4000
MAX_PAGES = $40        ; at most 16 KB are taken

RESULT_COUNT    = $C800
RESULT_EOI      = $C802
RESULT_LAST_EOI = $C803
RESULT_ERROR    = $C804
RESULT_DONE     = $C805

ERR_NOT_PRESENT = 1    ; no listener on the bus
ERR_NOT_READY   = 2    ; NRFD stayed low
ERR_NOT_TAKEN   = 3    ; NDAC stayed low
ERR_NO_DATA     = 4    ; DAV never came
ERR_DAV_STUCK   = 5    ; DAV stayed low after the byte was accepted
ERR_TOO_LONG    = 6    ; more bytes than the buffer holds

.macpack longbranch

.segment "LOADADDR"
        .word $C000

.segment "CODE"
start:
        lda #0
        sta RESULT_COUNT
        sta RESULT_COUNT+1
        sta RESULT_EOI
        sta RESULT_LAST_EOI
        sta RESULT_ERROR
        sta RESULT_DONE
        lda #<BUFFER
        sta DEST
        lda #>BUFFER
        sta DEST+1
        lda #1
        sta talking
        lda #0
        sta atn
        sta low
        jsr apply

        ; OPEN 0,"DATA"
        jsr attention_on
        lda #LISTEN+UNIT
        jsr send_plain
        jcs fail
        lda #OPEN_SA+CHANNEL
        jsr send_plain
        jcs fail
        jsr attention_off
        lda #0
        sta name_index
@name:  ldx name_index          ; the sending clobbers X
        lda file_name,x
        inx
        stx name_index
        cpx #file_name_end-file_name
        beq @last
        jsr send_plain
        jcs fail
        jmp @name
@last:  sec
        jsr send
        jcs fail
        jsr attention_on
        lda #UNLISTEN
        jsr send_plain
        jcs fail
        jsr attention_off

        ; TALK 8, DATA 0, turn round to listener, then the bytes.
        jsr attention_on
        lda #TALK+UNIT
        jsr send_plain
        jcs fail
        lda #DATA_SA+CHANNEL
        jsr send_plain
        jcs fail
        lda #0
        sta talking
        lda #PA_NDAC
        sta low
        jsr apply
        jsr attention_off
@byte:  jsr receive
        jcs fail
        ldy #0
        sta (DEST),y
        inc RESULT_COUNT
        bne :+
        inc RESULT_COUNT+1
:       inc DEST
        bne :+
        inc DEST+1
        lda DEST+1
        cmp #>(BUFFER + MAX_PAGES * $100)
        bne :+
        lda #ERR_TOO_LONG
        jne fail
:       lda eoi
        beq @byte
        inc RESULT_EOI
        lda #1
        sta RESULT_LAST_EOI

        ; Back to talker: UNTALK; then LISTEN, CLOSE 0, UNLISTEN.
        lda #1
        sta talking
        lda #0
        sta low
        jsr apply
        jsr attention_on
        lda #UNTALK
        jsr send_plain
        jcs fail
        jsr attention_off
        jsr attention_on
        lda #LISTEN+UNIT
        jsr send_plain
        jcs fail
        lda #CLOSE_SA+CHANNEL
        jsr send_plain
        jcs fail
        lda #UNLISTEN
        jsr send_plain
        jcs fail
        jsr attention_off
        jmp done

fail:   sta RESULT_ERROR
        lda #1
        sta talking
        lda #0
        sta low
        sta atn
        jsr apply
done:   lda #$A5
        sta RESULT_DONE
        rts

attention_on:
        lda #1
        sta talking
        sta atn
        lda #0
        sta low
        jmp apply

attention_off:
        lda #0
        sta atn
        jmp apply

; Puts port A's lines as talking, atn and low say: DDRA, DDRB, then PRA.
apply:  lda talking
        beq @listen
        lda #TALK_OUTPUTS
        sta TPI_DDRA
        lda #$FF
        sta TPI_DDRB
        lda #$FF & ~PA_ATN_CONTROL
        bne @pins
@listen:
        lda #LISTEN_OUTPUTS
        sta TPI_DDRA
        lda #$00
        sta TPI_DDRB            ; port B reads the lines
        lda #$FF & ~PA_ATN_CONTROL & ~PA_TALK
@pins:  ldx atn
        beq :+
        and #<~PA_ATN
:       sta pins
        lda low
        eor #$FF
        and pins
        sta TPI_PRA
        rts

; One byte in A as talker, EOI when carry is set; carry set and the error
; number in A when it failed.
send_plain:
        clc
send:   sta byte
        lda #0
        bcc :+
        lda #PA_EOI
:       sta with_eoi
        lda TPI_PRA
        and #PA_NRFD|PA_NDAC
        cmp #PA_NRFD|PA_NDAC
        bne :+
        lda #ERR_NOT_PRESENT
        sec
        rts
:       ldx #0
@ready: lda TPI_PRA             ; wait for NRFD high: every listener ready
        and #PA_NRFD
        bne @put
        dex
        bne @ready
        lda #ERR_NOT_READY
        sec
        rts
@put:   lda byte
        eor #$FF                ; the data lines are low for a 1 bit
        sta TPI_PRB
        lda with_eoi
        ora #PA_DAV
        sta low
        jsr apply
        ldx #0
@taken: lda TPI_PRA             ; wait for NDAC high: the byte is accepted
        and #PA_NDAC
        bne @release
        dex
        bne @taken
        lda #ERR_NOT_TAKEN
        sec
        rts
@release:
        lda #0
        sta low
        jsr apply
        clc
        rts

; One byte as listener into A, eoi := 1 when it came with EOI; carry set and
; the error number in A when it failed.
receive:
        lda #PA_NDAC            ; hold NDAC, release NRFD: ready
        sta low
        jsr apply
        ldx #0
@wait:  lda TPI_PRA             ; wait for DAV low
        and #PA_DAV
        beq @take
        dex
        bne @wait
        lda #ERR_NO_DATA
        sec
        rts
@take:  lda #PA_NDAC|PA_NRFD    ; not ready while the byte is taken
        sta low
        jsr apply
        lda TPI_PRB
        eor #$FF
        sta byte
        lda #0
        sta eoi
        lda TPI_PRA
        and #PA_EOI
        bne :+
        lda #1
        sta eoi
:       lda #PA_NRFD            ; release NDAC: accepted
        sta low
        jsr apply
        ldx #0
@gone:  lda TPI_PRA             ; wait for DAV high
        and #PA_DAV
        bne @next
        dex
        bne @gone
        lda #ERR_DAV_STUCK
        sec
        rts
@next:  lda #PA_NDAC|PA_NRFD
        sta low
        jsr apply
        lda byte
        clc
        rts

file_name:
        .byte "DATA"
file_name_end:

talking:  .byte 0
atn:      .byte 0
low:      .byte 0
pins:     .byte 0
byte:     .byte 0
with_eoi: .byte 0
eoi:      .byte 0
name_index: .byte 0
