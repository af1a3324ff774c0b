// Storage of the page tables and the rows in force, and the fetch-window link
// between the memory map and the CPU loop.
#include "c64/maincpu.h"
#include "c64/mem.h"

uint8_t main_ram[0x10000];

byte_reader c64mem_read_handlers[C64MEM_CONFIGS][C64MEM_PAGES];
const uint8_t *c64mem_read_bases[C64MEM_CONFIGS][C64MEM_PAGES];
int32_t c64mem_read_limits[C64MEM_CONFIGS][C64MEM_PAGES];
byte_writer c64mem_write_handlers[C64MEM_VIDEO_BANKS][C64MEM_CONFIGS][C64MEM_PAGES];
byte_reader c64mem_watch_read[C64MEM_PAGES];
byte_writer c64mem_watch_write[C64MEM_PAGES];

byte_reader *c64mem_cur_read = c64mem_read_handlers[7];
byte_writer *c64mem_cur_write = c64mem_write_handlers[0][7];
const uint8_t *const *c64mem_cur_base = c64mem_read_bases[7];
const int32_t *c64mem_cur_limit = c64mem_read_limits[7];

namespace {

const uint8_t **fetch_base_var = nullptr;
int32_t *fetch_limit_var = nullptr;

}  // namespace

void c64mem_link_fetch_window(const uint8_t **base_var, int32_t *limit_var) {
  fetch_base_var = base_var;
  fetch_limit_var = limit_var;
}

void c64mem_update_fetch_window() {
  if (fetch_base_var == nullptr || fetch_limit_var == nullptr) return;
  c64mem_fetch_window_for(maincpu_window_pc, fetch_base_var, fetch_limit_var);
}
