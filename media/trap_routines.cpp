// The tape trap routines in their least form: tape images are not emulated
// yet, so the tape table is not installed. Should one be reached all the same,
// it says so.
#include "core/log.h"
#include "media/kernal_traps.h"

namespace {

void not_there_yet(const char *name) {
  log_err(LOG_MAIN, "Kernal trap %s: tape images are not emulated yet.", name);
}

}  // namespace

void trap_tape_find_header() { not_there_yet("TapeFindHeader"); }
void trap_tape_receive() { not_there_yet("TapeReceive"); }
