// The drive snapshot modules. "GCRIMAGE%i" and "DRIVEROM%i" hold one drive's
// disk and ROM copy; a restored GCR image is checked before it replaces the
// drive's disk, so that no track size can reach past a track slot.
//
//
// "DRIVE" (version 1.0) holds DriveSyncFactor and the mechanics of both
// drives; after it come each enabled drive's processor and chip modules by
// its type, then the disks and ROMs when asked for. Loading reads "DRIVE"
// whole and checks it before any drive changes.
#include "drive/drive_snapshot.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/snapshot.h"
#include "core/util.h"
#include "drive/drive.h"
#include "drive/drive_cia.h"
#include "drive/drive_via.h"
#include "drive/drivecpu.h"
#include "drive/driverom.h"
#include "drive/floppy_ctrl.h"
#include "drive/rotation.h"

namespace {

constexpr uint8_t MAJOR = 1, MINOR = 0;
constexpr uint8_t PARCABLE_RELEASED = 0xFF;  // parallel-cable output with no bit pulled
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

// The module "DRIVE": the mechanics of one drive, each field widened to 32 bits.
struct drive_fields {
  uint32_t rot_frac, attach_clk, bit_count, byte_ready, clk_mult, half_track, detach_clk;
  uint32_t disk_id0, disk_id1, extend_policy, mode_change_pending, head_offset, last_read_byte;
  uint32_t write_byte, idle_method, read_mode, parallel_cable, read_only, rot_last_clk;
  uint32_t zone_index, type;
};

#define F(field, width) SNAP_FIELD_AS(drive_fields, field, width)
const snap_field field_rows[] = {
    F(rot_frac, 4),       F(attach_clk, 4),
    F(bit_count, 4),      F(byte_ready, 1),
    F(clk_mult, 1),       F(half_track, 2),
    F(detach_clk, 4),     F(disk_id0, 1),
    F(disk_id1, 1),       F(extend_policy, 1),
    F(mode_change_pending, 1), F(head_offset, 4),
    F(last_read_byte, 1), F(write_byte, 1),
    F(idle_method, 1),    F(read_mode, 1),
    F(parallel_cable, 1), F(read_only, 1),
    F(rot_last_clk, 4),   F(zone_index, 4),
    F(type, 4),
};
#undef F

void fill_fields(int drive, drive_fields *f) {
  const drive_unit &u = drive_units[drive];
  const drive_context &c = drive_contexts[drive];
  const drive_rot_step *tables = &u.rot_tables[0][0];
  *f = {
      .rot_frac = u.rot_frac,
      .attach_clk = u.attach_clk,
      .bit_count = u.bit_count,
      .byte_ready = static_cast<uint32_t>(c.byte_ready),
      .clk_mult = static_cast<uint32_t>(c.clk_mult),
      .half_track = static_cast<uint32_t>(u.half_track),
      .detach_clk = u.detach_clk,
      .disk_id0 = u.disk_id[0],
      .disk_id1 = u.disk_id[1],
      .extend_policy = static_cast<uint32_t>(u.extend_policy),
      .mode_change_pending = static_cast<uint32_t>(u.mode_change_pending),
      .head_offset = static_cast<uint32_t>(u.head_offset),
      .last_read_byte = u.last_read_byte,
      .write_byte = u.write_byte,
      .idle_method = static_cast<uint32_t>(c.idle_method),
      .read_mode = static_cast<uint32_t>(u.read_mode),
      .parallel_cable = static_cast<uint32_t>(u.parallel_cable),
      .read_only = static_cast<uint32_t>(u.read_only),
      .rot_last_clk = u.rot_last_clk,
      .zone_index = u.rot_table != nullptr ? static_cast<uint32_t>(u.rot_table - tables) : 0,
      .type = static_cast<uint32_t>(c.type),
  };
}

// A restored drive must not address memory outside its track slots or its
// rotation tables: an unknown type, a speed zone that is none of the four or
// a half-track outside the slots refuses the module. The 1581's half-track
// only tells the job trap where the head is and is bounded as it bounds it;
// that of a drive without a type is never read and is only kept in the slots.
int check_fields(int drive, drive_fields *f) {
  const auto type = static_cast<int32_t>(f->type);
  if (!drive_type_is_known(type)) {
    log_err(drive_core_log(), "Snapshot module DRIVE holds an unknown type %d for drive %d.", type, drive);
    return -1;
  }
  if (f->zone_index % DRIVE_ROT_STEPS != 0 || f->zone_index / DRIVE_ROT_STEPS >= DRIVE_ROT_ZONES) {
    log_err(drive_core_log(), "Snapshot module DRIVE holds a speed zone outside 0-%d for drive %d.",
            DRIVE_ROT_ZONES - 1, drive);
    return -1;
  }
  if (type == DRIVE_TYPE_NONE) {
    f->half_track = std::clamp<uint32_t>(f->half_track, DRIVE_FIRST_HALF_TRACK, DRIVE_LAST_HALF_TRACK_1571);
  } else if (type == DRIVE_TYPE_1581) {
    f->half_track = static_cast<uint32_t>(floppy_ctrl_bound_half_track(static_cast<int32_t>(f->half_track)));
  } else if (f->half_track < DRIVE_FIRST_HALF_TRACK || f->half_track > DRIVE_LAST_HALF_TRACK_1571) {
    log_err(drive_core_log(), "Snapshot module DRIVE holds a half-track outside %d-%d for drive %d.",
            DRIVE_FIRST_HALF_TRACK, DRIVE_LAST_HALF_TRACK_1571, drive);
    return -1;
  }
  return 0;
}

void commit_fields(int drive, const drive_fields &f) {
  drive_unit &u = drive_units[drive];
  drive_context &c = drive_contexts[drive];
  u.rot_frac = f.rot_frac;
  u.attach_clk = f.attach_clk;
  u.bit_count = f.bit_count;
  c.byte_ready = static_cast<int32_t>(f.byte_ready);
  c.clk_mult = static_cast<int32_t>(f.clk_mult);
  u.half_track = static_cast<int32_t>(f.half_track);
  u.detach_clk = f.detach_clk;
  u.disk_id[0] = static_cast<uint8_t>(f.disk_id0);
  u.disk_id[1] = static_cast<uint8_t>(f.disk_id1);
  u.extend_policy = static_cast<int32_t>(f.extend_policy);
  u.mode_change_pending = static_cast<int32_t>(f.mode_change_pending);
  u.head_offset = static_cast<int32_t>(f.head_offset);
  u.last_read_byte = static_cast<uint8_t>(f.last_read_byte);
  u.write_byte = static_cast<uint8_t>(f.write_byte);
  c.idle_method = static_cast<int32_t>(f.idle_method);
  u.read_mode = static_cast<int32_t>(f.read_mode);
  u.parallel_cable = static_cast<int32_t>(f.parallel_cable);
  u.read_only = static_cast<int32_t>(f.read_only);
  u.rot_last_clk = f.rot_last_clk;
  c.type = static_cast<int32_t>(f.type);
  u.byte_bit_pos = u.bit_count;
  u.rot_table = &u.rot_tables[0][0] + f.zone_index;
  u.track_data = u.gcr_data[u.half_track / 2 - 1];
  if (c.type == DRIVE_TYPE_1581) {
    drive_build_rotation_tables(DRIVE_ROT_2MHZ, drive);
  } else if (c.type != DRIVE_TYPE_1571) {
    u.side = 0;
    drive_build_rotation_tables(DRIVE_ROT_1MHZ, drive);
  }
}

// The drive's type switched on as the snapshot had it: its ROM, memory map,
// patches and idle method; a drive without a type is switched off.
void restart_drive(int drive) {
  drive_context &c = drive_contexts[drive];
  if (c.type == DRIVE_TYPE_NONE) {
    drive_deactivate(drive);
    return;
  }
  c.enabled = 1;
  drive_install_rom(drive);
  if (drive == 0)
    drivecpu0_map_memory(c.type);
  else
    drivecpu1_map_memory(c.type);
  drive_patch_rom_traps(drive);
  if (drive == 0)
    apply_drive8_idle_method(c.idle_method);
  else
    apply_drive9_idle_method(c.idle_method);
}

// The processor and chip modules of a drive, in the order they are written.
enum drive_chip { CHIP_CPU, CHIP_VIA1, CHIP_VIA2, CHIP_CIA1571, CHIP_CIA1581, CHIP_COUNT };

struct chip_module {
  int (*save)(snap_file *file);
  int (*load)(snap_file *file);
};

const chip_module chip_modules[DRIVE_COUNT][CHIP_COUNT] = {
    {{drivecpu0_snapshot_save, drivecpu0_snapshot_load},
     {via1d0_snapshot_save, via1d0_snapshot_load},
     {via2d0_snapshot_save, via2d0_snapshot_load},
     {cia1571d0_snapshot_save, cia1571d0_snapshot_load},
     {cia1581d0_snapshot_save, cia1581d0_snapshot_load}},
    {{drivecpu1_snapshot_save, drivecpu1_snapshot_load},
     {via1d1_snapshot_save, via1d1_snapshot_load},
     {via2d1_snapshot_save, via2d1_snapshot_load},
     {cia1571d1_snapshot_save, cia1571d1_snapshot_load},
     {cia1581d1_snapshot_save, cia1581d1_snapshot_load}},
};

bool type_has_chip(int32_t type, int chip) {
  switch (chip) {
    case CHIP_CPU: return true;
    case CHIP_VIA1:
    case CHIP_VIA2: return type != DRIVE_TYPE_1581;
    case CHIP_CIA1571: return type == DRIVE_TYPE_1571;
    default: return type == DRIVE_TYPE_1581;
  }
}

int save_chip_modules(snap_file *file, int drive) {
  for (int chip = 0; chip < CHIP_COUNT; chip++)
    if (type_has_chip(drive_contexts[drive].type, chip) && chip_modules[drive][chip].save(file) < 0) return -1;
  return 0;
}

int load_chip_modules(snap_file *file, int drive) {
  for (int chip = 0; chip < CHIP_COUNT; chip++)
    if (type_has_chip(drive_contexts[drive].type, chip) && chip_modules[drive][chip].load(file) < 0) return -1;
  return 0;
}

// drive_activate as the snapshot's drive: a bound image rebuilds the GCR
// data (and puts the head at its track's start), but the insertion's
// disk-change signals are not raised again, the head keeps its restored
// offset, and its track follows the restored tracks.
void activate_keeping_mechanics(int drive) {
  drive_unit &u = drive_units[drive];
  const uint32_t attach_clk = u.attach_clk, detach_clk = u.detach_clk;
  const int32_t read_only = u.read_only, head_offset = u.head_offset;
  drive_activate(drive);
  u.head_offset = head_offset;
  u.attach_clk = attach_clk;
  u.detach_clk = detach_clk;
  u.reattach_clk = 0;
  u.wp_flip_once = 0;
  u.read_only = read_only;
  const int track = u.half_track / 2;
  u.track_data = u.gcr_data[track - 1];
  int32_t size = u.track_sizes[track - 1];
  if (size <= 0) size = drive_zone_track_size(drive_track_zone_1571(track));
  u.track_size = std::min(size, DRIVE_GCR_TRACK_SLOT);
  if (u.head_offset < 0 || u.head_offset >= u.track_size) u.head_offset %= u.track_size;
  if (u.head_offset < 0) u.head_offset += u.track_size;
}

}  // namespace

