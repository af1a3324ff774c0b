// The flat 64 KiB test map.
#include "flat_bus.h"

#include <cstring>

#include "c64/maincpu.h"
#include "c64/mem.h"

namespace {

// One entry per page, plus entry 256, which repeats page 0 so that operands read past $FFFF come
// from $0000.
byte_reader read_row[C64MEM_PAGES];
byte_writer write_row[C64MEM_PAGES];
const uint8_t *base_row[C64MEM_PAGES];
int32_t limit_row[C64MEM_PAGES];
std::vector<bus_access> access_log;
bool logging = false;

void note(uint32_t addr, uint8_t value, char kind) {
  if (logging)
    access_log.push_back(
        {maincpu_clock, static_cast<uint16_t>(addr), value, kind, maincpu_rmw_flag});
}

void zero_page_store(uint32_t addr, uint8_t value) {
  main_ram[addr & 0xFF] = value;
  note(addr & 0xFF, value, 'z');
}

}  // namespace

uint8_t flat_bus_read(uint32_t addr) {
  uint8_t v = main_ram[addr & 0xFFFF];
  note(addr, v, 'r');
  return v;
}

void flat_bus_write(uint32_t addr, uint8_t value) {
  main_ram[addr & 0xFFFF] = value;
  note(addr, value, 'w');
}

void flat_bus_set_direct_fetch(bool on) {
  for (int p = 0; p < 256; p++) {
    base_row[p] = on ? main_ram + p * 256 : nullptr;
    // Direct fetch needs a program counter below the limit, so $FFFC is fetched directly and $FFFD
    // goes through the handlers; -1 lets no address through.
    limit_row[p] = on ? 0xFFFD : -1;
  }
  base_row[256] = base_row[0];
  limit_row[256] = 0;
  // The window in use was worked out from the old rows, so it has to be recomputed for the change
  // to reach the next fetch.
  c64mem_update_fetch_window();
}

void flat_bus_set_page(int page, byte_reader reader, byte_writer writer) {
  read_row[page] = reader;
  write_row[page] = writer;
  if (page == 0) {
    read_row[256] = reader;
    write_row[256] = writer;
  }
}

void flat_bus_install() {
  // maincpu_setup runs once per process; everything after it is repeated at each install.
  static bool set_up = false;
  if (!set_up) {
    maincpu_setup();
    set_up = true;
  }
  for (int p = 0; p < C64MEM_PAGES; p++) {
    read_row[p] = flat_bus_read;
    write_row[p] = flat_bus_write;
  }
  c64mem_cur_read = read_row;
  c64mem_cur_write = write_row;
  c64mem_cur_base = base_row;
  c64mem_cur_limit = limit_row;
  maincpu_zero_page_store = zero_page_store;
  maincpu_board = maincpu_board_calls{};
  maincpu_monitor = maincpu_monitor_calls{};
  interrupt_lines_setup(&maincpu_int_lines, MAINCPU_NUM_SOURCES, &maincpu_last_opcode);
  // Alarms left pending by an earlier test must not fire in this one.
  for (alarm_entry *a = maincpu_alarms.alarms; a; a = a->next) alarm_cancel(a);
  maincpu_rmw_flag = 0;
  logging = false;
  access_log.clear();
  access_log.reserve(64);
  // Comes after the row pointers are set, because it recomputes the fetch window.
  flat_bus_set_direct_fetch(true);
}

std::vector<bus_access> &flat_bus_log() { return access_log; }

void flat_bus_set_logging(bool on) { logging = on; }
