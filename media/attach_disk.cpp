// Attaching a disk image. The virtual drives are not built yet, so every
// attachment fails with a log line.
#include "core/log.h"
#include "media/attach.h"

int unit_attach_disk(int unit, const char *file_name) {
  log_err(LOG_MAIN, "Disk images cannot be attached yet (unit %d, `%s').", unit,
          file_name ? file_name : "");
  return -1;
}
