// The JAM message of a CPU loop.
//
// ui_report_jam.cpp: ui_report_jam
#pragma once
#include "core/log.h"

// Shows the message made from the format and arguments and returns what the CPU
// does next: 0 reset, 1 power-up reset (RAM refilled), 2 monitor; any other value
// meets the JAM again. This interface logs the message and always answers 1.
int ui_report_jam(const char *format, ...) TREL_PRINTF(1, 2);
