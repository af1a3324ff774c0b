; A small 1581 ROM: it queues one job (read track 40, sector 0, the header
; sector, into the buffer of slot 0) and jumps into the job loop at $C0BE,
; where the drive core's BRK hands the queue to the job trap, which resumes
; at $C197. When the job succeeded and the disk name begins with "J", the
; drive holds the serial DATA line low through its CIA's port B and lights
; its LED on port A; otherwise it leaves the bus alone.

JOBCODE0  = $02          ; job codes of slots 0-8
JOBTRACK0 = $0B          ; track and sector of slot 0
JOBSECT0  = $0C
BUFFER0   = $0300        ; buffer of slot 0
CIA_PRA   = $4000
CIA_PRB   = $4001
CIA_DDRA  = $4002
CIA_DDRB  = $4003
JOB_LOOP  = $C0BE

JOB_READ  = $80
HEADER_TRACK = 40
NAME_OFFSET  = 4
PORT_B_BUS   = $1A       ; DATA out, CLK out, ATN acknowledge
DATA_OUT     = $02
LED          = $40

.segment "CODE"
reset:
        sei
        cld
        ldx #$FF
        txs
        lda #$00
        sta CIA_DDRB     ; the bus released while the job runs
        ldx #8
clear:  sta JOBCODE0,x   ; no other job pending
        dex
        bne clear
        lda #HEADER_TRACK
        sta JOBTRACK0
        lda #0
        sta JOBSECT0
        lda #JOB_READ
        sta JOBCODE0
        jmp JOB_LOOP

irq:    rti

.segment "RESUME"
        lda JOBCODE0
        bne idle         ; 2: the job failed
        lda BUFFER0+NAME_OFFSET
        cmp #$4A        ; "J"
        bne idle
        lda #PORT_B_BUS
        sta CIA_DDRB
        lda #DATA_OUT
        sta CIA_PRB
        lda #LED
        sta CIA_DDRA
        sta CIA_PRA
idle:   jmp idle

.segment "VECTORS"
        .word irq        ; NMI
        .word reset      ; RESET
        .word irq        ; IRQ/BRK
