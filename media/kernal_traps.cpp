// Kernal trap set-up and dispatch. No trap table is installed yet (the serial
// bus and the tape layer are not emulated), so every BRK is a plain BRK.
#include "media/kernal_traps.h"

#include "core/log.h"

namespace {

log_handle traps_log = LOG_NONE;

}  // namespace

void kernal_traps_setup() {
  if (traps_log == LOG_NONE) traps_log = log_source_open("Traps");
}

int kernal_trap_dispatch() { return -1; }
