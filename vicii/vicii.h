// The VIC-II (PAL 6569): registers, memory pointers and colour RAM,
// raster timing, bad lines, sprite DMA and cycle stealing, and the
// set-up, reset and clock rebase that the timing needs.
//
// vicii_state.cpp:     the record `vicii` and the constant tables (vicii_chip.h)
// vicii_changes.cpp:   vicii_queue_change, vicii_apply_list, the application rules
//                      (vicii_int_by_pixel, vicii_int_by_column, vicii_ptr_by_column,
//                      vicii_int_by_sprite, vicii_int_next_line, vicii_ptr_next_line)
// vicii_registers.cpp: vicii_register_store, vicii_register_read, vicii_register_peek,
//                      vicii_place_sprite_x, vicii_use_register_2f
// vicii_memory.cpp:    vicii_colour_ram_store, vicii_colour_ram_read, vicii_colour_ram_seed,
//                      vicii_select_bank, vicii_select_ram, vicii_recompute_pointers,
//                      vicii_link_memory, vicii_ram_store, vicii_ram_store_page39,
//                      vicii_ram_store_page3f
// vicii_timing.cpp:    vicii_fetch_event, vicii_raster_irq_event, vicii_latch_light_pen,
//                      vicii_catch_up_slow, vicii_sync_video, vicii_raster_irq_clk_for,
//                      vicii_update_raster_compare, vicii_steal
// vicii_line.cpp:      vicii_line_end_event (the drawing: vicii_draw.h)
// vicii_setup.cpp:     vicii_setup (vicii_draw.h), vicii_setup_timing, vicii_reset_state,
//                      vicii_clk_overflow_callback, vicii_unset_raster_alarms,
//                      vicii_reset_display_window
#pragma once
#include <cstdint>

#include "vicii/vicii_chip.h"

// The processor's clock, through the wiring.
inline uint32_t &vicii_cpu_clk() { return *vicii.wiring.clk; }

// ---- the catch-up protocol ----
// Every handler of an access the VIC-II can observe calls one of these first.
// Lowering d = 0 is the read form; d > 0 the store form (the clock is lowered
// by d while the due events run, then raised again).
void vicii_catch_up_slow(uint32_t d);

// Read form: VIC-II, CIA and SID register reads and peeks.
inline void vicii_catch_up_read() {
  const uint32_t now = vicii_cpu_clk();
  if (now >= vicii.fetch_clk || now >= vicii.draw_clk) vicii_catch_up_slow(0);
}
// Store form with lowering d (the read form when d is 0).
inline void vicii_catch_up_store(uint32_t d) {
  const uint32_t c = vicii_cpu_clk() - d;
  if (d == 0 ? (c >= vicii.fetch_clk || c >= vicii.draw_clk)
             : (c > vicii.fetch_clk || c >= vicii.draw_clk))
    vicii_catch_up_slow(d);
}
// The catch-up as the SID's hook and the machine's c64_sync_video_alarms:
// n = 0 read form, n > 0 store form with lowering n.
void vicii_sync_video(int n);

// ---- events (alarm callbacks) ----
void vicii_fetch_event(uint32_t late);      // "VicIIRasterFetch"
void vicii_line_end_event(uint32_t late);   // "VicIIRasterDraw"
void vicii_raster_irq_event(uint32_t late); // "VicIIRasterIrq"
// The light-pen input changed (CIA1 PB4) at that clock.
void vicii_latch_light_pen(uint32_t clk);

// n cycles stolen from the CPU at clock f.
void vicii_steal(uint32_t f, uint32_t n);
// The due clock of a raster match on compare line k (0-311) seen from clock c.
uint32_t vicii_raster_irq_clk_for(int32_t k, uint32_t c);
// Stores a new compare line and re-times or cancels the raster alarm.
void vicii_update_raster_compare(int32_t compare);

// ---- registers: byte_writer/byte_reader of pages $D0-$D3 ----
void vicii_register_store(uint32_t addr, uint8_t value);
uint8_t vicii_register_read(uint32_t addr);
uint8_t vicii_register_peek(uint32_t addr);
void vicii_place_sprite_x(int n, int32_t x9, int32_t raster_x);
void vicii_use_register_2f(int enabled);

// ---- colour RAM, pages $D8-$DB (no catch-up) ----
void vicii_colour_ram_store(uint32_t addr, uint8_t value);
uint8_t vicii_colour_ram_read(uint32_t addr);
// Seeds our generator of the random high nibble.
void vicii_colour_ram_seed(uint32_t seed);

// ---- memory: video bank, RAM, pointers ----
void vicii_select_bank(int bank);  // from c64mem_set_vic_bank (CIA2 port A)
void vicii_select_ram(uint8_t *ram);
void vicii_recompute_pointers(int cycle);
// What the VIC-II sees of the rest of the machine besides RAM; the memory map,
// ROM loader and cartridges fill this in (empty fields: no character ROM image,
// which reads as zeros; never Ultimax).
struct vicii_memory_links {
  const uint8_t *chargen_image;  // c64_chargen_image, 4 KB
  const uint8_t *rom_high;       // cart_rom_high, banks of 8 KB
  int (*ultimax)();              // c64mem_ultimax
  int (*romh_bank)();            // c64mem_romh_bank
};
void vicii_link_memory(const vicii_memory_links &links);
// byte_writers of the video bank's RAM pages (page offset $39 and $3F: idle byte).
void vicii_ram_store(uint32_t addr, uint8_t value);
void vicii_ram_store_page39(uint32_t addr, uint8_t value);
void vicii_ram_store_page3f(uint32_t addr, uint8_t value);

// ---- set-up, reset, rebase ----
// The timing part of vicii_setup: opens the
// log, sets up the three alarms in the wiring's alarm queue, computes the mode and the
// pointers, hooks the clock guard with base 19656 ("Trying to override clk
// base!?  Code is broken." when a base is already set), resets the display
// window. vicii_setup (vicii_draw.h) runs it with the frame buffer, palette
// and window. 0 or -1.
int vicii_setup_timing();
void vicii_reset_state();
void vicii_clk_overflow_callback(uint32_t amount, void *data);
void vicii_unset_raster_alarms();
void vicii_reset_display_window();
