// Attaching a disk image: the four virtual drive records of units 8 to 11,
// set up in file-system or image mode, and the hooks kept for them.
#include "core/log.h"
#include "core/util.h"
#include "media/attach.h"
#include "media/fliplist.h"
#include "media/fsdevice.h"
#include "media/serial_bus.h"
#include "media/vdrive.h"

namespace {

constexpr int FIRST_UNIT = 8;
constexpr int UNITS = 4;

virtual_drive drives[UNITS];
bool drives_set_up = false;
unit_attach_hook attach_hooks[UNITS] = {};
unit_attach_hook detach_hooks[UNITS] = {};

bool is_unit(int unit) { return unit >= FIRST_UNIT && unit < FIRST_UNIT + UNITS; }

// Releases the unit's bus slot (the file-system device's too) and sets its
// record up again in that mode.
int setup_unit(int unit, int mode_flags) {
  fsdevice_detach_unit(unit);
  bus_unit *u = bus_unit_get(unit);
  if (u) u->in_use = 0;
  const int i = unit - FIRST_UNIT;
  return vdrive_init(unit, mode_flags, attach_hooks[i], detach_hooks[i], &drives[i]);
}

int setting_mode(int unit) {
  return unit_attach_fs_device(unit) ? VDRIVE_MODE_FS_1541 : VDRIVE_MODE_IMAGE_1541;
}

}  // namespace

int unit_attach_disk(int unit, const char *file_name) {
  if (!is_unit(unit)) return -1;
  // A FIFO would hold the open up until something writes into it.
  if (const char *refusal = file_read_refusal(file_name)) {
    log_err(LOG_MAIN, "Cannot attach disk image `%s': %s.", file_name, refusal);
    return -1;
  }
  virtual_drive *drive = &drives[unit - FIRST_UNIT];
  if (!drives_set_up || !(drive->mode_flags & VDRIVE_MODE_IMAGE)) {
    if (setup_unit(unit, VDRIVE_MODE_IMAGE_1541) < 0) return -1;
    drives_set_up = true;
  }
  if (bus_unit_attach_image(VDRIVE_MODE_IMAGE, unit, file_name) < 0) {
    unit_detach_disk(unit);
    return -1;
  }
  fliplist_note_attached(unit, file_name);
  return 0;
}

int unit_attach_refused(int unit) {
  if (!is_unit(unit)) return -1;
  if (setup_unit(unit, VDRIVE_MODE_IMAGE_1541) < 0) return -1;
  drives_set_up = true;
  return 0;
}

void unit_detach_disk(int unit) {
  if (unit < 0) {
    for (int u = FIRST_UNIT; u < FIRST_UNIT + UNITS; u++) unit_detach_disk(u);
    return;
  }
  if (!is_unit(unit) || !drives_set_up) return;
  virtual_drive *drive = &drives[unit - FIRST_UNIT];
  const bus_unit *u = bus_unit_get(unit);
  if (u && u->in_use && u->context == drive) bus_unit_detach(unit);
  // A unit that stays in image mode keeps its record, so a file that was
  // being read when the disk went away answers its reader with an error.
  if (vdrive_image_name(drive) == nullptr && drive->mode_flags != setting_mode(unit))
    setup_unit(unit, setting_mode(unit));
}

int unit_attach_set_hooks(int unit, unit_attach_hook attach, unit_attach_hook detach) {
  if (!is_unit(unit)) return -1;
  attach_hooks[unit - FIRST_UNIT] = attach;
  detach_hooks[unit - FIRST_UNIT] = detach;
  return 0;
}

void unit_attach_setup_all() {
  for (int unit = FIRST_UNIT; unit < FIRST_UNIT + UNITS; unit++) setup_unit(unit, setting_mode(unit));
  drives_set_up = true;
}

void unit_attach_mode_changed(int unit) {
  if (!is_unit(unit) || !drives_set_up) return;
  if (vdrive_image_name(&drives[unit - FIRST_UNIT]) != nullptr) return;
  setup_unit(unit, setting_mode(unit));
}

virtual_drive *unit_attach_drive(int unit) {
  if (!is_unit(unit) || !drives_set_up) return nullptr;
  return &drives[unit - FIRST_UNIT];
}
