// Autostarting an image or program file.
//
// autostart.cpp: autostart_setup, autostart_from_any, autostart_step, autostart_after_reset
#pragma once
#include <cstdint>

// What autostart waits for and where the Kernal keeps what it watches.
struct autostart_config {
  uint32_t min_clock;          // no autostart step before this clock; 0: autostart unavailable
  int may_switch_true_drive;   // autostart may turn hardware-level drive emulation off
  uint16_t blink_flag;         // cursor blink enable
  uint16_t screen_line_pointer;
  uint16_t cursor_column;
  uint16_t line_length;        // length of the current screen line
};

// 0, or -1 when the log "AUTOSTART" cannot be opened.
int autostart_setup(const autostart_config &config);
// Autostarts the file (disk image, tape image, snapshot or program file);
// program_name, when given, is the PETSCII name of the program to load from
// a disk image. 0, or -1 after logging the failure.
int autostart_from_any(const char *file_name, const char *program_name);
// One step of the autostart state machine, once per frame.
void autostart_step();
// From the machine's reset chain: a reset that autostart did not cause ends a
// running autostart.
void autostart_after_reset();
