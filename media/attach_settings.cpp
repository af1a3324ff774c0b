// The settings FileSystemDevice8 .. FileSystemDevice11: whether a unit's
// virtual drive serves a host directory when no image is attached.
#include "core/resources.h"
#include "media/attach.h"

namespace {

int fs_device[4] = {1, 1, 1, 1};

template <int Unit>
int fs_device_set(int value) {
  fs_device[Unit - 8] = value;
  unit_attach_mode_changed(Unit);
  return 0;
}

const resource_row attach_resources[] = {
    resource_int("FileSystemDevice8", 1, &fs_device[0], fs_device_set<8>),
    resource_int("FileSystemDevice9", 1, &fs_device[1], fs_device_set<9>),
    resource_int("FileSystemDevice10", 1, &fs_device[2], fs_device_set<10>),
    resource_int("FileSystemDevice11", 1, &fs_device[3], fs_device_set<11>),
    RESOURCE_END,
};

}  // namespace

int unit_attach_register_resources() { return resource_table_register(attach_resources); }

int unit_attach_fs_device(int unit) {
  if (unit < 8 || unit > 11) return -1;
  return fs_device[unit - 8];
}
