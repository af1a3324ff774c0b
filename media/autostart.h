// Autostarting a disk image, tape image, snapshot or program file: attach,
// reset, wait for "READY.", type LOAD and RUN through the keyboard-buffer
// feeder.
//
// autostart.cpp: autostart_setup, autostart_from_any, autostart_from_disk, autostart_from_tape,
//                autostart_from_snapshot, autostart_from_prg, autostart_from_attached,
//                autostart_turn_off, autostart_step, autostart_after_reset,
//                autostart_snapshot_trap, autostart_type_run, autostart_program_started,
//                autostart_screen_shows, autostart_current_state
#pragma once
#include <cstdint>

// What autostart waits for and where the Kernal keeps what it watches.
struct autostart_config {
  uint32_t min_clock;          // no autostart step before this clock; 0: autostart unavailable
  int may_switch_true_drive;   // autostart may turn hardware-level drive emulation off
  uint16_t blink_flag;         // cursor blink enable
  uint16_t screen_line_pointer;
  uint16_t cursor_column;
  int line_length;             // address of the line length minus one; negative: fixed length
};

enum class autostart_state_number {
  idle = 0,          // never started, or cancelled by a reset autostart did not request
  off = 1,           // turned off by autostart itself
  tape_wait = 2,     // waiting for "READY." to type the tape LOAD
  tape_loading = 3,  // waiting for "READY." after the tape load to type RUN
  disk_wait = 4,     // waiting for "READY." to type the disk LOAD
  disk_loading = 5,  // LOAD typed; waiting for the serial-bus callbacks
  snapshot = 6,      // the snapshot is to be loaded through a processor trap
  done = 7,          // the program was started (or the snapshot loaded)
};

// The kinds of autostart_from_attached.
constexpr int AUTOSTART_KIND_TAPE = 1;
constexpr int AUTOSTART_KIND_DISK = 8;

// 0, or -1 when the log "AUTOSTART" cannot be opened.
int autostart_setup(const autostart_config &config);
// Autostarts the file as a disk image, tape image, snapshot or program file, in
// that order; program_name, when given, is the PETSCII name of the program to
// load. 0, or -1 after logging the failure.
int autostart_from_any(const char *file_name, const char *program_name);
int autostart_from_disk(const char *file_name, const char *program_name);
int autostart_from_tape(const char *file_name, const char *program_name);
int autostart_from_snapshot(const char *file_name);
// Through the file-system device of unit 8 on the file's folder.
int autostart_from_prg(const char *file_name);
// AUTOSTART_KIND_TAPE or AUTOSTART_KIND_DISK, what is attached already; else -1.
int autostart_from_attached(int kind);
void autostart_turn_off();
// One step of the autostart state machine, once per frame.
void autostart_step();
// From the machine's reset chain: a reset that autostart did not cause ends a
// running autostart.
void autostart_after_reset();
// The processor trap that loads the snapshot.
void autostart_snapshot_trap(uint16_t pc, void *data);
// Serial-bus callbacks: attention types RUN, the end of data starts the program.
void autostart_type_run();
void autostart_program_started();
// Whether the line above the cursor shows text: 0 found, 1 other text, 2 not yet.
int autostart_screen_shows(const char *text);
autostart_state_number autostart_current_state();
