// The SID's handlers in page-table form, and the monitor's view of the I/O area
// by page, as the I/O configurations map it.
#include "c64/c64io.h"
#include "c64/c64mem.h"
#include "c64/cia_c64.h"
#include "sound/sid/sid.h"

// Adapts the SID's 16-bit calls to the page-table signature and lets the monitor reach the I/O
// chips whichever configuration the CPU has selected. Reads and peeks share io_read, whose page
// tests run upward, so each one relies on the earlier ones having failed.
uint8_t c64mem_sid_read(uint32_t addr) { return sid_io_read(static_cast<uint16_t>(addr)); }

void c64mem_sid_store(uint32_t addr, uint8_t value) {
  sid_io_store(static_cast<uint16_t>(addr), value);
}

namespace {

// The quiet flag matters for the video registers and the two CIAs alone; the other pages answer
// both kinds of read the same way.
uint8_t io_read(uint32_t addr, bool quiet) {
  if (addr < 0xD000 || addr > 0xDFFF) return 255;
  const uint32_t page = addr >> 8;
  if (page < 0xD4)
    return quiet ? c64mem_video.register_peek(addr) : c64mem_video.register_read(addr);
  if (page < 0xD8) return c64mem_sid_read(addr);
  if (page < 0xDC) return c64mem_video.colour_ram_read(addr);
  if (page == 0xDC) return quiet ? cia1_register_peek(addr) : cia1_register_read(addr);
  if (page == 0xDD) return quiet ? cia2_register_peek(addr) : cia2_register_read(addr);
  if (page == 0xDE) return c64io1_read(addr);
  return c64io2_read(addr);
}

}  // namespace

uint8_t c64mem_io_area_read(uint32_t addr) { return io_read(addr, false); }

uint8_t c64mem_io_area_peek(uint32_t addr) { return io_read(addr, true); }

void c64mem_io_area_write(uint32_t addr, uint8_t value) {
  // Without this test a store to $E000 would reach the last branch and go to I/O-2.
  if (addr < 0xD000 || addr > 0xDFFF) return;
  const uint32_t page = addr >> 8;
  if (page < 0xD4)
    c64mem_video.register_store(addr, value);
  else if (page < 0xD8)
    c64mem_sid_store(addr, value);
  else if (page < 0xDC)
    c64mem_video.colour_ram_store(addr, value);
  else if (page == 0xDC)
    cia1_register_store(addr, value);
  else if (page == 0xDD)
    cia2_register_store(addr, value);
  else if (page == 0xDE)
    c64io1_store(addr, value);
  else
    c64io2_store(addr, value);
}
