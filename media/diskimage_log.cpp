// The log "VDrive" of the disk-image layer and the virtual drive.
#include "media/diskimage.h"

log_handle vdrive_log() {
  static const log_handle handle = log_source_open("VDrive");
  return handle;
}
