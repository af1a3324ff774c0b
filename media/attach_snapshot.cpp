// The snapshot modules "VDRIVEIMAGE<unit>": the image name of each unit
// whose virtual drive has an image attached. They only name the image: a
// snapshot never attaches anything, it says in the log which image it used.
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "core/snapshot.h"
#include "media/attach.h"
#include "media/diskimage.h"
#include "media/vdrive.h"

namespace {

constexpr uint8_t VDRIVEIMAGE_MAJOR = 1, VDRIVEIMAGE_MINOR = 0;
constexpr int LAST_UNIT = 11;

constexpr size_t MODULE_NAME_SIZE = 32;  // room for any unit; the units used fit SNAP_NAME_LEN

void module_name(int unit, char (&name)[MODULE_NAME_SIZE]) {
  std::snprintf(name, sizeof name, "VDRIVEIMAGE%d", unit);
}

// Says which image the snapshot named for the unit and what the unit holds now.
void log_image_used(int unit, const char *saved) {
  const virtual_drive *drive = unit_attach_drive(unit);
  const char *now = drive ? vdrive_image_name(drive) : nullptr;
  if (now && std::strcmp(now, saved) == 0) {
    log_info(vdrive_log(), "Snapshot used `%s' on unit %d, which is still attached.", saved, unit);
  } else {
    log_warn(vdrive_log(), "Snapshot used `%s' on unit %d; it is not attached again (unit %d holds %s%s%s).",
             saved, unit, unit, now ? "`" : "", now ? now : "no image", now ? "'" : "");
  }
}

}  // namespace

int unit_attach_snapshot_write(snap_file *file, int first_unit) {
  for (int unit = first_unit; unit <= LAST_UNIT; unit++) {
    const virtual_drive *drive = unit_attach_drive(unit);
    const char *image = drive ? vdrive_image_name(drive) : nullptr;
    if (image == nullptr) continue;
    char name[MODULE_NAME_SIZE];
    module_name(unit, name);
    snap_module *m = snap_module_begin(file, name, VDRIVEIMAGE_MAJOR, VDRIVEIMAGE_MINOR);
    if (m == nullptr) return -1;
    const int put = snap_module_put_padded(m, image, 0, VDRIVE_NAME_SIZE);
    if (snap_module_end(m) < 0 || put < 0) return -1;
  }
  return 0;
}

int unit_attach_snapshot_read(snap_file *file, int first_unit) {
  for (int unit = first_unit; unit <= LAST_UNIT; unit++) {
    char name[MODULE_NAME_SIZE];
    module_name(unit, name);
    uint8_t major = 0, minor = 0;
    snap_module *m = snap_module_find(file, name, &major, &minor);
    if (m == nullptr) continue;
    if (major > VDRIVEIMAGE_MAJOR || (major == VDRIVEIMAGE_MAJOR && minor > VDRIVEIMAGE_MINOR))
      log_warn(vdrive_log(), "Snapshot module version (%d.%d) newer than %d.%d.", major, minor,
              VDRIVEIMAGE_MAJOR, VDRIVEIMAGE_MINOR);
    uint8_t saved[VDRIVE_NAME_SIZE];
    const int got = snap_module_get_bytes(m, saved, sizeof saved);
    snap_module_end(m);
    if (got < 0) {
      log_warn(vdrive_log(), "Snapshot module %s holds no image name.", name);
      continue;
    }
    saved[VDRIVE_NAME_SIZE - 1] = 0;
    log_image_used(unit, reinterpret_cast<const char *>(saved));
  }
  return 0;
}
