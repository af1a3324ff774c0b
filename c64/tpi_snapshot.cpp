// The TPI's snapshot module "TPI" 1.0: the eight registers, the interrupt
// stack and the CA/CB outputs. The reader checks every read before the chip
// or the bus lines change.
#include "c64/tpi.h"
#include "core/snapshot.h"
#include "media/ieee488.h"

namespace {

constexpr uint8_t TPI_MAJOR = 1, TPI_MINOR = 0;

}  // namespace

int tpi_snapshot_save(snap_file *file) {
  snap_module *m = snap_module_begin(file, "TPI", TPI_MAJOR, TPI_MINOR);
  if (m == nullptr) return -1;
  int rc = 0;
  const uint8_t lines = static_cast<uint8_t>((tpi.ca ? 0x80 : 0) | (tpi.cb ? 0x40 : 0));
  if (snap_module_put_bytes(m, tpi.regs, sizeof tpi.regs) < 0 ||
      snap_module_put_u8(m, tpi.irq_stack) < 0 || snap_module_put_u8(m, lines) < 0)
    rc = -1;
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
  uint8_t regs[8], stack = 0, lines = 0;
  const bool read = snap_module_get_bytes(m, regs, sizeof regs) >= 0 &&
                    snap_module_get_u8(m, &stack) >= 0 && snap_module_get_u8(m, &lines) >= 0;
  if (snap_module_end(m) < 0 || !read) return -1;

  for (int i = 0; i < 8; i++) tpi.regs[i] = regs[i];
  tpi.irq_stack = stack;
  tpi.ca = (lines & 0x80) ? 1 : 0;
  tpi.cb = (lines & 0x40) ? 1 : 0;
  tpi.last_port_b = static_cast<uint8_t>(~tpi.regs[TPI_DDRB] | tpi.regs[TPI_PRB]);
  if (!(tpi.regs[TPI_CR] & 0x01))
    tpi.last_port_c = static_cast<uint8_t>(~tpi.regs[TPI_DDRC] | tpi.regs[TPI_PRC]);
  tpi_update_port_a(1);
  return 0;
}
