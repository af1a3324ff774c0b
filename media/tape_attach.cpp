// Attaching a tape image. The tape layer is not built yet, so every
// attachment fails with a log line.
#include "core/log.h"
#include "media/tape.h"

int tape_attach(const char *file_name) {
  log_err(LOG_MAIN, "Tape images cannot be attached yet (`%s').", file_name ? file_name : "");
  return -1;
}
