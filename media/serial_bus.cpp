// The serial-bus device table in its least form: no unit is in use, so there
// is nothing to close or detach, and the serial traps stay uninstalled.
#include "media/serial_bus.h"

#include "core/log.h"
#include "media/kernal_traps.h"

namespace {

log_handle serial_log = LOG_NONE;
const kernal_trap *serial_trap_rows = nullptr;

}  // namespace

void bus_units_setup(const kernal_trap *serial_traps) {
  if (serial_log == LOG_NONE) serial_log = log_source_open("Serial");
  serial_trap_rows = serial_traps;
  log_warn(serial_log, "Serial-bus devices are not emulated yet: the Kernal serial traps are not installed.");
}

int bus_unit_detach(int unit) {
  (void)unit;
  return 0;
}

void bus_units_close_channels() {}
