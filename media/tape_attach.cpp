// The tape layer in its least form: tape images are not emulated yet, so
// every attachment fails with a log line and the tape traps stay uninstalled.
#include "core/log.h"
#include "media/kernal_traps.h"
#include "media/tape.h"

namespace {

log_handle tape_log = LOG_NONE;
tape_kernal_locations kernal_locations = {};
const kernal_trap *tape_trap_rows = nullptr;

}  // namespace

void tape_setup(const tape_kernal_locations *locations, const kernal_trap *tape_traps) {
  if (tape_log == LOG_NONE) tape_log = log_source_open("Tape");
  if (locations) kernal_locations = *locations;
  tape_trap_rows = tape_traps;
  log_warn(tape_log, "Tape images are not emulated yet: the Kernal tape traps are not installed.");
}

int tape_attach(const char *file_name) {
  log_err(LOG_MAIN, "Tape images cannot be attached yet (`%s').", file_name ? file_name : "");
  return -1;
}
