// What the machine needs of the user interface that stands above it: the JAM
// dialog of the CPU loops and a refresh of the values the menus show. The user
// interface fills ui_hooks at set-up; until then (and in a program without
// one) a JAM is answered with a power-up reset and a refresh does nothing.
//
// ui_hooks.cpp: ui_hooks, ui_report_jam, ui_refresh_menus
#pragma once
#include "core/log.h"

// The answers of the JAM dialog, the CPU loops' next step.
constexpr int UI_JAM_RESET = 0, UI_JAM_POWER_UP = 1, UI_JAM_MONITOR = 2;

struct ui_hook_calls {
  // Shows the message with the three answers; returns one of UI_JAM_* (any
  // other value meets the JAM again).
  int (*report_jam)(const char *text);
  void (*refresh_menus)();
};
extern ui_hook_calls ui_hooks;

// The message made from the format and arguments, through ui_hooks.report_jam
// (logged and answered UI_JAM_POWER_UP when there is none).
int ui_report_jam(const char *format, ...) TREL_PRINTF(1, 2);
// When the user interface has menus, re-reads the values shown beside them.
void ui_refresh_menus();
