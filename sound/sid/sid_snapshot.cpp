// The snapshot module "SID" 1.0: the 32 shadow registers, register 0 first.
#include <cstddef>
#include <cstring>

#include "core/log.h"
#include "sound/sid/sid.h"
#include "sound/sound.h"

namespace {

// Saves and restores the SID through its shadow registers alone; oscillator phases and envelope
// levels are not kept. Both directions use the same field table, so the layout written is the
// layout read. Loading stops the sound first, so that the engine opened afterwards starts from the
// restored registers.
constexpr uint8_t SID_SNAP_MAJOR = 1;
constexpr uint8_t SID_SNAP_MINOR = 0;

struct snap_image {
  uint8_t regs[SID_REGISTERS];
};
const snap_field rows[] = {SNAP_FIELD_BYTES_OF(snap_image, regs)};

}  // namespace

int sid_snapshot_save(snap_file *file) {
  snap_module *m = snap_module_begin(file, "SID", SID_SNAP_MAJOR, SID_SNAP_MINOR);
  if (!m) return -1;
  snap_image img{};
  std::memcpy(img.regs, sid_shadow_regs, sizeof img.regs);
  const int put = snap_fields_put(m, rows, &img);
  // The module is ended even after a failed write, and either failure is reported.
  const int end = snap_module_end(m);
  return put < 0 || end < 0 ? -1 : 0;
}

int sid_snapshot_load(snap_file *file) {
  // The engine is rebuilt from the loaded registers at the next catch-up.
  sound_stop();
  uint8_t major = 0, minor = 0;
  snap_module *m = snap_module_find(file, "SID", &major, &minor);
  if (!m) return -1;
  if (major > SID_SNAP_MAJOR || minor != SID_SNAP_MINOR) {
    log_err(LOG_MAIN, "SID: Snapshot module version (%d.%d) newer than %d.%d.\n", major, minor,
            SID_SNAP_MAJOR, SID_SNAP_MINOR);
    // A rejected version leaves the shadow registers as they were.
    return snap_module_end(m);
  }
  snap_image img{};
  if (snap_fields_get(m, rows, &img, minor, nullptr) < 0) {
    snap_module_end(m);
    return -1;
  }
  // Copied only once all fields were read, so a failed load can't leave them half changed.
  std::memcpy(sid_shadow_regs, img.regs, sizeof img.regs);
  return snap_module_end(m);
}
