// What a CPU loop calls of the monitor between instructions (its MONITOR
// request and the JAM answer 2). One record serves the main CPU and the drive
// CPUs; the monitor fills it in, and empty slots are skipped.
#pragma once
#include <cstdint>

struct cpu_monitor_calls {
  void (*set_caller_space)(int space);  // mon_caller_space = space
  int (*take_reg_change)(int space);    // non-zero: the monitor changed the registers
  uint32_t (*space_mode)(int space);    // mon_space_mode: bit 0 checkpoints, 1 watch, 2 step
  int (*match_checkpoints)(int space, uint32_t pc);  // with the space's break list; non-zero: stop
  void (*enter)(uint32_t pc);                        // mon_enter
  void (*step_tick)(uint32_t pc);                    // mon_step_tick
  void (*handle_watch_hits)(uint32_t pc);            // mon_handle_watch_hits
};
