// What the media layer reaches of the machine it sits in: the main CPU's
// clock, exported registers, interrupt lines and alarm queue, the memory map,
// the ROM images and a few of the machine's own calls. The machine fills the
// record in at its set-up, before anything here runs; the slots are used
// without checks.
//
// machine_links.cpp: media_machine
#pragma once
#include <cstdint>

#include "core/alarm.h"
#include "core/byte_handler.h"
#include "core/cpu_registers.h"
#include "core/interrupt.h"

struct media_machine_links {
  // The main CPU.
  const uint32_t *clock;       // maincpu_clock (read only)
  cpu_registers *registers;    // maincpu_registers: the traps work on these
  interrupt_lines *int_lines;  // maincpu_int_lines: RESET and trap requests
  alarm_queue *alarms;         // maincpu_alarms: the datasette's alarm
  // The memory.
  uint8_t *ram;                          // main_ram, 64 KB
  byte_reader cpu_read;                  // c64mem_cpu_read: through the rows in force
  byte_writer cpu_write;                 // c64mem_cpu_write
  byte_reader rom_peek;                  // c64mem_rom_peek: the ROM images by CPU address
  byte_writer rom_poke;                  // c64mem_rom_poke
  void (*fill_power_on_ram)();           // c64mem_fill_power_on_ram
  void (*set_tape_switch)(int pressed);  // c64mem_set_tape_switch: the datasette's PLAY sense
  // The machine.
  void (*tape_read_edge)();                 // c64_tape_read_edge: CIA1's FLAG input
  int (*snapshot_check)(const char *name);  // c64_snapshot_check
  int (*snapshot_load)(const char *name);   // c64_snapshot_load
};
extern media_machine_links media_machine;
