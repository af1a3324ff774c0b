// I/O-1 and I/O-2: each read asks the sources in a fixed order, and a read that
// nothing answers gives a pseudo-random byte (the lines float).
#include "c64/c64io.h"

#include <cstdlib>

#include "c64/c64rom.h"

// Picks which expansion device answers an access to the two I/O pages. A read stops at the first
// source that gives a byte, whereas an I/O-2 store goes to each device that is present and
// enabled, so one write can land in several. The slots start null, hence the test before each
// call.
c64io_device_calls c64io_devices;

namespace {

uint8_t floating_byte() { return static_cast<uint8_t>(std::rand() & 0xFF); }

}  // namespace

uint8_t c64io1_read(uint32_t addr) {
  if (c64io_devices.cart_io1_read) {
    int v = c64io_devices.cart_io1_read(addr);
    // The int result leaves -1 free for no answer, so a real $FF still counts.
    if (v >= 0) return static_cast<uint8_t>(v);
  }
  return floating_byte();
}

void c64io1_store(uint32_t addr, uint8_t value) {
  if (c64io_devices.cart_io1_store) c64io_devices.cart_io1_store(addr, value);
}

uint8_t c64io2_read(uint32_t addr) {
  // Comes before the devices: with the block enabled, a read of $DFA4 does not reach REU register
  // 4.
  if (c64mem_emu_id_enabled && addr > 0xDF9F) return c64io_emuid_read(addr);
  if (c64mem_reu_enabled && c64io_devices.reu_read) return c64io_devices.reu_read(addr & 0x0F);
  if (c64mem_ieee488_enabled && c64io_devices.tpi_read) return c64io_devices.tpi_read(addr & 7);
  if (c64io_devices.cart_io2_read) {
    int v = c64io_devices.cart_io2_read(addr);
    if (v >= 0) return static_cast<uint8_t>(v);
  }
  return floating_byte();
}

void c64io2_store(uint32_t addr, uint8_t value) {
  if (c64mem_reu_enabled && c64io_devices.reu_store) c64io_devices.reu_store(addr & 0x0F, value);
  if (c64mem_ieee488_enabled && c64io_devices.tpi_store) c64io_devices.tpi_store(addr & 7, value);
  if (c64io_devices.cart_io2_store) c64io_devices.cart_io2_store(addr, value);
}
