// The VIC-II's state record: the one static instance `vicii` with its register
// file and latches, the state derived from the registers for fetching and
// drawing, the sprite records, the four change lists and the timing state of
// the fetch, line-end and raster events.
//
// vicii_state.cpp: vicii, vicii_unimplemented_bits, vicii_crunch_table,
//                  vicii_sprite_dma_table (built by vicii_dma_table_row)
#pragma once
#include <cstdint>

#include "core/alarm.h"
#include "core/clkguard.h"
#include "core/interrupt.h"
#include "core/log.h"

// PAL timing.
constexpr uint32_t VICII_CYCLES_PER_LINE = 63;
constexpr uint32_t VICII_LINES_PER_FRAME = 312;
constexpr uint32_t VICII_CYCLES_PER_FRAME = 63 * 312;  // 19656, the clock guard's base

constexpr int VICII_CHANGE_LIST_SIZE = 256;

// One queued change: applying it stores `value` into `target` (a 32-bit
// number or an address, by `kind`).
enum { VICII_CHANGE_ADDRESS = 0, VICII_CHANGE_NUMBER = 1 };
struct vicii_change {
  int32_t position;  // raster x (bg, border), column (column list), 0 (next line)
  int32_t kind;      // VICII_CHANGE_NUMBER or VICII_CHANGE_ADDRESS
  void *target;      // an int32_t or a const uint8_t * of the record
  uintptr_t value;
};

// A bounded list: `count` never exceeds VICII_CHANGE_LIST_SIZE (see vicii_changes.cpp
// for what happens when it would).
struct vicii_change_list {
  int32_t count;
  vicii_change entries[VICII_CHANGE_LIST_SIZE];
};

// The sprite record; every field signed 32-bit.
struct vicii_sprite {
  int32_t x;            // line x of the first pixel: register x + 8, -47..7 wrapped, 384 hidden
  int32_t y;            // $D001 + 2n: the line in which DMA starts
  int32_t x_expand;     // $D01D bit
  int32_t y_expand;     // $D017 bit
  int32_t multicolour;  // $D01C bit
  int32_t in_background;  // $D01B bit: hidden by graphics foreground
  int32_t colour;       // $D027 + n, low nibble
  int32_t mc;           // 0-63: next data byte triple
  int32_t mc_inc;       // added to MC at the next DMA check (3, 0 or a crunch value)
  int32_t exp_flop;     // y-expansion flip-flop: 1 on lines that advance MC
  int32_t dma;          // data is being fetched
};

// One step of a row of vicii_sprite_dma_table.
struct vicii_dma_step {
  int32_t delay;   // cycles after cycle 54; -1 ends the row
  int32_t stolen;  // cycles stolen; -1 in the end step
  int32_t first;   // first and last sprite of the run
  int32_t last;
};

struct vicii_light_pen_state {
  int32_t triggered;  // in this frame
  int32_t x, y;       // $D013 / $D014 read their low bytes
};

// What the chip needs of the machine it sits in, filled by the machine
// before the VIC-II is set up: the processor's clock (which the chip moves on
// when it stops the processor), the processor's program counter, last opcode
// and read-modify-write state, its interrupt lines, the alarms and clock
// guard of its clock, the RAM the chip fetches from, where $D02F's extra
// keyboard lines go, and the frame pacer.
struct vicii_wiring {
  uint32_t *clk;
  const uint32_t *pc;
  const uint32_t *last_opcode;          // CPU_OPINFO_* bits
  const uint32_t *rmw_flag;             // 1 during the store of a read-modify-write instruction
  const uint32_t *opcode_write_cycles;  // 256 entries: cycles from an opcode's store to its end
  interrupt_lines *int_lines;
  int int_source;
  alarm_queue *alarms;
  clock_guard *guard;
  uint8_t *ram;  // 64 KiB
  void (*set_extra_key_lines)(uint8_t lines);
  // The frame pacer at each frame's end: whether the next frame is skipped
  // (given whether this one was); nullptr keeps the choice as it is.
  int (*end_frame)(int skipped);
};

struct vicii_chip {
  // ---- register file and latches ----
  int32_t regs[64];          // last value stored per register, as stored (some masked)
  uint32_t irq_latch;        // $D019: bits 0-3 sources, bit 7 any enabled source latched
  int32_t raster_compare;    // 9-bit compare line
  uint8_t ss_collisions;     // $D01E latch
  uint8_t sb_collisions;     // $D01F latch
  uint8_t colour_ram[1024];  // low nibbles only
  uint32_t bank_base;        // 0, $4000, $8000 or $C000
  uint8_t *ram_base;         // the 64 KB the chip fetches from (the wiring's RAM)
  int32_t reg2f_enabled;     // $D02F exists (0 on the C64)