int drive_snapshot_save(snap_file *file, int save_disks, int save_roms) {
  if (!drive_true_emulation) return 0;
  for (int d = 0; d < DRIVE_COUNT; d++) drive_flush_track(d);
  snap_module *m = snap_module_begin(file, "DRIVE", MAJOR, MINOR);
  if (m == nullptr) return -1;
  int rc = snap_module_put_u32(m, static_cast<uint32_t>(drive_sync_factor));
  for (int d = 0; d < DRIVE_COUNT && rc == 0; d++) {
    drive_fields f = {};
    fill_fields(d, &f);
    rc = snap_fields_put(m, field_rows, &f);
  }
  const int ended = snap_module_end(m);
  if (rc < 0 || ended < 0) return -1;
  for (int d = 0; d < DRIVE_COUNT; d++)
    if (drive_contexts[d].enabled && save_chip_modules(file, d) < 0) return -1;
  if (save_disks)
    for (int d = 0; d < DRIVE_COUNT; d++)
      if (drive_units[d].gcr_present && drive_snapshot_save_gcr(file, d) < 0) return -1;
  if (save_roms)
    for (int d = 0; d < DRIVE_COUNT; d++)
      if (drive_contexts[d].enabled && drive_snapshot_save_rom(file, d) < 0) return -1;
  return 0;
}

