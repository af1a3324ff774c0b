// The parallel cable between CIA2 port B and the drives: three bytes in a
// wired AND, with CIA2's PC output as the drives' strobe and the drives'
// handshake on CIA2's FLAG input.
#include "c64/cia_c64.h"
#include "c64/iecbus.h"

namespace {

uint8_t c64_byte = 0xFF;
uint8_t drive_byte[2] = {0xFF, 0xFF};

bool any_drive() { return iecbus_drive_enabled(0) || iecbus_drive_enabled(1); }

}  // namespace

void parcable_c64_write(uint8_t value) {
  if (!any_drive()) return;
  iecbus_catch_up_drives();
  c64_byte = value;
}

uint8_t parcable_c64_read() {
  if (!any_drive()) return 0;
  iecbus_catch_up_drives();
  return c64_byte & drive_byte[0] & drive_byte[1];
}

void parcable_c64_strobe() {
  if (!any_drive()) return;
  iecbus_catch_up_drives();
  if (iecbus_drives.via1_signal_line) {
    iecbus_drives.via1_signal_line(0, 2, 0);
    iecbus_drives.via1_signal_line(1, 2, 0);
  }
}

void parcable_c64_load(uint8_t value) { c64_byte = value; }

void parcable_drive0_write(uint8_t value, int strobe) {
  if (strobe) cia2_pulse_flag();
  drive_byte[0] = value;
}

void parcable_drive1_write(uint8_t value, int strobe) {
  if (strobe) cia2_pulse_flag();
  drive_byte[1] = value;
}

uint8_t parcable_drive_read(int strobe) {
  if (strobe) cia2_pulse_flag();
  return c64_byte & drive_byte[0] & drive_byte[1];
}

uint8_t parcable_bytes(int party) {
  if (party == 0) return c64_byte;
  return party == 1 ? drive_byte[0] : drive_byte[1];
}

void parcable_reset() {
  c64_byte = 0xFF;
  drive_byte[0] = drive_byte[1] = 0xFF;
}
