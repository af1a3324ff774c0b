// The TPI's snapshot module "TPI" 1.0: the eight registers, the interrupt
// stack and the CA/CB outputs. The reader checks every read before the chip
// or the bus lines change.
#include <cstddef>
#include <cstring>

#include "c64/tpi.h"
#include "core/snapshot.h"
#include "media/ieee488.h"

namespace {

// Saving and loading both go through the scratch snap_image and walk the same rows table, so the
// two directions cannot drift apart. Loading accepts any minor version under the same major. The
// last_port_b and last_port_c bytes are not in the module and are worked out again from the
// restored registers.
constexpr uint8_t TPI_MAJOR = 1, TPI_MINOR = 0;
constexpr uint8_t CA_HIGH = 0x80, CB_HIGH = 0x40;

struct snap_image {
  uint8_t regs[8];
  uint8_t irq_stack;
  uint8_t lines;  // CA_HIGH, CB_HIGH
};

const snap_field rows[] = {
    SNAP_FIELD_BYTES_OF(snap_image, regs),
    SNAP_FIELD(snap_image, irq_stack),
    SNAP_FIELD(snap_image, lines),
};

}  // namespace

int tpi_snapshot_save(snap_file *file) {
  snap_module *m = snap_module_begin(file, "TPI", TPI_MAJOR, TPI_MINOR);
  if (m == nullptr) return -1;
  snap_image img{};
  std::memcpy(img.regs, tpi.regs, sizeof img.regs);
  img.irq_stack = tpi.irq_stack;
  img.lines = static_cast<uint8_t>((tpi.ca ? CA_HIGH : 0) | (tpi.cb ? CB_HIGH : 0));
  int rc = snap_fields_put(m, rows, &img);
  if (snap_module_end(m) < 0) rc = -1;
  return rc;
}

int tpi_snapshot_load(snap_file *file) {
  uint8_t major = 0, minor = 0;
  snap_module *m = snap_module_find(file, "TPI", &major, &minor);
  if (m == nullptr) return -1;
  if (major != TPI_MAJOR) {
    snap_module_end(m);
    return -1;
  }
  snap_image img{};
  const bool read = snap_fields_get(m, rows, &img, minor, nullptr) >= 0;
  // The module is closed before read is tested; with the operands swapped, a failed read would
  // skip snap_module_end.
  if (snap_module_end(m) < 0 || !read) return -1;

  std::memcpy(tpi.regs, img.regs, sizeof img.regs);
  tpi.irq_stack = img.irq_stack;
  tpi.ca = (img.lines & CA_HIGH) ? 1 : 0;
  tpi.cb = (img.lines & CB_HIGH) ? 1 : 0;
  // Bits whose direction is 0 go out as 1: PRB 0x00 with DDRB 0x0F gives 0xF0. Port C follows the
  // same rule only while CR bit 0 is clear.
  tpi.last_port_b = static_cast<uint8_t>(~tpi.regs[TPI_DDRB] | tpi.regs[TPI_PRB]);
  if (!(tpi.regs[TPI_CR] & 0x01))
    tpi.last_port_c = static_cast<uint8_t>(~tpi.regs[TPI_DDRC] | tpi.regs[TPI_PRC]);
  tpi_update_port_a(1);
  return 0;
}
