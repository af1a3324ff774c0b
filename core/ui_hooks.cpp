// The user interface's calls as the machine sees them.
#include "core/ui_hooks.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "core/util.h"

// Formats a JAM message and hands it, or a menu refresh, to the user interface's function pointers
// in ui_hooks, testing each for null before the call.
ui_hook_calls ui_hooks = {};

int ui_report_jam(const char *format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = str_vformat(format, args);
  va_end(args);
  if (ui_hooks.report_jam) return ui_hooks.report_jam(text.c_str());
  log_info(LOG_MAIN, "%s", text.c_str());
  return UI_JAM_POWER_UP;
}

void ui_refresh_menus() {
  if (ui_hooks.refresh_menus) ui_hooks.refresh_menus();
}
