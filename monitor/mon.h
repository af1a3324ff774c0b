// The machine-language monitor's set-up and how it reaches each CPU.
//
// mon_setup.cpp: mon_setup
#pragma once
#include <cstdint>

#include "core/cpu_registers.h"
#include "core/interrupt.h"

// How the monitor reaches one CPU: its exported registers, its interrupt
// record, its clock and its memory by bank.
struct monitor_cpu_link {
  cpu_registers *registers;
  interrupt_lines *int_lines;
  uint32_t *clk;
  const char **(*bank_list)();
  int (*bank_from_name)(const char *name);
  int bank_number;  // the bank of the CPU's own view
  uint8_t (*read)(int bank, uint32_t addr);
  uint8_t (*read_quiet)(int bank, uint32_t addr);
  void (*store)(int bank, uint32_t addr, uint8_t value);
  void (*set_watch_mode)(int on);
};

// Once, by machine set-up: the main CPU and the two drive CPUs (nullptr for a
// drive that does not exist).
void mon_setup(const monitor_cpu_link *main_cpu, const monitor_cpu_link *drive8,
               const monitor_cpu_link *drive9);
