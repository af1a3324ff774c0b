// Autostart in its least form. It needs the drives and the tape, which are not
// built yet, so every request fails with a log line, and no autostart ever runs
// for the per-frame step or the reset to act on.
#include "media/autostart.h"

#include "core/log.h"

namespace {

log_handle autostart_log = LOG_NONE;

struct kernal_locations {
  uint32_t min_clock;
  int may_switch_true_drive;
  uint16_t blink_flag, screen_line_pointer, cursor_column, line_length;
};
kernal_locations locations = {};

}  // namespace

int autostart_setup(uint32_t min_clock, int may_switch_true_drive, uint16_t blink_flag,
                    uint16_t screen_line_pointer, uint16_t cursor_column, uint16_t line_length) {
  if (autostart_log == LOG_NONE) autostart_log = log_source_open("AUTOSTART");
  if (autostart_log == LOG_NONE) return -1;
  locations = {min_clock, may_switch_true_drive, blink_flag, screen_line_pointer, cursor_column,
               line_length};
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
