// The C64 side of the serial (IEC) bus and of the parallel cable to the
// hardware-level drives of units 8 and 9: the line record shared with the
// drives, the writers CIA2 calls with its port A value, the drives' port
// calls, and the parallel byte of CIA2 port B.
//
// iecbus.cpp:   iecbus_state_ptr, iecbus_fill_drive_links, iecbus_drives, iecbus_c64_writers, iecbus_writer_index,
//               iecbus_c64_write_nodrive, iecbus_c64_write_drive0, iecbus_c64_write_drive1,
//               iecbus_c64_write_both, iecbus_c64_read, iecbus_c64_load_lines,
//               iecbus_pick_c64_writer, iecbus_offered_buses, iecbus_merge_lines,
//               iecbus_set_drive0_out, iecbus_set_drive1_out, iecbus_drive0_in,
//               iecbus_drive1_in, iecbus_drive_sdr_written, iecbus_catch_up_drives,
//               iecbus_drive_enabled, iecbus_drive_type, iecbus_release_drive,
//               iecbus_reset_lines
// parcable.cpp: parcable_c64_write, parcable_c64_read, parcable_c64_strobe,
//               parcable_c64_load, parcable_drive0_write, parcable_drive1_write,
//               parcable_drive_read, parcable_bytes, parcable_reset
// Inline here: iecbus_c64_write, iecbus_run_drives, iecbus_c64_read
#pragma once
#include <cstdint>

#include "c64/maincpu.h"
#include "drive/drive.h"
#include "drive/serial_lines.h"


// Drive types as the drive core reports them.
constexpr int IECBUS_DRIVE_NONE = 0;
constexpr int IECBUS_DRIVE_1541 = 1541;
constexpr int IECBUS_DRIVE_1541II = 1542;
constexpr int IECBUS_DRIVE_1571 = 1571;
constexpr int IECBUS_DRIVE_1581 = 1581;
constexpr int IECBUS_DRIVE_2031 = 2031;

// A drive processor as the bus runs it without going through
// iecbus_drive_calls: its own catch-up and the main clock it has been run up
// to (the catch-up does nothing while that equals the main clock).
struct iecbus_drive_runner {
  void (*execute)(uint32_t main_clk);  // drivecpu0_execute / drivecpu1_execute
  const uint32_t *caught_up;           // drivecpu_states[drive].synced_main_clock
};

// What the bus needs of the hardware-level drives (drive 0 = unit 8, 1 = unit
// 9). The drive core fills these in; an empty slot reads as no drive (not
// enabled, type none) and a call into it does nothing.
struct iecbus_drive_calls {
  int (*enabled)(int drive);                      // hardware-level emulation on
  int (*type)(int drive);                         // IECBUS_DRIVE_*
  void (*execute)(int drive, uint32_t main_clk);  // drivecpu0_execute / drivecpu1_execute
  void (*via1_signal_line)(int drive, int line, int level);  // via1d0/1_signal_line
  void (*cia1581_pulse_flag)(int drive);          // cia1581d0/1_pulse_flag
};
extern iecbus_drive_calls iecbus_drives;

// The runners of the drives, filled in by the machine's set-up beside
// iecbus_drives; asked for each enabled drive when the writer is picked, and
// only while iecbus_drives.execute is the one they stand for.
struct iecbus_runner_calls {
  void (*stands_for)(int drive, uint32_t main_clk);    // that iecbus_drives.execute
  int (*runner)(int drive, iecbus_drive_runner *out);  // 0 and *out filled, or -1
};
extern iecbus_runner_calls iecbus_runners;

// The enabled drives' runners, drive 8 first, as iecbus_pick_c64_writer
// found them; the C64's port A reads and writes run the drives through them.
// direct is 0 while an enabled drive has no runner: the port then goes
// through iecbus_drives.
struct iecbus_drive_runs {
  int direct;
  int count;
  iecbus_drive_runner run[DRIVE_COUNT];
};
extern iecbus_drive_runs iecbus_runs;

