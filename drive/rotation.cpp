// The turning disk: rotation tables, the GCR stream under the head, SYNC,
// write protection and the head's position.
#include "drive/rotation.h"

drive_disk_calls drive_disk_hooks = {};

void drive_build_rotation_tables(int, int) {}
void drive_restart_rotation(int, int) {}
void drive_spin_disk(drive_unit *) {}
void drive_spin_disk_context(drive_context *) {}
int drive_detect_sync(const drive_unit *) { return DRIVE_NO_SYNC; }
int drive_read_head_status(drive_unit *) { return DRIVE_NO_SYNC; }
void drive_apply_via2_pcr(uint8_t, drive_unit *) {}
void drive_place_head(int, drive_unit *) {}
void drive_step_head(int, int) {}
void drive_select_side(int, int) {}
int drive_unit_index(const drive_unit *unit) { return unit == &drive_units[1] ? 1 : 0; }
