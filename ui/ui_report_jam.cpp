// The JAM message: logged on the main log, answered with a power-up reset.
#include "ui/ui_report_jam.h"

#include <cstdarg>
#include <cstdio>

int ui_report_jam(const char *format, ...) {
  char text[1024];  // the message is limited to 1023 characters
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  log_info(LOG_MAIN, "%s", text);
  return 1;
}
