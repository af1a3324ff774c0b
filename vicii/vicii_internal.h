// Helpers shared by the VIC-II's files: clock arithmetic and the application
// rules of the register stores, which say where in the drawing of the line a
// stored value first counts: at once, at a pixel, at a column, by the sprite
// or from the next line. Every rule makes the change at once while a frame
// is skipped (nothing is drawn).
#pragma once
#include <cstdint>

#include "vicii/vicii.h"

inline uint32_t vicii_cycle_of(uint32_t c) { return c % VICII_CYCLES_PER_LINE; }
inline uint32_t vicii_line_start(uint32_t c) { return c - c % VICII_CYCLES_PER_LINE; }
inline int32_t vicii_line_of(uint32_t c) {
  return static_cast<int32_t>((c / VICII_CYCLES_PER_LINE) % VICII_LINES_PER_FRAME);
}
// Raster x of a cycle: cycle 13 is x 0, cycle 17 x 32, cycle 57 x 352.
inline int32_t vicii_raster_x(int32_t cycle) { return cycle * 8 - 104; }

// Queues one entry (see vicii_changes.cpp for the bound).
void vicii_queue_change(vicii_change_list *list, int32_t position, int32_t kind, void *target,
                        uintptr_t value);
// Applies every entry in order and empties the list.
void vicii_apply_list(vicii_change_list *list);

// Pixel rule: a store in cycle c counts from raster x 8c - 104 on. At once
// when that x is 0 or less; queued at x into `list` (bg_changes or
// border_changes) up to x 383, so that the line's drawing switches there;
// from the next line beyond it.
void vicii_int_by_pixel(vicii_change_list *list, int32_t *target, int32_t value, int32_t cycle);
// Column rule: a store in cycle c counts from character column c - 15 on. At
// once up to column 0; queued into column_changes at the column up to column
// 39, so that the foreground drawing switches there; from the next line beyond.
void vicii_int_by_column(int32_t *target, int32_t value, int32_t cycle);
void vicii_ptr_by_column(const uint8_t **target, const uint8_t *value, int32_t cycle);
// From the next line (at once while the frame is skipped).
void vicii_int_next_line(int32_t *target, int32_t value);
void vicii_ptr_next_line(const uint8_t **target, const uint8_t *value);
// Sprite rule for a field of sprite n: sprites are painted whole at the end
// of the line, so a store counts for this line when the sprite starts at or
// right of the store's raster x, and from the next line otherwise.
void vicii_int_by_sprite(int n, int32_t *target, int32_t value, int32_t cycle);

// The mode change with mode m at that cycle.
void vicii_mode_change(int32_t m, int32_t cycle);
// The byte of the idle fetch for this bank and ECM (bank + $39FF or $3FFF).
uint8_t vicii_idle_fetch_byte();
// In Ultimax mode, the ROMH block of sprite pointer p (above 191); else null.
const uint8_t *vicii_ultimax_sprite_block(uint32_t p);
// Sum of the amounts of every clock rebase (wrapping), so that an event that
// runs across a rebase can move the clocks it holds in locals.
extern uint32_t vicii_rebased_total;
