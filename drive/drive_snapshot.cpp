// The drive snapshot modules. "GCRIMAGE%i" and "DRIVEROM%i" hold one drive's
// disk and ROM copy; a restored GCR image is checked before it replaces the
// drive's disk, so that no track size can reach past a track slot.
//
// The module "DRIVE" and the modules of the drive's chips are not written
// yet: a snapshot holding drive state is refused, since this build cannot
// restore it, and one cannot be written while a hardware-level drive runs,
// since it would lack that drive's state.
#include "drive/drive_snapshot.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/snapshot.h"
#include "core/util.h"
#include "drive/drive.h"
#include "drive/driverom.h"

namespace {

constexpr uint8_t MAJOR = 1, MINOR = 0;
constexpr size_t GCR_BYTES = sizeof drive_unit::gcr_data;
constexpr size_t ZONE_BYTES = sizeof drive_unit::zone_map;
constexpr uint32_t ROM_16K_START = DRIVE_ROM_SIZE - DRIVE_ROM_SIZE_16K;  // $C000 within the copy

bool valid_drive(int drive) { return drive >= 0 && drive < DRIVE_COUNT; }

void module_name(char *name, size_t size, const char *stem, int drive) {
  std::snprintf(name, size, "%s%d", stem, drive);
}

// The module stem + drive number, begun for writing at version 1.0, or nullptr.
snap_module *begin_module(snap_file *file, const char *stem, int drive) {
  char name[SNAP_NAME_LEN];
  module_name(name, sizeof name, stem, drive);
  return snap_module_begin(file, name, MAJOR, MINOR);
}

// The module stem + drive number found for reading with its version, or nullptr.
snap_module *find_module(snap_file *file, const char *stem, int drive, uint8_t *major, uint8_t *minor) {
  char name[SNAP_NAME_LEN];
  module_name(name, sizeof name, stem, drive);
  return snap_module_find(file, name, major, minor);
}

// Logs a module version other than 1.0 on the drive core's log (it is read all the same).
void note_version(uint8_t major, uint8_t minor, bool only_newer) {
  const bool newer = major > MAJOR || (major == MAJOR && minor > MINOR);
  if (newer || (!only_newer && (major != MAJOR || minor != MINOR)))
    log_err(drive_core_log(), "Snapshot module version (%d.%d) newer than %d.%d.", major, minor, MAJOR, MINOR);
}

// Where a drive's ROM lies in its copy and how long it is; nullptr for a type without a ROM.
uint8_t *rom_of(int drive, size_t *size) {
  drive_context &ctx = drive_contexts[drive];
  switch (ctx.type) {
    case DRIVE_TYPE_1541:
    case DRIVE_TYPE_1541II:
    case DRIVE_TYPE_2031:
      *size = DRIVE_ROM_SIZE_16K;
      return ctx.rom + ROM_16K_START;
    case DRIVE_TYPE_1571:
    case DRIVE_TYPE_1581:
      *size = DRIVE_ROM_SIZE_32K;
      return ctx.rom;
    default:
      return nullptr;
  }
}

// A GCR image read from a module, before it replaces the drive's disk.
struct gcr_scratch {
  uint8_t gcr_data[DRIVE_GCR_TRACKS][DRIVE_GCR_TRACK_SLOT];
  uint8_t zone_map[DRIVE_GCR_TRACKS][DRIVE_GCR_TRACK_SLOT];
  int32_t track_sizes[DRIVE_GCR_TRACKS];
};

struct free_deleter {
  void operator()(void *p) const { std::free(p); }
};

int read_gcr(snap_module *m, gcr_scratch *s) {
  if (snap_module_get_bytes(m, &s->gcr_data[0][0], GCR_BYTES) < 0) return -1;
  if (snap_module_get_bytes(m, &s->zone_map[0][0], ZONE_BYTES) < 0) return -1;
  for (int32_t &size : s->track_sizes) {
    uint32_t value = 0;
    if (snap_module_get_u32(m, &value) < 0) return -1;
    size = static_cast<int32_t>(value);
  }
  return 0;
}

bool sizes_fit(const gcr_scratch &s) {
  for (int32_t size : s.track_sizes)
    if (size < 1 || size > DRIVE_GCR_TRACK_SLOT) return false;
  return true;
}

}  // namespace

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

