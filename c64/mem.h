// The main CPU's view of the C64 memory map: the page tables of handlers, the
// RAM, and the direct-fetch window shared with the CPU loop. The memory map
// fills the tables and selects the rows in force; the CPU only reads through
// the current rows.
//
// mem_tables.cpp: main_ram, the page tables and the rows in force,
//                 c64mem_link_fetch_window, c64mem_update_fetch_window
// Inline here:    c64mem_fetch_window_for
// mem_page0.cpp:  c64mem_store_page0
#pragma once
#include <cstdint>

#include "core/byte_handler.h"

constexpr int C64MEM_CONFIGS = 32;
constexpr int C64MEM_VIDEO_BANKS = 4;
constexpr int C64MEM_PAGES = 257;  // entry 256 serves an address computed past $FFFF

extern uint8_t main_ram[0x10000];

// Every configuration's rows. A base is the host address of the page's first
// byte for pages that may be fetched directly, else null. A limit lets the
// direct fetch of an instruction at PC in that page while PC < limit (so the
// 4 bytes from PC stay inside the stretch); -1 never allows it. A page with a
// null base has the limit -1; entry 256 has the limit 0.
extern byte_reader c64mem_read_handlers[C64MEM_CONFIGS][C64MEM_PAGES];
extern const uint8_t *c64mem_read_bases[C64MEM_CONFIGS][C64MEM_PAGES];
extern int32_t c64mem_read_limits[C64MEM_CONFIGS][C64MEM_PAGES];
extern byte_writer c64mem_write_handlers[C64MEM_VIDEO_BANKS][C64MEM_CONFIGS][C64MEM_PAGES];
extern byte_reader c64mem_watch_read[C64MEM_PAGES];
extern byte_writer c64mem_watch_write[C64MEM_PAGES];

// The rows in force (C64MEM_PAGES entries each).
extern byte_reader *c64mem_cur_read;
extern byte_writer *c64mem_cur_write;
extern const uint8_t *const *c64mem_cur_base;
extern const int32_t *c64mem_cur_limit;

// Registered once by the CPU loop: its fetch base and fetch limit variables.
void c64mem_link_fetch_window(const uint8_t **base_var, int32_t *limit_var);
// Recomputes the CPU's fetch window from c64mem_cur_base/limit for the program
// counter maincpu_window_pc; the memory map calls it after every change of the
// rows in force. Nothing happens until the CPU linked its variables.
void c64mem_update_fetch_window();

// The fetch window for an instruction at pc: base + pc is the byte at pc; a
// page without a base gives null and the limit -1.
inline void c64mem_fetch_window_for(uint32_t pc, const uint8_t **base, int32_t *limit) {
  uint32_t page = (pc >> 8) & 0xFF;
  const uint8_t *b = c64mem_cur_base[page];
  if (b != nullptr) {
    *base = b - (pc & 0xFF00);
    *limit = c64mem_cur_limit[page];
  } else {
    *base = nullptr;
    *limit = -1;
  }
}

// The writer of page 0; the CPU also calls it directly for plain zero-page stores.
void c64mem_store_page0(uint32_t addr, uint8_t value);
