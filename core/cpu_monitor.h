// The records between the CPUs and the monitor, which stands above them: how
// the monitor reaches one CPU (monitor_cpu_link, filled by that CPU's unit),
// and what a CPU loop and its memory map call of the monitor (cpu_monitor_calls,
// filled at set-up; empty slots are skipped).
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

// What a CPU loop calls of the monitor between instructions (its MONITOR
// request and the JAM answer 2), and what its watching memory handlers call.
// One record serves the main CPU and the drive CPUs.

struct cpu_monitor_calls {
  void (*set_caller_space)(int space) = nullptr;  // mon_caller_space = space
  int (*take_reg_change)(int space) = nullptr;    // non-zero: the monitor changed the registers
  uint32_t (*space_mode)(int space) = nullptr;    // mon_space_mode: bit 0 checkpoints, 1 watch, 2 step
  int (*match_checkpoints)(int space, uint32_t pc) = nullptr;  // with the space's break list; non-zero: stop
  void (*enter)(uint32_t pc) = nullptr;                        // mon_enter
  void (*step_tick)(uint32_t pc) = nullptr;                    // mon_step_tick
  void (*handle_watch_hits)(uint32_t pc) = nullptr;            // mon_handle_watch_hits
  // A watched load or store at addr in a memory space (mon_queue_load_hit,
  // mon_queue_store_hit), and whether a space has watchpoints (mon_has_watchpoints).
  void (*queue_load_hit)(uint32_t addr, int space) = nullptr;
  void (*queue_store_hit)(uint32_t addr, int space) = nullptr;
  int (*has_watchpoints)(int space) = nullptr;
};
