// The drive snapshot module and the GCR sectors of G64 images: neither exists
// yet. A snapshot holding drive state is refused, since this build cannot
// restore it, and one cannot be written while a hardware-level drive runs,
// since it would lack that drive's state; without GCR track data no sector of
// a G64 image can be read or written (said once).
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

namespace {

bool gcr_refusal_said = false;

int gcr_sector_refused() {
  if (!gcr_refusal_said) {
    gcr_refusal_said = true;
    log_err(LOG_MAIN, "GCR images are not emulated yet.");
  }
  return -1;
}

}  // namespace

int drive_sector_from_gcr(int, int, uint8_t *, int) { return gcr_sector_refused(); }
int drive_sector_to_gcr(int, int, const uint8_t *, int) { return gcr_sector_refused(); }
