// The "MAINCPU" snapshot module (version 1.0): clock, registers, the last-opcode
// word and the clocks of the interrupt record. The registers go through
// maincpu_registers, so the module is written and read from inside a CPU trap.
#include "c64/maincpu.h"
#include "core/snapshot.h"

namespace {

constexpr uint8_t SNAP_MAJOR = 1;
constexpr uint8_t SNAP_MINOR = 0;
constexpr const char *SNAP_NAME = "MAINCPU";

int fail(snap_module *m) {
  snap_module_end(m);
  return -1;
}

}  // namespace

int maincpu_snapshot_save(snap_file *file) {
  snap_module *m = snap_module_begin(file, SNAP_NAME, SNAP_MAJOR, SNAP_MINOR);
  if (m == nullptr) return -1;
  const cpu_registers &r = maincpu_registers;
  if (snap_module_put_u32(m, maincpu_clock) < 0 || snap_module_put_u8(m, r.a) < 0 ||
      snap_module_put_u8(m, r.x) < 0 || snap_module_put_u8(m, r.y) < 0 ||
      snap_module_put_u8(m, r.sp) < 0 ||
      snap_module_put_u16(m, static_cast<uint16_t>(r.pc & 0xFFFF)) < 0 ||
      snap_module_put_u8(m, cpu_status_fold(r)) < 0 ||
      snap_module_put_u32(m, maincpu_last_opcode) < 0 ||
      interrupt_lines_save(&maincpu_int_lines, m) < 0)
    return fail(m);
  return snap_module_end(m);
}

// What was stored before a failed read stays stored; the machine resets then.
int maincpu_snapshot_load(snap_file *file) {
  uint8_t major = 0, minor = 0;
  snap_module *m = snap_module_find(file, SNAP_NAME, &major, &minor);
  if (m == nullptr) return -1;
  // Every 1.x module has this layout; a newer major version is refused.
  if (major > SNAP_MAJOR && snap_module_version_newer(major, minor, SNAP_MAJOR, SNAP_MINOR))
    return fail(m);
  uint8_t a, x, y, sp, status;
  uint16_t pc;
  if (snap_module_get_u32(m, &maincpu_clock) < 0 || snap_module_get_u8(m, &a) < 0 ||
      snap_module_get_u8(m, &x) < 0 || snap_module_get_u8(m, &y) < 0 ||
      snap_module_get_u8(m, &sp) < 0 || snap_module_get_u16(m, &pc) < 0 ||
      snap_module_get_u8(m, &status) < 0 || snap_module_get_u32(m, &maincpu_last_opcode) < 0)
    return fail(m);
  cpu_registers &r = maincpu_registers;
  r.a = a;
  r.x = x;
  r.y = y;
  r.sp = sp;
  cpu_status_unfold(r, status);
  r.pc = pc;
  if (interrupt_lines_load(&maincpu_int_lines, m) < 0) return fail(m);
  return snap_module_end(m);
}
