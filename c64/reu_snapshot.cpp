// The REU's snapshot module "REU1764" 0.0: the size in KB, the sixteen
// registers and the whole memory. The reader loads into scratch and commits
// only when every read succeeded.
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "c64/maincpu.h"
#include "c64/reu.h"
#include "core/interrupt.h"
#include "core/snapshot.h"
#include "core/util.h"

namespace {

// Saves and restores the REU as one snapshot module, written in the order size, registers, memory
// and read back in the same order. Both directions pass the fixed fields through a snap_image and
// move the memory as a raw block of the unit's current size. Loading ends by setting the interrupt
// line to match the restored status register.
constexpr uint8_t REU_MAJOR = 0, REU_MINOR = 0;
constexpr char REU_MODULE[] = "REU1764";

// The fixed fields; the memory follows them.
struct snap_image {
  uint32_t size_kb;
  uint8_t regs[REU_REGISTERS];
};
const snap_field size_row[] = {SNAP_FIELD(snap_image, size_kb)};
const snap_field regs_row[] = {SNAP_FIELD_BYTES_OF(snap_image, regs)};

}  // namespace

int reu_snapshot_save(snap_file *file) {
  // An REU not used so far has no memory to write, so it is initialised first.
  if (reu.ram == nullptr) reu_init(0);
  snap_module *m = snap_module_begin(file, REU_MODULE, REU_MAJOR, REU_MINOR);
  if (m == nullptr) return -1;
  snap_image img{};
  img.size_kb = static_cast<uint32_t>(reu.size >> 10);
  std::memcpy(img.regs, reu.regs, sizeof img.regs);
  int rc = 0;
  if (snap_fields_put(m, size_row, &img) < 0 || snap_fields_put(m, regs_row, &img) < 0 ||
      snap_module_put_bytes(m, reu.ram, static_cast<size_t>(reu.size)) < 0)
    rc = -1;
  // The module is ended even after a failed write, and a failure to end it also fails the save.
  if (snap_module_end(m) < 0) rc = -1;
  return rc;
}

int reu_snapshot_load(snap_file *file) {
  uint8_t major = 0, minor = 0;
  snap_module *m = snap_module_find(file, REU_MODULE, &major, &minor);
  if (m == nullptr) return -1;
  if (reu_log == LOG_NONE) reu_log = log_source_open("REU");
  if (major != REU_MAJOR) {
    log_err(reu_log, "Major version %d not valid; should be %d.", major, REU_MAJOR);
    snap_module_end(m);
    return -1;
  }
  snap_image img{};
  if (snap_fields_get(m, size_row, &img, minor, nullptr) < 0) {
    snap_module_end(m);
    return -1;
  }
  // The limit is 512, the fixed size in KB.
  if (img.size_kb > static_cast<uint32_t>(REU_SIZE >> 10)) {
    log_err(reu_log, "Size %d in snapshot not supported.", static_cast<int>(img.size_kb));
    snap_module_end(m);
    return -1;
  }
  const size_t size = static_cast<size_t>(reu.size);
  uint8_t *scratch = static_cast<uint8_t *>(mem_alloc(size));
  const bool read = snap_fields_get(m, regs_row, &img, minor, nullptr) >= 0 &&
                    snap_module_get_bytes(m, scratch, size) >= 0;
  // Up to here only scratch and img have been filled, so a failed read or end leaves the running
  // REU as it was.
  const int end = snap_module_end(m);
  if (!read || end < 0) {
    std::free(scratch);
    return -1;
  }
  // This must precede the copies: it allocates the memory if there is none yet, but it also resets
  // the registers.
  reu_init(0);
  std::memcpy(reu.regs, img.regs, sizeof img.regs);
  std::memcpy(reu.ram, scratch, size);
  std::free(scratch);
  set_irq_untimed(&maincpu_int_lines, MAINCPU_SOURCE_REU,
                  (reu.regs[REU_STATUS] & REU_STATUS_IRQ) ? 1 : 0);
  return 0;
}