typedef void (*iecbus_c64_writer)(uint8_t value);

extern const iecbus_c64_writer iecbus_c64_writers[4];
extern int iecbus_writer_index;

// The line record (iecbus_state_ptr points at it).
extern iecbus_lines iecbus_line_state;
iecbus_lines *iecbus_state_ptr();
// Fills the drives' links to this serial bus and the parallel cable (the line
// record, each drive's port calls, the release and the line merge, the fast
// serial byte and the cable's calls), and points the bus at the drives' bus
// chips (iecbus_drives' via1_signal_line and cia1581_pulse_flag).
void iecbus_fill_drive_links(drive_machine_links *links);
// value: the complement of CIA2's port A pins; bit 3 ATN, 4 CLK, 5 DATA (1 = released).
void iecbus_c64_write_nodrive(uint8_t value);
void iecbus_c64_write_drive0(uint8_t value);
void iecbus_c64_write_drive1(uint8_t value);
void iecbus_c64_write_both(uint8_t value);
// CIA2 port A input bits 6 (CLK) and 7 (DATA): iecbus_c64_read (inline below).
uint8_t iecbus_c64_read_nodrive();
uint8_t iecbus_c64_read_drives();
// Restores the C64 outputs from a port A value without signalling.
void iecbus_c64_load_lines(uint8_t value);
// 0 no drive at hardware level, 1 drive 8 only, 2 drive 9 only, 3 both.
int iecbus_pick_c64_writer();
// Bit 0 serial bus, bit 1 IEEE-488: 3.
int iecbus_offered_buses();
// Recomputes the combined lines and both drives' inputs.
void iecbus_merge_lines();

// The drives' side: p is the drive's bus port value, complemented.
void iecbus_set_drive0_out(uint8_t p);
void iecbus_set_drive1_out(uint8_t p);
uint8_t iecbus_drive0_in();
uint8_t iecbus_drive1_in();
void iecbus_drive_sdr_written(uint8_t value);

// Runs each enabled drive's CPU up to the main clock, drive 8 first.
void iecbus_catch_up_drives();
int iecbus_drive_enabled(int drive);
int iecbus_drive_type(int drive);
// A drive switched off lets go of the bus: its lines and its port value
// read as released (drive 0 or 1).
void iecbus_release_drive(int drive);
// The record, the C64's ATN bit and the writer index back to their starting
// values (program start; tests).
void iecbus_reset_lines();

// The parallel cable (CIA2 port B and its handshake).
void parcable_c64_write(uint8_t value);
uint8_t parcable_c64_read();
void parcable_c64_strobe();
void parcable_c64_load(uint8_t value);
void parcable_drive0_write(uint8_t value, int strobe);
void parcable_drive1_write(uint8_t value, int strobe);
uint8_t parcable_drive_read(int strobe);
// The bytes of the C64 (0), drive 8 (1) and drive 9 (2).
uint8_t parcable_bytes(int party);
// Every byte back to $FF.
void parcable_reset();

// The writer the current drive configuration selected.
inline void iecbus_c64_write(uint8_t value) { iecbus_c64_writers[iecbus_writer_index](value); }

// The enabled drives up to the main clock through their runners (iecbus_runs.direct set).
inline void iecbus_run_drives() {
  const uint32_t clk = maincpu_clock;
  for (int i = 0; i < iecbus_runs.count; i++) {
    const iecbus_drive_runner &r = iecbus_runs.run[i];
    if (*r.caught_up != clk) r.execute(clk);
  }
}

inline uint8_t iecbus_c64_read() {
  if (iecbus_writer_index == 0) return iecbus_c64_read_nodrive();
  if (!iecbus_runs.direct) return iecbus_c64_read_drives();
  iecbus_run_drives();
  return iecbus_line_state.combined;
}
