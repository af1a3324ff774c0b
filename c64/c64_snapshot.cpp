// The whole-machine snapshot: the modules of every component in a fixed order,
// read back in the same order.
//
// Saving writes a temporary file beside the named one and renames it over the
// old file only when every module was written and the file closed cleanly, so a
// failed save never destroys an older snapshot of that name. A name that is no
// regular file (a device, a FIFO) is written into as it is, never replaced.
//
// Loading first checks the whole file without changing anything: the
// container and its version, that the modules follow each other exactly to the
// end of the file, and that every module the machine needs is there. Only then
// are the modules read. Each component reads into scratch before it commits,
// but a module that fails after earlier ones were restored would leave the
// machine partly restored: so before reading, the running machine is saved to
// a rescue file, which is loaded back when a module fails. Only when the rescue
// cannot be written or read back is a RESET requested instead.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "c64/c64.h"
#include "c64/c64rom.h"
#include "c64/cia_c64.h"
#include "c64/expansion.h"
#include "c64/maincpu.h"
#include "core/snapshot.h"
#include "core/util.h"
#include "drive/drive.h"
#include "media/attach.h"
#include "sound/sid/sid.h"
#include "vicii/vicii_draw.h"

namespace {

constexpr uint8_t SNAPSHOT_MAJOR = 1, SNAPSHOT_MINOR = 0;
constexpr const char *MACHINE_NAME = "C64";

// Modules a C64 snapshot always holds; the others (ROMs, REU, TPI, drives)
// are there only when they were saved or switched on.
const char *const required_modules[] = {"MAINCPU", "C64MEM", "CIA1", "CIA2", "SID", "VIC-II"};

log_handle machine_log() { return c64_log == LOG_NONE ? LOG_MAIN : c64_log; }

// The image-name modules start at unit 10 while the hardware-level drives
// run: their own modules carry units 8 and 9 then.
int image_modules_first_unit() { return drive_is_enabled(0) || drive_is_enabled(1) ? 10 : 8; }

int image_modules_load(snap_file *file) {
  return unit_attach_snapshot_read(file, image_modules_first_unit());
}

int write_modules(snap_file *file, int save_roms, int save_disks) {
  drive_catch_up_all(maincpu_clock);
  if (maincpu_snapshot_save(file) < 0) return -1;
  if (c64mem_snapshot_save(file, save_roms) < 0) return -1;
  if (expansion_snapshot_save(file) < 0) return -1;
  if (cia1_snapshot_save(file) < 0 || cia2_snapshot_save(file) < 0) return -1;
  if (sid_snapshot_save(file) < 0) return -1;
  if (unit_attach_snapshot_write(file, image_modules_first_unit()) < 0) return -1;
  if (drive_snapshot_save(file, save_disks, save_roms) < 0) return -1;
  if (vicii_snapshot_save(file) < 0) return -1;
  return 0;
}

struct module_reader {
  const char *name;
  int (*load)(snap_file *file);
};

const module_reader readers[] = {
    {"MAINCPU", maincpu_snapshot_load}, {"C64MEM", c64mem_snapshot_load},
    {"cartridge", expansion_snapshot_load},
    {"CIA1", cia1_snapshot_load},       {"CIA2", cia2_snapshot_load},
    {"SID", sid_snapshot_load},         {"DRIVE", drive_snapshot_load},
    {"VDRIVEIMAGE", image_modules_load},
    {"VIC-II", vicii_snapshot_load},
};

// The name of the first module that failed, or nullptr when all were read.
// The chips' readers make their interrupt lines active again at the restored
// clock, which would stamp the activation at the load instead of where it
// happened and so delay an IRQ or NMI that was already due: the activation
// clocks of the "MAINCPU" module are put back once every chip is restored.
const char *read_modules(snap_file *file) {
  vicii_unset_raster_alarms();
  uint32_t irq_clk = 0, nmi_clk = 0;
  for (const module_reader &r : readers) {
    if (r.load(file) < 0) return r.name;
    if (r.load == maincpu_snapshot_load) {
      irq_clk = maincpu_int_lines.irq_clk;
      nmi_clk = maincpu_int_lines.nmi_clk;
    }
  }
  maincpu_int_lines.irq_clk = irq_clk;
  maincpu_int_lines.nmi_clk = nmi_clk;
  c64_reseed_noise();
  return nullptr;
}

// Writes the whole machine to the file of that name (created or truncated).
int save_to(const char *file_name, int save_roms, int save_disks) {
  snap_file *file = snap_file_create(file_name, SNAPSHOT_MAJOR, SNAPSHOT_MINOR, MACHINE_NAME);
  if (file == nullptr) return -1;
  const int written = write_modules(file, save_roms, save_disks);
  const int closed = snap_file_close(file);
  return written < 0 || closed < 0 ? -1 : 0;
}

// What c64_snapshot_save was asked to save besides the machine.
struct save_choice {
  int save_roms;
  int save_disks;
};

int write_snapshot_file(const char *file_name, void *data) {
  const auto *choice = static_cast<const save_choice *>(data);
  return save_to(file_name, choice->save_roms, choice->save_disks);
}

int check_open_file(snap_file *file, const char *file_name, uint8_t major, uint8_t minor) {
  if (major != SNAPSHOT_MAJOR || minor != SNAPSHOT_MINOR) {
    log_err(machine_log(), "Snapshot version (%d.%d) not valid: expecting %d.%d.", major, minor,
            SNAPSHOT_MAJOR, SNAPSHOT_MINOR);
    return -1;
  }
  long bad_offset;
  if (snap_file_check_layout(file, &bad_offset) < 0) {
    log_err(machine_log(), "Snapshot `%s' is truncated or damaged at offset %ld.", file_name,
            bad_offset);
    return -1;
  }
  for (const char *name : required_modules) {
    uint8_t mj = 0, mn = 0;
    snap_module *m = snap_module_find(file, name, &mj, &mn);
    if (m == nullptr) {
      log_err(machine_log(), "Snapshot `%s' has no module %s.", file_name, name);
      return -1;
    }
    snap_module_end(m);
  }
  return 0;
}

// The machine as it is now, to put it back should a load fail half-way; an
// empty name when it could not be written. Only its owner may read it.
std::string save_rescue() {
  const char *dir = std::getenv("TMPDIR");
  std::string name = std::string(dir && *dir ? dir : "/tmp") + "/trel-rescue-XXXXXX";
  const int fd = mkstemp(name.data());  // mode 0600
  if (fd < 0) return "";
  close(fd);
  if (save_to(name.c_str(), 1, 0) < 0) {
    std::remove(name.c_str());
    return "";
  }
  return name;
}

int load_rescue(const std::string &name) {
  uint8_t major = 0, minor = 0;
  snap_file *file = snap_file_open(name.c_str(), &major, &minor, MACHINE_NAME);
  if (file == nullptr) return -1;
  const char *failed = read_modules(file);
  snap_file_close(file);
  return failed ? -1 : 0;
}

}  // namespace

