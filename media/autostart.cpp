// Autostart. It needs the machine and its drives, which are not built yet, so
// every request fails with a log line.
#include "media/autostart.h"

#include "core/log.h"

int autostart_from_any(const char *file_name, const char *program_name) {
  (void)program_name;
  log_err(LOG_MAIN, "Cannot autostart `%s': autostart is not available yet.", file_name ? file_name : "");
  return -1;
}
