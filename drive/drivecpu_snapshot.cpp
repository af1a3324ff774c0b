// The snapshot modules "DRIVECPU0" and "DRIVECPU1", version 0.0: clock,
// registers, the catch-up state, the clocks of the interrupt record and the
// RAM the drive type maps. One row table is walked by the writer and the
// reader; the reader loads into a scratch image and changes the instance only
// once the whole module has been read, so a refused or short module leaves it
// as it was.
#include <cstddef>
#include <cstring>

#include "core/log.h"
#include "core/snapshot.h"
#include "drive/drivecpu.h"
#include "drive/drivecpu_internal.h"

namespace {

constexpr uint8_t MAJOR = 0, MINOR = 0;
const char *const module_names[DRIVE_COUNT] = {"DRIVECPU0", "DRIVECPU1"};

constexpr uint32_t RAM_SAVED_2K = 0x800;

// The fixed fields in file order.
struct snap_image {
  uint32_t clock;
  uint8_t a, x, y, sp;
  uint16_t pc;
  uint8_t status;
  uint32_t opcode_info, synced_main_clock, frac_accum, overshoot;
};

#define F(field) SNAP_FIELD(snap_image, field)
const snap_field rows[] = {
    F(clock),       F(a),           F(x),           F(y),
    F(sp),          F(pc),          F(status),      F(opcode_info),
    F(synced_main_clock), F(frac_accum), F(overshoot),
};
#undef F

// Bytes of RAM the module holds for a drive type.
uint32_t saved_ram_size(int32_t type) {
  switch (type) {
    case DRIVE_TYPE_1541:
    case DRIVE_TYPE_1541II:
    case DRIVE_TYPE_1571:
    case DRIVE_TYPE_2031: return RAM_SAVED_2K;
    case DRIVE_TYPE_1581: return DRIVECPU_RAM_SIZE;
    default: return 0;
  }
}

void fill_image(int drive, snap_image &img) {
  const drivecpu_state &s = drivecpu_states[drive];
  const cpu_registers &r = s.registers;
  img.clock = drivecpu_clock[drive];
  img.a = r.a;
  img.x = r.x;
  img.y = r.y;
  img.sp = r.sp;
  img.pc = static_cast<uint16_t>(r.pc & 0xFFFF);
  img.status = cpu_status_fold(r);
  img.opcode_info = s.opcode_info;
  img.synced_main_clock = s.synced_main_clock;
  img.frac_accum = s.frac_accum;
  img.overshoot = s.overshoot;
}

int snapshot_save(int drive, snap_file *file) {
  snap_module *m = snap_module_begin(file, module_names[drive], MAJOR, MINOR);
  if (m == nullptr) return -1;
  const drivecpu_state &s = drivecpu_states[drive];
  snap_image img{};
  fill_image(drive, img);
  int rc = snap_fields_put(m, rows, &img);
  const uint32_t ram_size = saved_ram_size(drive_contexts[drive].type);
  if (rc == 0 && (interrupt_lines_save(&s.int_lines, m) < 0 ||
                  (ram_size != 0 && snap_module_put_bytes(m, s.ram, ram_size) < 0)))
    rc = -1;
  if (snap_module_end(m) < 0) rc = -1;
  return rc;
}

// What the reader has read, before it is committed.
struct snap_scratch {
  snap_image img;
  interrupt_lines lines;
  uint8_t ram[DRIVECPU_RAM_SIZE];
};
snap_scratch scratch;

// The loaded state in place of a reset: no RESET and no monitor request
// pending, the chips reset (their own modules are read after this one).
void commit(int drive, const snap_scratch &in, uint32_t ram_size) {
  drivecpu_state &s = drivecpu_states[drive];
  const snap_image &img = in.img;
  drivecpu_clock[drive] = img.clock;
  cpu_registers &r = s.registers;
  r.a = img.a;
  r.x = img.x;
  r.y = img.y;
  r.sp = img.sp;
  r.pc = img.pc;
  cpu_status_unfold(r, img.status);
  s.opcode_info = img.opcode_info;
  s.synced_main_clock = img.synced_main_clock;
  s.frac_accum = img.frac_accum;
  s.overshoot = img.overshoot;
  log_info(drive_contexts[drive].log, "RESET (For undump).");
  s.int_lines = in.lines;
  drivecpu_reset_chips(drive);
  std::memcpy(s.ram, in.ram, ram_size);
  drivecpu_update_window(drive);
}

int snapshot_load(int drive, snap_file *file) {
  const char *name = module_names[drive];
  uint8_t major = 0, minor = 0;
  snap_module *m = snap_module_find(file, name, &major, &minor);
  if (m == nullptr) return -1;
  if (snap_module_version_newer(major, minor, MAJOR, MINOR)) {
    snap_module_end(m);
    return -1;
  }
  drivecpu_state &s = drivecpu_states[drive];
  snap_scratch &in = scratch;
  in.img = snap_image{};
  const char *missing = nullptr;
  if (snap_fields_get(m, rows, &in.img, minor, &missing) < 0) {
    log_err(drive_contexts[drive].log, "Snapshot module %s ends before its field %s.", name,
            missing);
    snap_module_end(m);
    return -1;
  }
  // A fresh record (every source, count and pending bit clear) with the saved clocks.
  in.lines = s.int_lines;
  interrupt_lines_setup(&in.lines, DRIVECPU_NUM_SOURCES, &s.opcode_info);
  const uint32_t ram_size = saved_ram_size(drive_contexts[drive].type);
  if (interrupt_lines_load(&in.lines, m) < 0 ||
      (ram_size != 0 && snap_module_get_bytes(m, in.ram, ram_size) < 0)) {
    log_err(drive_contexts[drive].log, "Snapshot module %s is too short.", name);
    snap_module_end(m);
    return -1;
  }
  if (snap_module_end(m) < 0) return -1;
  commit(drive, in, ram_size);
  return 0;
}

}  // namespace

int drivecpu0_snapshot_save(snap_file *file) { return snapshot_save(0, file); }
int drivecpu1_snapshot_save(snap_file *file) { return snapshot_save(1, file); }
int drivecpu0_snapshot_load(snap_file *file) { return snapshot_load(0, file); }
int drivecpu1_snapshot_load(snap_file *file) { return snapshot_load(1, file); }