  // ---- derived state used by fetching and drawing ----
  int32_t xscroll;            // $D016 bits 0-2, as drawing uses it
  int32_t yscroll;            // $D011 bits 0-2, for the bad-line condition
  int32_t video_mode;         // ECM*4 + BMM*2 + MCM of the registers; -1 before set-up
  int32_t draw_mode;          // the mode drawing uses (a change counts from the store's column)
  int32_t bg_hidden;          // the mode does not show $D021 (2, 5, 6, 7)
  int32_t bg_fill;            // colour behind the graphics
  int32_t bg_colour;          // $D021 low nibble
  int32_t ext_bg[4];          // 1-3: $D022-$D024
  int32_t border_colour;      // $D020 low nibble
  int32_t sprite_mc1, sprite_mc2;  // $D025, $D026
  int32_t blank;              // DEN clear
  int32_t display_first_line, display_last_line;  // 51/251 (RSEL) or 55/247
  int32_t border_left_x, border_right_x;          // 32/352 (CSEL) or 39/343
  int32_t vborder;            // current line in the vertical border
  int32_t whole_line_border;  // CSEL set in cycle 17 while clear
  int32_t right_border_opened;  // CSEL cleared in cycle 56
  int32_t left_border_open;
  uint8_t sprites_enabled;    // copy of $D015 for sprite DMA
  const uint8_t *screen_ptr, *chargen_ptr, *bitmap_ptr, *sprite_ptrs, *bank_ptr;
  const uint8_t *last_screen_ptr, *last_chargen_ptr, *last_bitmap_ptr, *last_sprite_ptrs,
      *last_bank_ptr;           // last computed copies (a change is queued only when they differ)
  uint32_t last_bank_base;      // bank base of the last idle-byte computation
  int32_t idle_byte;            // byte drawn in idle state
  int32_t idle_source;          // 0 display; 1 idle from $3FFF; 2 idle from $39FF
  int32_t changes_pending;      // a column, background or border change is queued

  vicii_sprite sprites[8];

  vicii_change_list next_line_changes;  // applied after the line, before the next
  vicii_change_list column_changes;     // column 1-39
  vicii_change_list bg_changes;         // raster x 8-376
  vicii_change_list border_changes;     // raster x 8-376

  // ---- timing ----
  uint32_t fetch_clk;         // due clock of "VicIIRasterFetch" (-1 while cancelled)
  uint32_t draw_clk;          // due clock of "VicIIRasterDraw" (-1 while cancelled)
  uint32_t raster_irq_clk;    // due clock of "VicIIRasterIrq"
  uint32_t last_draw_clk;     // clock of the last line end; draw_clk is 63 later
  int32_t fetch_state;        // 0 bad-line check, 1 sprite DMA check, 2 sprite fetch step
  int32_t dma_row;            // row of vicii_sprite_dma_table in use
  int32_t fetch_step;         // next step of that row
  uint32_t sprite_fetch_base_clk;  // cycle 54 of the line whose sprite fetches run
  int32_t raster_line;        // line being fetched and drawn, 0-311

  int32_t den_seen;           // DEN was set in line 48
  int32_t bad_line_check;     // 0 none yet, 1 made, 2 the matrix was fetched
  int32_t bad_line;
  int32_t late_bad_line;      // a bad line began after cycle 57
  int32_t rc;                 // row counter 0-7
  int32_t vc, vcbase;         // video counter and base, 0-1023
  int32_t vc_inc;             // added to VC at the line end
  int32_t idle_state;
  int32_t draw_idle;
  int32_t rc_reset_done;
  uint8_t matrix_buf[40];
  uint8_t colour_buf[40];

  uint8_t sprite_dma;         // DMA on for the line being drawn
  uint8_t sprite_dma_next;    // decided at cycle 54 for the next line
  uint8_t sprite_data_buf[2][8 * 4];
  uint8_t *sprite_data;       // buffer of the line being drawn (3 bytes per sprite at 4n)
  uint8_t *sprite_data_fill;  // buffer filled for the next line

  vicii_light_pen_state light_pen;

  // ---- line drawing and settings (filled in by the drawing code) ----
  int32_t skip_frame;         // the current frame is not drawn
  int32_t check_ss_coll = 1;  // CheckSsColl
  int32_t check_sb_coll = 1;  // CheckSbColl
  uint8_t line_ss_collisions, line_sb_collisions;  // found in the line just painted

  // ---- wiring ----
  vicii_wiring wiring;
  alarm_entry fetch_alarm;    // "VicIIRasterFetch"
  alarm_entry draw_alarm;     // "VicIIRasterDraw"
  alarm_entry raster_alarm;   // "VicIIRasterIrq"
  log_handle log = LOG_NONE;  // "VIC-II", -1 until opened

  // Statistics, not saved: every cycle stolen from the CPU since set-up.
  uint64_t stolen_total;
};

extern vicii_chip vicii;

extern const uint8_t vicii_unimplemented_bits_default[64];
extern uint8_t vicii_unimplemented_bits[64];  // $2F's entry follows vicii_use_register_2f
extern const int32_t vicii_crunch_table[64];
// 256 rows (by DMA mask) of up to three steps and the end step:
// vicii_sprite_dma_table.rows[mask][step].
struct vicii_dma_table {
  vicii_dma_step rows[256][4];
};
extern const vicii_dma_table vicii_sprite_dma_table;

// The row of a DMA mask as the table holds it (how runs of sprites become
// steps: build_row in vicii_state.cpp).
void vicii_dma_table_row(int mask, vicii_dma_step row[4]);
