// The machine-language monitor's set-up and how it reaches each CPU.
//
// mon_core.cpp: mon_setup
#pragma once
#include <cstdint>

#include "core/cpu_monitor.h"
#include "core/cpu_registers.h"
#include "core/interrupt.h"


// Once, by machine set-up: the main CPU and the two drive CPUs (nullptr for a
// drive that does not exist). Also fills maincpu_monitor, the main CPU loop's
// calls into the monitor.
void mon_setup(monitor_cpu_link *main_cpu, monitor_cpu_link *drive8, monitor_cpu_link *drive9);
