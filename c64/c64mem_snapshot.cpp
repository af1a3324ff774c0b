// The snapshot modules "C64MEM" (port registers, expansion-port lines, RAM) and
// "C64ROM" (the three ROM images), followed by the REU's and the IEEE-488
// interface's modules while those are on. Each reader loads into a scratch
// record, checks every read, and only then changes the machine.
#include <cstddef>
#include <cstring>

#include "c64/c64io.h"
#include "c64/c64mem.h"
#include "c64/c64rom.h"
#include "core/snapshot.h"
#include "core/ui_hooks.h"
#include "media/kernal_traps.h"

namespace {

constexpr uint8_t MEM_MAJOR = 0, MEM_MINOR = 0;
constexpr uint8_t ROM_MAJOR = 0, ROM_MINOR = 0;

struct mem_module {
  uint8_t data, direction, exrom, game;
  uint8_t ram[0x10000];
};

struct rom_module {
  uint8_t kernal[C64_KERNAL_SIZE];
  uint8_t basic[C64_BASIC_SIZE];
  uint8_t chargen[C64_CHARGEN_SIZE];
};

#define F(field) SNAP_FIELD(mem_module, field)
const snap_field mem_rows[] = {
    F(data), F(direction), F(exrom), F(game), SNAP_FIELD_BYTES_OF(mem_module, ram),
};
#undef F
#define F(field) SNAP_FIELD_BYTES_OF(rom_module, field)
const snap_field rom_rows[] = {F(kernal), F(basic), F(chargen)};
#undef F

// Scratch records of the writers and readers (too large for the stack).
mem_module mem_scratch;
rom_module rom_scratch;

int save_mem(snap_file *file) {
  snap_module *m = snap_module_begin(file, "C64MEM", MEM_MAJOR, MEM_MINOR);
  if (!m) return -1;
  mem_module &img = mem_scratch;
  img.data = c64mem_port.data;
  img.direction = c64mem_port.direction;
  img.exrom = c64mem_exrom ? 1 : 0;
  img.game = c64mem_game ? 1 : 0;
  std::memcpy(img.ram, main_ram, sizeof img.ram);
  int rc = snap_fields_put(m, mem_rows, &img);
  if (snap_module_end(m) < 0) rc = -1;
  return rc;
}

// Written without trap patches in the Kernal image.
int save_rom(snap_file *file) {
  snap_module *m = snap_module_begin(file, "C64ROM", ROM_MAJOR, ROM_MINOR);
  if (!m) return -1;
  const int no_traps = kernal_traps_no_traps;
  kernal_traps_set_disabled(1);
  rom_module &img = rom_scratch;
  std::memcpy(img.kernal, c64_kernal_image, sizeof img.kernal);
  std::memcpy(img.basic, c64_basic_image, sizeof img.basic);
  std::memcpy(img.chargen, c64_chargen_image, sizeof img.chargen);
  kernal_traps_set_disabled(no_traps);
  int rc = snap_fields_put(m, rom_rows, &img);
  if (snap_module_end(m) < 0) rc = -1;
  ui_refresh_menus();
  return rc;
}

int load_mem(snap_file *file) {
  uint8_t major = 0, minor = 0;
  snap_module *m = snap_module_find(file, "C64MEM", &major, &minor);
  if (!m) return -1;
  if (snap_module_version_newer(major, minor, MEM_MAJOR, MEM_MINOR)) {
    snap_module_end(m);
    return -1;
  }
  mem_module &s = mem_scratch;
  if (snap_fields_get(m, mem_rows, &s, minor, nullptr) < 0) {
    snap_module_end(m);
    return -1;
  }
  std::memcpy(main_ram, s.ram, sizeof main_ram);
  c64mem_port.data = s.data;
  c64mem_port.direction = s.direction;
  c64mem_exrom = s.exrom ? 1 : 0;
  c64mem_game = s.game ? 1 : 0;
  c64mem_recompute_port();
  c64mem_ultimax = (!c64mem_exrom && c64mem_game) ? 1 : 0;
  return snap_module_end(m) < 0 ? -1 : 0;
}

// An absent module keeps the images in memory.
int load_rom(snap_file *file) {
  uint8_t major = 0, minor = 0;
  snap_module *m = snap_module_find(file, "C64ROM", &major, &minor);
  if (!m) return 0;
  if (snap_module_version_newer(major, minor, ROM_MAJOR, ROM_MINOR)) {
    snap_module_end(m);
    return -1;
  }
  rom_module &s = rom_scratch;
  const bool read = snap_fields_get(m, rom_rows, &s, minor, nullptr) >= 0;
  const int end = snap_module_end(m);
  if (!read || end < 0) return -1;

  // The traps are lifted from the old image and patched into the new one.
  const int no_traps = kernal_traps_no_traps;
  kernal_traps_set_disabled(1);
  std::memcpy(c64_kernal_image, s.kernal, sizeof s.kernal);
  std::memcpy(c64_basic_image, s.basic, sizeof s.basic);
  std::memcpy(c64_chargen_image, s.chargen, sizeof s.chargen);
  c64mem_check_kernal();
  c64mem_check_basic();
  kernal_traps_set_disabled(no_traps);
  return 0;
}

}  // namespace

int c64mem_snapshot_save(snap_file *file, int save_roms) {
  if (save_mem(file) < 0) return -1;
  if (save_roms && save_rom(file) < 0) return -1;
  if (c64mem_reu_enabled && c64io_devices.reu_snapshot_save &&
      c64io_devices.reu_snapshot_save(file) < 0)
    return -1;
  if (c64mem_ieee488_enabled && c64io_devices.tpi_snapshot_save &&
      c64io_devices.tpi_snapshot_save(file) < 0)
    return -1;
  return 0;
}

int c64mem_snapshot_load(snap_file *file) {
  if (load_mem(file) < 0) return -1;
  if (load_rom(file) < 0) return -1;
  c64mem_reu_enabled =
      c64io_devices.reu_snapshot_load && c64io_devices.reu_snapshot_load(file) >= 0 ? 1 : 0;
  c64mem_ieee488_enabled =
      c64io_devices.tpi_snapshot_load && c64io_devices.tpi_snapshot_load(file) >= 0 ? 1 : 0;
  ui_refresh_menus();
  return 0;
}
