// The "MAINCPU" snapshot module (version 1.0): clock, registers, the last-opcode
// word and the clocks of the interrupt record. The registers go through
// maincpu_registers, so the module is written and read from inside a CPU trap.
#include <cstddef>

#include "c64/maincpu.h"
#include "core/snapshot.h"

namespace {

constexpr uint8_t SNAP_MAJOR = 1;
constexpr uint8_t SNAP_MINOR = 0;
constexpr const char *SNAP_NAME = "MAINCPU";

// The fixed fields in file order; the interrupt record's clocks follow them.
struct snap_image {
  uint32_t clock;
  uint8_t a, x, y, sp;
  uint16_t pc;
  uint8_t status;
  uint32_t last_opcode;
};

#define F(field) SNAP_FIELD(snap_image, field)
const snap_field rows[] = {
    F(clock), F(a), F(x), F(y), F(sp), F(pc), F(status), F(last_opcode),
};
#undef F

int fail(snap_module *m) {
  snap_module_end(m);
  return -1;
}

}  // namespace

int maincpu_snapshot_save(snap_file *file) {
  snap_module *m = snap_module_begin(file, SNAP_NAME, SNAP_MAJOR, SNAP_MINOR);
  if (m == nullptr) return -1;
  const cpu_registers &r = maincpu_registers;
  const snap_image img{
      .clock = maincpu_clock,
      .a = r.a,
      .x = r.x,
      .y = r.y,
      .sp = r.sp,
      .pc = static_cast<uint16_t>(r.pc & 0xFFFF),
      .status = cpu_status_fold(r),
      .last_opcode = maincpu_last_opcode,
  };
  if (snap_fields_put(m, rows, &img) < 0 || interrupt_lines_save(&maincpu_int_lines, m) < 0)
    return fail(m);
  return snap_module_end(m);
}

// The machine resets after a failed read.
int maincpu_snapshot_load(snap_file *file) {
  uint8_t major = 0, minor = 0;
  snap_module *m = snap_module_find(file, SNAP_NAME, &major, &minor);
  if (m == nullptr) return -1;
  // Every 1.x module has this layout; a newer major version is refused.
  if (major > SNAP_MAJOR && snap_module_version_newer(major, minor, SNAP_MAJOR, SNAP_MINOR))
    return fail(m);
  snap_image img{};
  if (snap_fields_get(m, rows, &img, minor, nullptr) < 0) return fail(m);
  maincpu_clock = img.clock;
  maincpu_last_opcode = img.last_opcode;
  cpu_registers &r = maincpu_registers;
  r.a = img.a;
  r.x = img.x;
  r.y = img.y;
  r.sp = img.sp;
  cpu_status_unfold(r, img.status);
  r.pc = img.pc;
  if (interrupt_lines_load(&maincpu_int_lines, m) < 0) return fail(m);
  return snap_module_end(m);
}
