// What the drive CPU's files share: the operations in a form that takes the
// drive number, behind the prefixed operations of drive/drivecpu.h.
//
// drivecpu_run.cpp:   drivecpu_catch_up, drivecpu_skip_stale, drivecpu_update_window
// drivecpu_sync.cpp:  drivecpu_main_clock
// drivecpu_setup.cpp: drivecpu_reset_cpu, drivecpu_reset_chips
#pragma once
#include <cstdint>

#include "drive/drivecpu.h"

// Runs the drive up to target. now is the main clock against which the stale
// lag is measured (the current one, but for a rebase, which measures against
// the clock before the lowering).
void drivecpu_catch_up(int drive, uint32_t target, uint32_t now);
// The stale-lag rule: a drive more than 0xFFFFFF main cycles behind now, and
// past its first 934639 cycles, drops the lag ("Skipping cycles.").
void drivecpu_skip_stale(int drive, uint32_t now);
// The direct-fetch window chosen by the drive's PC.
void drivecpu_update_window(int drive);
// The main clock as the machine gives it.
uint32_t drivecpu_main_clock();
// What drivecpuN_reset does.
void drivecpu_reset_cpu(int drive);
// The drive's five chips in their reset order (empty slots skipped).
void drivecpu_reset_chips(int drive);
