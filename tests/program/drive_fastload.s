; A fast loader's two halves. The C64 code at $C000 opens the command channel
; of unit 8, writes the drive routine into the drive's RAM at $0500 with M-W
; commands of CHUNK bytes, starts it with M-E and closes nothing until the
; routine has sent its block. The drive routine reads track TRACK sector
; SECTOR into buffer 0 ($0300) through the job queue, then sends the 256 bytes
; with its own protocol: the C64 owns CLK, the drive owns DATA. The drive
; pulls DATA to say it is ready; for each bit (most significant first) the
; C64 flips CLK and the drive answers by putting the bit on DATA (released
; for 1); the C64 reads it a fixed while later. Interrupts are off on both
; sides, so the drive answers within a few dozen cycles and the C64, whose
; only delays are the VIC's stolen cycles, never reads too early. One more
; flip after the last bit lets the drive release DATA and return to its DOS.
; The C64 keeps the bytes at BUFFER and writes RESULT_DONE last.

; C64 side
SETLFS = $FFBA
SETNAM = $FFBD
OPEN   = $FFC0
CLOSE  = $FFC3
CHKOUT = $FFC9
CLRCHN = $FFCC
CHROUT = $FFD2

CIA2_PRA   = $DD00
C64_KEEP   = $07     ; the VIC bank and the RS-232 output stay as they are
C64_CLK    = $10     ; CLK OUT: 1 pulls CLK low
C64_DATAIN = $80     ; DATA IN: 1 while DATA is high

UNIT     = 8
CMD_LFN  = 15
CMD_SA   = 15
CHUNK    = 32        ; bytes per M-W command
BIT_WAIT = 12        ; delay loop rounds (five cycles each) before a bit is read

BUFFER      = $4000
RESULT_DONE = $C801
DONE        = $A5

ZP_SRC   = $FB       ; pointer into the routine's bytes
ZP_CLK   = $FD       ; the CLK OUT bit now written
ZP_BYTE  = $FE       ; the byte coming in
ZP_LEFT  = $02       ; bytes of the routine still to send

; Drive side
JOB_0     = $00      ; job code of buffer 0; its result replaces it
HDR_TRACK = $06      ; track and sector of buffer 0's job
HDR_SECT  = $07
DRV_BUF   = $0300    ; buffer 0
JOB_READ  = $80
VIA1_PB   = $1800
DRV_DATA  = $02      ; DATA OUT: 1 pulls DATA low
DRV_CLKIN = $04      ; CLK IN: 1 while CLK is low
TRACK     = 1
SECTOR    = 0
DRV_LAST  = $14      ; the CLK IN bit last seen
DRV_BYTE  = $15      ; the byte going out
DRV_BITS  = $16      ; bits of it left

.import __DRIVE_LOAD__, __DRIVE_RUN__, __DRIVE_SIZE__

.segment "LOADADDR"
  .word $C000

.segment "CODE"
start:
  lda #0
  sta RESULT_DONE
  jsr SETNAM          ; no name (length 0)
  lda #CMD_LFN
  ldx #UNIT
  ldy #CMD_SA
  jsr SETLFS
  jsr OPEN

  lda #<__DRIVE_LOAD__
  sta ZP_SRC
  lda #>__DRIVE_LOAD__
  sta ZP_SRC+1
  lda #<__DRIVE_RUN__
  sta mw_addr
  lda #>__DRIVE_RUN__
  sta mw_addr+1
  lda #<__DRIVE_SIZE__
  sta ZP_LEFT
send_chunk:
  lda ZP_LEFT
  cmp #CHUNK
  bcc :+
  lda #CHUNK
: sta mw_count
  ldx #CMD_LFN
  jsr CHKOUT
  ldy #0
: lda mw_cmd,y        ; "M-W", address, count
  jsr CHROUT
  iny
  cpy #mw_end - mw_cmd
  bne :-
  ldy #0
: lda (ZP_SRC),y
  jsr CHROUT
  iny
  cpy mw_count
  bne :-
  jsr CLRCHN          ; UNLISTEN: the drive carries the command out
  clc
  lda ZP_SRC
  adc mw_count
  sta ZP_SRC
  bcc :+
  inc ZP_SRC+1
: clc
  lda mw_addr
  adc mw_count
  sta mw_addr
  bcc :+
  inc mw_addr+1
: sec
  lda ZP_LEFT
  sbc mw_count
  sta ZP_LEFT
  bne send_chunk

  ldx #CMD_LFN
  jsr CHKOUT
  ldy #0
: lda me_cmd,y
  jsr CHROUT
  iny
  cpy #me_end - me_cmd
  bne :-
  jsr CLRCHN

  sei
  lda #0
  sta ZP_CLK
  ; The drive lets DATA go after the UNLISTEN, then pulls it when ready.
: lda CIA2_PRA
  and #C64_DATAIN
  beq :-
: lda CIA2_PRA
  and #C64_DATAIN
  bne :-

  ldy #0
next_byte:
  ldx #8
next_bit:
  jsr flip_clk
  stx ZP_LEFT
  ldx #BIT_WAIT
: dex
  bne :-
  ldx ZP_LEFT
  lda CIA2_PRA
  asl                 ; DATA IN into the carry
  rol ZP_BYTE
  dex
  bne next_bit
  lda ZP_BYTE
  sta BUFFER,y
  iny
  bne next_byte
  jsr flip_clk        ; the last flip: the drive lets go
  ldx #BIT_WAIT
: dex
  bne :-
  jsr flip_clk        ; CLK released again
  cli

  lda #CMD_LFN
  jsr CLOSE
  lda #DONE
  sta RESULT_DONE
  rts

flip_clk:
  lda ZP_CLK
  eor #C64_CLK
  sta ZP_CLK
  lda CIA2_PRA
  and #C64_KEEP
  ora ZP_CLK
  sta CIA2_PRA
  rts

mw_cmd:
  .byte "M-W"
mw_addr:
  .word 0
mw_count:
  .byte 0
mw_end:
me_cmd:
  .byte "M-E"
  .word __DRIVE_RUN__
me_end:

.segment "DRIVE"
drive_start:
  lda #TRACK
  sta HDR_TRACK
  lda #SECTOR
  sta HDR_SECT
  lda #JOB_READ
  sta JOB_0
  cli                 ; the job loop runs from the drive's interrupt
: lda JOB_0
  bmi :-
  sei
  lda #DRV_DATA       ; ready
  sta VIA1_PB
  lda #0
  sta DRV_LAST        ; CLK is released
  ldy #0
drv_byte:
  lda DRV_BUF,y
  sta DRV_BYTE
  lda #8
  sta DRV_BITS
drv_bit:
  jsr drv_wait_flip
  asl DRV_BYTE
  lda #0              ; a 1 leaves DATA released
  bcs :+
  lda #DRV_DATA
: sta VIA1_PB
  dec DRV_BITS
  bne drv_bit
  iny
  bne drv_byte
  jsr drv_wait_flip
  lda #0
  sta VIA1_PB
  cli
  rts

drv_wait_flip:
: lda VIA1_PB
  and #DRV_CLKIN
  cmp DRV_LAST
  beq :-
  sta DRV_LAST
  rts
