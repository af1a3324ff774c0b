// The JAM dialog of the CPU loops.
//
// ui_boxes.cpp: ui_report_jam
#pragma once
#include "core/log.h"

// The answers of the JAM dialog, the CPU loops' next step.
constexpr int UI_JAM_RESET = 0, UI_JAM_POWER_UP = 1, UI_JAM_MONITOR = 2;

// Shows the message made from the format and arguments (also logged) on the
// text screen with three answers and returns what the CPU does next: 0 reset
// (R), 1 power-up reset with the RAM refilled (P), 2 monitor (M); any other
// value meets the JAM again. With no key to come it answers 1.
int ui_report_jam(const char *format, ...) TREL_PRINTF(1, 2);
