// The serial bus lines of the C64 side: three wired-AND lines shared by CIA2
// port A and the bus ports of drives 8 and 9. Each party's outputs are kept
// apart and combined after every change; ATN edges reach the drives' bus
// chips. The drive CPUs are always brought up to the main clock first, so
// they see each C64 change at its cycle and the C64 never reads a stale line.
#include "c64/iecbus.h"

#include "c64/maincpu.h"
#include "drive/drive_cia.h"
#include "drive/drive_via.h"

iecbus_drive_calls iecbus_drives = {nullptr, nullptr, nullptr, nullptr, nullptr};
iecbus_runner_calls iecbus_runners = {nullptr, nullptr};
iecbus_drive_runs iecbus_runs = {};

namespace {

constexpr iecbus_lines start_lines = {0xFF, 0, 0xFF, 0xFF, 0, 0xFF, 0, 0, 0};

}  // namespace

iecbus_lines iecbus_line_state = start_lines;

namespace {

iecbus_lines &lines = iecbus_line_state;
uint8_t atn_bit = 0x10;  // the C64's last ATN output

// The C64's outputs on the record's bit positions from a port A complement.
uint8_t c64_lines_of(uint8_t v) {
  return static_cast<uint8_t>(((v & 0x08) << 1) | ((v & 0x10) << 2) | ((v & 0x20) << 2));
}

// A 1541-family drive holds DATA low while its ATN acknowledge (p bit 4,
// complemented) differs from the C64's ATN, whatever its DATA output.
uint8_t via_drive_lines(uint8_t p, uint8_t c) {
  const uint8_t clk = static_cast<uint8_t>((p & 0x08) << 3);
  const uint8_t data = static_cast<uint8_t>(((p & 0x02) << 6) & (((~p ^ c) & 0x10) << 3));
  return clk | data;
}

// A 1581 holds DATA low while both its acknowledge and the C64's ATN are 0.
uint8_t cia1581_drive_lines(uint8_t p, uint8_t c) {
  const uint8_t clk = static_cast<uint8_t>((p & 0x08) << 3);
  const uint8_t data = static_cast<uint8_t>(((p & 0x02) << 6) & (((p | c) & 0x10) << 3));
  return clk | data;
}

void run_drive(int drive) {
  if (iecbus_drives.execute) iecbus_drives.execute(drive, maincpu_clock);
}

void signal_atn(int drive, uint8_t atn) {
  const int type = iecbus_drive_type(drive);
  if (type == IECBUS_DRIVE_2031) return;
  if (type == IECBUS_DRIVE_1581) {
    if (atn == 0 && iecbus_drives.cia1581_pulse_flag) iecbus_drives.cia1581_pulse_flag(drive);
    return;
  }
  if (iecbus_drives.via1_signal_line) iecbus_drives.via1_signal_line(drive, 0, atn == 0 ? 1 : 0);
}

void update_drive_lines(int drive) {
  const int type = iecbus_drive_type(drive);
  if (type == IECBUS_DRIVE_2031) return;
  const uint8_t c = lines.c64_outputs;
  uint8_t &target = drive == 0 ? lines.drive0_lines : lines.drive1_lines;
  const uint8_t p = drive == 0 ? lines.drive0_output : lines.drive1_output;
  target = type == IECBUS_DRIVE_1581 ? cia1581_drive_lines(p, c) : via_drive_lines(p, c);
}

// The runners of the enabled drives, or direct 0 when one has none.
void find_runners() {
  iecbus_runs = {};
  iecbus_runs.direct = 1;
  for (int d = 0; d < DRIVE_COUNT; d++) {
    if (!iecbus_drive_enabled(d)) continue;
    iecbus_drive_runner &r = iecbus_runs.run[iecbus_runs.count];
    if (iecbus_runners.runner == nullptr || iecbus_runners.stands_for != iecbus_drives.execute ||
        iecbus_runners.runner(d, &r) < 0) {
      iecbus_runs = {};
      return;
    }
    iecbus_runs.count++;
  }
}

// The writer's steps for the drives in the mask (bit 0 drive 8, bit 1 drive 9):
// the enabled drives when the writer was picked.
void write_with_drives(uint8_t v, int drives) {
  if (iecbus_runs.direct) {
    iecbus_run_drives();
  } else {
    for (int d = 0; d < 2; d++)
      if (drives & (1 << d)) run_drive(d);
  }
  lines.c64_outputs = c64_lines_of(v);
  const uint8_t atn = lines.c64_outputs & 0x10;
  if (atn != atn_bit) {
    atn_bit = atn;
    for (int d = 0; d < 2; d++)
      if (drives & (1 << d)) signal_atn(d, atn);
  }
  for (int d = 0; d < 2; d++)
    if (drives & (1 << d)) update_drive_lines(d);
  iecbus_merge_lines();
}

}  // namespace

