// Autostart in its least form. It needs the drives and the tape, which are not
// built yet, so every request fails with a log line, and no autostart ever runs
// for the per-frame step or the reset to act on.
#include "media/autostart.h"

#include "core/log.h"

namespace {

log_handle autostart_log = LOG_NONE;

autostart_config locations = {};

}  // namespace

int autostart_setup(const autostart_config &config) {
  if (autostart_log == LOG_NONE) autostart_log = log_source_open("AUTOSTART");
  if (autostart_log == LOG_NONE) return -1;
  locations = config;
  return 0;
}

int autostart_from_any(const char *file_name, const char *program_name) {
  (void)program_name;
  log_err(autostart_log == LOG_NONE ? LOG_MAIN : autostart_log,
          "Cannot autostart `%s': autostart is not available yet.", file_name ? file_name : "");
  return -1;
}

void autostart_step() {}

void autostart_after_reset() {}
