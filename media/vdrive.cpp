// The virtual drive in its least form: no drive record exists yet, so no unit
// registers one and these are reached only by a caller that has none to give.
#include "media/vdrive.h"

#include "core/log.h"

int vdrive_attach_image(virtual_drive *drive, const char *file_name) {
  (void)drive;
  log_err(LOG_MAIN, "Disk images cannot be attached yet (`%s').", file_name ? file_name : "");
  return -1;
}

void vdrive_detach_image(virtual_drive *drive) { (void)drive; }

const char *vdrive_image_name(const virtual_drive *drive) {
  (void)drive;
  return nullptr;
}
