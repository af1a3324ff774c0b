// The drive snapshot module does not exist yet. A snapshot holding drive
// state is refused, since this build cannot restore it, and one cannot be
// written while a hardware-level drive runs, since it would lack that
// drive's state.
#include "core/snapshot.h"
#include "drive/drive.h"

int drive_snapshot_save(snap_file *, int, int) {
  if (!drive_is_enabled(0) && !drive_is_enabled(1)) return 0;
  log_err(drive_core_log(), "Cannot save the state of a hardware-level drive yet.");
  return -1;
}

int drive_snapshot_load(snap_file *file) {
  uint8_t major = 0, minor = 0;
  snap_module *m = snap_module_find(file, "DRIVE", &major, &minor);
  if (m == nullptr) return 0;
  snap_module_end(m);
  log_err(LOG_MAIN, "Snapshot holds hardware-level drive state, which this build cannot restore.");
  return -1;
}
