// The serial bus and parallel cable of the C64 side, in their forms without
// hardware-level drives: the C64 reads back its own CLK and DATA outputs, and
// the parallel cable carries nothing.
#include "c64/iecbus.h"

namespace {

iecbus_lines lines = {0xFF, 0, 0xFF, 0xFF, 0, 0xFF, 0, 0, 0};
uint8_t atn_bit = 0x10;  // the C64's last ATN output
uint8_t parallel_c64 = 0xFF;

}  // namespace

const iecbus_c64_writer iecbus_c64_writers[4] = {
    iecbus_c64_write_nodrive, iecbus_c64_write_nodrive, iecbus_c64_write_nodrive,
    iecbus_c64_write_nodrive};
int iecbus_writer_index = 0;

iecbus_lines *iecbus_state_ptr() { return &lines; }

void iecbus_c64_write_nodrive(uint8_t value) { lines.nodrive_port_a = value; }

uint8_t iecbus_c64_read() {
  return static_cast<uint8_t>((lines.nodrive_port_a & 0x30) << 2);
}

void iecbus_c64_load_lines(uint8_t value) {
  lines.c64_outputs = static_cast<uint8_t>(((value & 0x08) << 1) | ((value & 0x10) << 2) |
                                           ((value & 0x20) << 2));
  atn_bit = lines.c64_outputs & 0x10;
}

int iecbus_pick_c64_writer() {
  iecbus_writer_index = 0;
  return iecbus_writer_index;
}

int iecbus_offered_buses() { return 3; }

void parcable_c64_write(uint8_t) {}

uint8_t parcable_c64_read() { return 0; }

void parcable_c64_strobe() {}

void parcable_c64_load(uint8_t value) { parallel_c64 = value; }
