// Attaching a disk image. The virtual drives are not built yet, so every
// attachment fails with a log line; the hooks are kept for them.
#include "core/log.h"
#include "media/attach.h"

namespace {

unit_attach_hook attach_hooks[4] = {};
unit_attach_hook detach_hooks[4] = {};

}  // namespace

int unit_attach_disk(int unit, const char *file_name) {
  log_err(LOG_MAIN, "Disk images cannot be attached yet (unit %d, `%s').", unit,
          file_name ? file_name : "");
  return -1;
}

int unit_attach_set_hooks(int unit, unit_attach_hook attach, unit_attach_hook detach) {
  if (unit < 8 || unit > 11) return -1;
  attach_hooks[unit - 8] = attach;
  detach_hooks[unit - 8] = detach;
  return 0;
}

void unit_attach_setup_all() {
  log_warn(LOG_MAIN, "Virtual drives for units 8 to 11 are not emulated yet.");
}