int drive_snapshot_load(snap_file *file) {
  uint8_t major = 0, minor = 0;
  snap_module *m = snap_module_find(file, "DRIVE", &major, &minor);
  if (m == nullptr) {
    drive_true_emulation = 0;
    for (int d = 0; d < DRIVE_COUNT; d++) drive_deactivate(d);
    return 0;
  }
  note_version(major, minor, true);
  uint32_t factor = 0;
  drive_fields fields[DRIVE_COUNT] = {};
  int rc = snap_module_get_u32(m, &factor);
  for (int d = 0; d < DRIVE_COUNT && rc == 0; d++)
    rc = snap_fields_get(m, field_rows, &fields[d], minor, nullptr);
  snap_module_end(m);
  if (rc < 0) return -1;
  for (int d = 0; d < DRIVE_COUNT; d++)
    if (check_fields(d, &fields[d]) < 0) return -1;
  drive_true_emulation = 1;
  drive_sync_factor = static_cast<int>(factor);
  for (int d = 0; d < DRIVE_COUNT; d++) commit_fields(d, fields[d]);
  for (int d = 0; d < DRIVE_COUNT; d++) restart_drive(d);
  for (int d = 0; d < DRIVE_COUNT; d++) drive_links.cable_write[d](PARCABLE_RELEASED, 0);
  for (int d = 0; d < DRIVE_COUNT; d++)
    if (drive_contexts[d].enabled && load_chip_modules(file, d) < 0) return -1;
  for (int d = 0; d < DRIVE_COUNT; d++)
    if (drive_snapshot_load_gcr(file, d) < 0) return -1;
  for (int d = 0; d < DRIVE_COUNT; d++)
    if (drive_snapshot_load_rom(file, d) < 0) return -1;
  for (int d = 0; d < DRIVE_COUNT; d++) {
    if (drive_contexts[d].type == DRIVE_TYPE_NONE) continue;
    activate_keeping_mechanics(d);
  }
  drive_links.pick_c64_writer();
  drive_links.merge_lines();
  drive_refresh_indicators();
  return 0;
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