int drive_snapshot_save_gcr(snap_file *file, int drive) {
  if (!valid_drive(drive)) return -1;
  const drive_unit &unit = drive_units[drive];
  snap_module *m = begin_module(file, "GCRIMAGE", drive);
  if (m == nullptr) return -1;
  int rc = snap_module_put_bytes(m, &unit.gcr_data[0][0], GCR_BYTES);
  if (rc == 0) rc = snap_module_put_bytes(m, &unit.zone_map[0][0], ZONE_BYTES);
  for (int32_t size : unit.track_sizes)
    if (rc == 0) rc = snap_module_put_u32(m, static_cast<uint32_t>(size));
  const int ended = snap_module_end(m);
  return rc < 0 || ended < 0 ? -1 : 0;
}

int drive_snapshot_load_gcr(snap_file *file, int drive) {
  if (!valid_drive(drive)) return -1;
  uint8_t major = 0, minor = 0;
  snap_module *m = find_module(file, "GCRIMAGE", drive, &major, &minor);
  if (m == nullptr) return 0;
  note_version(major, minor, false);
  std::unique_ptr<gcr_scratch, free_deleter> scratch(static_cast<gcr_scratch *>(mem_alloc(sizeof(gcr_scratch))));
  const int rc = read_gcr(m, scratch.get());
  snap_module_end(m);
  if (rc < 0) return -1;
  if (!sizes_fit(*scratch)) {
    log_err(drive_core_log(), "Snapshot module GCRIMAGE%d holds a track size outside 1-%d.", drive,
            DRIVE_GCR_TRACK_SLOT);
    return -1;
  }
  drive_unit &unit = drive_units[drive];
  std::memcpy(unit.gcr_data, scratch->gcr_data, GCR_BYTES);
  std::memcpy(unit.zone_map, scratch->zone_map, ZONE_BYTES);
  std::memcpy(unit.track_sizes, scratch->track_sizes, sizeof unit.track_sizes);
  unit.image = nullptr;
  unit.gcr_present = 1;
  return 0;
}

int drive_snapshot_save_rom(snap_file *file, int drive) {
  if (!valid_drive(drive)) return -1;
  size_t size = 0;
  const uint8_t *rom = rom_of(drive, &size);
  if (rom == nullptr) return -1;
  snap_module *m = begin_module(file, "DRIVEROM", drive);
  if (m == nullptr) return -1;
  const int rc = snap_module_put_bytes(m, rom, size);
  const int ended = snap_module_end(m);
  return rc < 0 || ended < 0 ? -1 : 0;
}

int drive_snapshot_load_rom(snap_file *file, int drive) {
  if (!valid_drive(drive)) return -1;
  uint8_t major = 0, minor = 0;
  snap_module *m = find_module(file, "DRIVEROM", drive, &major, &minor);
  if (m == nullptr) return 0;
  size_t size = 0;
  uint8_t *rom = rom_of(drive, &size);
  if (rom == nullptr) {
    snap_module_end(m);
    return -1;
  }
  note_version(major, minor, true);
  const int rc = snap_module_get_bytes(m, rom, size);
  snap_module_end(m);
  if (rc < 0) return -1;
  if (drive_contexts[drive].type == DRIVE_TYPE_1541) {
    uint32_t sum = 0;
    for (size_t i = 0; i < size; i++) sum += rom[i];
    if (sum != DRIVE_ROM_1541_SUM)
      log_warn(drive_core_log(), "Unknown 1541 ROM image.  Sum: %lu.", static_cast<unsigned long>(sum));
  }
  return 0;
}