const iecbus_c64_writer iecbus_c64_writers[4] = {
    iecbus_c64_write_nodrive, iecbus_c64_write_drive0, iecbus_c64_write_drive1,
    iecbus_c64_write_both};
int iecbus_writer_index = 0;

iecbus_lines *iecbus_state_ptr() { return &lines; }

int iecbus_drive_enabled(int drive) {
  return iecbus_drives.enabled != nullptr && iecbus_drives.enabled(drive) != 0 ? 1 : 0;
}

int iecbus_drive_type(int drive) {
  return iecbus_drives.type != nullptr ? iecbus_drives.type(drive) : IECBUS_DRIVE_NONE;
}

void iecbus_catch_up_drives() {
  for (int d = 0; d < 2; d++)
    if (iecbus_drive_enabled(d)) run_drive(d);
}

void iecbus_c64_write_nodrive(uint8_t value) { lines.nodrive_port_a = value; }
void iecbus_c64_write_drive0(uint8_t value) { write_with_drives(value, 1); }
void iecbus_c64_write_drive1(uint8_t value) { write_with_drives(value, 2); }
void iecbus_c64_write_both(uint8_t value) { write_with_drives(value, 3); }

// Without drives the C64 reads back its own CLK and DATA outputs.
uint8_t iecbus_c64_read_nodrive() { return static_cast<uint8_t>((lines.nodrive_port_a & 0x30) << 2); }

uint8_t iecbus_c64_read_drives() {
  iecbus_catch_up_drives();
  return lines.combined;
}

void iecbus_c64_load_lines(uint8_t value) {
  lines.c64_outputs = c64_lines_of(value);
  atn_bit = lines.c64_outputs & 0x10;
}

int iecbus_pick_c64_writer() {
  iecbus_writer_index = iecbus_drive_enabled(0) | (iecbus_drive_enabled(1) << 1);
  find_runners();
  return iecbus_writer_index;
}

int iecbus_offered_buses() { return 3; }

void iecbus_merge_lines() {
  const uint8_t c = lines.c64_outputs;
  lines.combined = c & lines.drive0_lines & lines.drive1_lines;
  const uint8_t input = static_cast<uint8_t>(((lines.combined & 0x40) >> 4) |
                                             ((lines.combined & 0x80) >> 7) | ((c & 0x10) << 3));
  lines.drive0_input = input;
  lines.drive1_input = input;
}

void iecbus_set_drive0_out(uint8_t p) {
  lines.drive0_output = p;
  lines.drive0_lines = via_drive_lines(p, lines.c64_outputs);
  iecbus_merge_lines();
}

void iecbus_set_drive1_out(uint8_t p) {
  lines.drive1_output = p;
  lines.drive1_lines = via_drive_lines(p, lines.c64_outputs);
  iecbus_merge_lines();
}

uint8_t iecbus_drive0_in() { return lines.drive0_input; }
uint8_t iecbus_drive1_in() { return lines.drive1_input; }

void iecbus_drive_sdr_written(uint8_t) {}

void iecbus_release_drive(int drive) {
  if (drive == 0) {
    lines.drive0_lines = lines.drive0_output = 0xFF;
  } else {
    lines.drive1_lines = lines.drive1_output = 0xFF;
  }
  iecbus_merge_lines();
}

void iecbus_reset_lines() {
  lines = start_lines;
  atn_bit = 0x10;
  iecbus_writer_index = 0;
  iecbus_runs = {};
}

void iecbus_fill_drive_links(drive_machine_links *links) {
  iecbus_drives.via1_signal_line = drive_via1_signal_line;
  iecbus_drives.cia1581_pulse_flag = drive_cia1581_pulse_flag;
  links->pick_c64_writer = iecbus_pick_c64_writer;
  links->release_bus_outputs = iecbus_release_drive;
  links->bus_lines = iecbus_state_ptr;
  links->serial_out[0] = iecbus_set_drive0_out;
  links->serial_out[1] = iecbus_set_drive1_out;
  links->serial_in[0] = iecbus_drive0_in;
  links->serial_in[1] = iecbus_drive1_in;
  links->merge_lines = iecbus_merge_lines;
  links->sdr_written = iecbus_drive_sdr_written;
  links->cable_write[0] = parcable_drive0_write;
  links->cable_write[1] = parcable_drive1_write;
  links->cable_read = parcable_drive_read;
}
