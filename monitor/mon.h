// The machine-language monitor's set-up and how it reaches each CPU.
//
// mon_core.cpp: mon_setup
#pragma once
#include <cstdint>

#include "core/cpu_registers.h"
#include "core/interrupt.h"

// How the monitor reaches one CPU: its exported registers, its interrupt
// record, its clock and its memory by bank. One static record per CPU, owned by
// that CPU's unit; the monitor changes `bank` (the bank command).
struct monitor_cpu_link {
  cpu_registers *registers;
  interrupt_lines *int_lines;  // the monitor sets and clears PENDING_MONITOR in its pending word
  uint32_t *clock;             // carried for the CPU; the monitor does not read it
  int bank;                    // passed to every read, read_quiet and store; initially 0
  const char **(*bank_names)();            // nullptr-ended list; nullptr: no banks
  int (*bank_number)(const char *name);    // negative for an unknown name; nullptr: no banks
  uint8_t (*read)(int bank, uint32_t addr);
  uint8_t (*read_quiet)(int bank, uint32_t addr);
  void (*store)(int bank, uint32_t addr, uint8_t value);
  void (*set_watch_mode)(int on);
  // After the monitor wrote the program counter (a drive recomputes its
  // fetch bank); nullptr when the CPU needs nothing.
  void (*pc_changed)();
};

// Once, by machine set-up: the main CPU and the two drive CPUs (nullptr for a
// drive that does not exist). Also fills maincpu_monitor, the main CPU loop's
// calls into the monitor.
void mon_setup(monitor_cpu_link *main_cpu, monitor_cpu_link *drive8, monitor_cpu_link *drive9);