int c64_snapshot_save(const char *name, int save_roms, int save_disks) {
  if (name == nullptr || *name == '\0') return -1;
  save_choice choice{.save_roms = save_roms, .save_disks = save_disks};
  switch (file_replace(name, write_snapshot_file, &choice)) {
    case 0:
      return 0;
    case FILE_REPLACE_NO_TEMPORARY:
      log_err(machine_log(), "Cannot create a snapshot file beside `%s'.", name);
      return -1;
    case FILE_REPLACE_RENAME_FAILED:
      log_err(machine_log(), "Cannot replace snapshot `%s'.", name);
      return -1;
    default:
      log_err(machine_log(), "Cannot write snapshot `%s'.", name);
      return -1;
  }
}

int c64_snapshot_check(const char *name) {
  uint8_t major = 0, minor = 0;
  snap_file *file = snap_file_open(name, &major, &minor, MACHINE_NAME);
  if (file == nullptr) return -1;
  const int rc = check_open_file(file, name, major, minor);
  snap_file_close(file);
  return rc;
}

int c64_snapshot_load(const char *name) {
  uint8_t major = 0, minor = 0;
  snap_file *file = snap_file_open(name, &major, &minor, MACHINE_NAME);
  if (file == nullptr) return -1;
  if (check_open_file(file, name, major, minor) < 0) {
    snap_file_close(file);
    return -1;
  }
  const std::string rescue = save_rescue();
  if (rescue.empty())
    log_warn(machine_log(), "Cannot save the running machine before loading `%s'.", name);
  const char *failed = read_modules(file);
  snap_file_close(file);
  if (failed == nullptr) {
    if (!rescue.empty()) std::remove(rescue.c_str());
    return 0;
  }
  log_err(machine_log(), "Snapshot `%s': module %s could not be read.", name, failed);
  if (!rescue.empty() && load_rescue(rescue) == 0) {
    log_info(machine_log(), "The machine was put back as it was before the load.");
  } else {
    log_err(machine_log(), "The machine could not be put back: it resets.");
    maincpu_int_lines.pending |= PENDING_RESET;
  }
  if (!rescue.empty()) std::remove(rescue.c_str());
  return -1;
}
