// An REU transfer: C64 to REU, REU to C64, swap or verify, through the CPU's
// view of memory, in one step and without emulated time.
#include "c64/c64mem.h"
#include "c64/maincpu.h"
#include "c64/reu.h"
#include "core/interrupt.h"

namespace {

// Runs the transfer that the command register describes and leaves the registers as the program
// will find them afterwards. The addresses, length and steps are copied into locals first, so
// stores into the registers during the copy do not redirect it. One of four loops then moves or
// compares the bytes, after which the addresses are written back unless autoload is set, and the
// completion status and interrupt follow.
void raise_irq() {
  reu.regs[REU_STATUS] |= REU_STATUS_IRQ;
  set_irq(&maincpu_int_lines, MAINCPU_SOURCE_REU, 1, maincpu_clock);
}

}  // namespace

void reu_transfer() {
  uint8_t *const r = reu.regs;
  reu.armed = 0;
  reu.in_transfer = 1;

  uint32_t host = r[2] | (r[3] << 8);
  // Three bank bits give a 19-bit address: registers $34, $12 and $FA make $21234.
  uint32_t ext = r[4] | (r[5] << 8) | ((r[6] & 7) << 16);
  uint32_t length = r[7] | (r[8] << 8);
  // A length of 0 stands for the full 64 KB.
  if (length == 0) length = 0x10000;
  // A step of 0 holds that side at one address, for example to feed a single I/O register.
  const uint32_t host_step = (r[REU_CONTROL] & 0x80) ? 0 : 1;
  const uint32_t ext_step = (r[REU_CONTROL] & 0x40) ? 0 : 1;
  const uint32_t size = static_cast<uint32_t>(reu.size);
  uint8_t *const ram = reu.ram;

  switch (r[REU_COMMAND] & 3) {
    case 0:
      for (; length; length--) {
        ram[ext % size] = c64mem_cpu_read(host);
        host = (host + host_step) & 0xFFFF;
        ext = (ext + ext_step) % size;
      }
      break;
    case 1:
      for (; length; length--) {
        c64mem_cpu_write(host, ram[ext % size]);
        host = (host + host_step) & 0xFFFF;
        ext = (ext + ext_step) % size;
      }
      break;
    case 2:
      for (; length; length--) {
        // The REU byte is saved first, as the next line overwrites it.
        const uint8_t old = ram[ext % size];
        ram[ext % size] = c64mem_cpu_read(host);
        c64mem_cpu_write(host, old);
        host = (host + host_step) & 0xFFFF;
        ext = (ext + ext_step) % size;
      }
      break;
    case 3:
      for (; length; length--) {
        if (c64mem_cpu_read(host) != ram[ext % size]) {
          // The interrupt needs both its enable and the verify-error bit.
          r[REU_STATUS] |= REU_STATUS_VERIFY;
          if ((r[REU_MASK] & 0xA0) == 0xA0) raise_irq();
          break;
        }
        host = (host + host_step) & 0xFFFF;
        ext = (ext + ext_step) % size;
      }
      break;
  }

  // With autoload the registers keep their starting values, so the same transfer can be started
  // again.
  if (!(r[REU_COMMAND] & REU_CMD_AUTOLOAD)) {
    if (host_step) {
      r[2] = static_cast<uint8_t>(host);
      r[3] = static_cast<uint8_t>(host >> 8);
    }
    if (ext_step) {
      r[4] = static_cast<uint8_t>(ext);
      r[5] = static_cast<uint8_t>(ext >> 8);
      r[6] = static_cast<uint8_t>(ext >> 16);
    }
    r[7] = 1;
    r[8] = 0;
  }

  r[REU_STATUS] |= REU_STATUS_END;
  r[REU_COMMAND] &= static_cast<uint8_t>(~REU_CMD_EXECUTE);
  if ((r[REU_MASK] & 0xC0) == 0xC0) raise_irq();
  reu.in_transfer = 0;
}
