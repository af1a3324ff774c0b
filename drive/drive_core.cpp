// The drive core in its least form: no hardware-level drive exists, so there
// is no drive CPU to reset, catch up or rebase, and no drive state to save.
// Said once at set-up; a snapshot holding drive state is refused, since this
// build cannot restore it. Without GCR track data no sector of a G64 image
// can be read or written (said once).
#include "drive/drive.h"

#include "core/log.h"
#include "core/snapshot.h"

int drive_init_units(uint32_t, uint32_t) {
  log_warn(LOG_MAIN, "Hardware-level drive emulation is not available yet.");
  return 0;
}

int drive_insert_image(virtual_drive *) { return 0; }
int drive_remove_image(virtual_drive *) { return 0; }

void drive_reset_both() {}

int drive_is_enabled(int) { return 0; }

void drive_per_frame() {}

void drive_prevent_clk_overflow(uint32_t, int drive) {
  if (drive != 0 && drive != 1)
    log_err(LOG_MAIN, "Unexpected drive number %d in `drive_prevent_clk_overflow()'\n", drive);
}

void drive_catch_up_all(uint32_t) {}

int drive_snapshot_save(snap_file *, int, int) { return 0; }

int drive_snapshot_load(snap_file *file) {
  uint8_t major = 0, minor = 0;
  snap_module *m = snap_module_find(file, "DRIVE", &major, &minor);
  if (m == nullptr) return 0;
  snap_module_end(m);
  log_err(LOG_MAIN, "Snapshot holds hardware-level drive state, which this build cannot restore.");
  return -1;
}

// The drive settings come with the drive core.
int drive_register_resources() { return 0; }
int drive_register_options() { return 0; }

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
