// Shared set-up of the expansion-port tests.
#include "expansion_test_support.h"

#include "c64/c64mem.h"
#include "c64/expansion.h"
#include "c64/maincpu.h"
#include "c64/mem.h"
#include "mem_test_support.h"

// Prepares the expansion-port tests and builds cartridge images in memory. The reset takes out the
// cartridge, resets and fills memory, wires in the expansion devices, and then gives a freshly
// set-up interrupt record its clock. The CRT builders write their numbers high byte first and
// append one packet per chip to a 64-byte header.
void expansion_test_reset() {
  cart_remove();
  mem_test_reset();
  mem_test_fill_images();
  expansion_setup();
  interrupt_lines_setup(&maincpu_int_lines, MAINCPU_NUM_SOURCES, &maincpu_last_opcode);
  interrupt_lines_set_clock(&maincpu_int_lines, &maincpu_clock);
}

void expansion_all_ram() {
  c64mem_store_page0(1, 0x30);
  c64mem_store_page0(0, 0x07);
}

namespace {

void put16(std::string &s, int v) {
  s += static_cast<char>((v >> 8) & 0xFF);
  s += static_cast<char>(v & 0xFF);
}

void put32(std::string &s, uint32_t v) {
  put16(s, static_cast<int>(v >> 16));
  put16(s, static_cast<int>(v & 0xFFFF));
}

}  // namespace

std::string crt_chip_packet(const crt_chip &c) {
  const int data = c.data < 0 ? c.size : c.data;
  std::string s = "CHIP";
  // The length counts the 16-byte packet header plus the declared ROM size, even when c.data makes
  // fewer bytes follow: size 0x2000 gives 0x2010, stored as 00 00 20 10.
  put32(s, static_cast<uint32_t>(16 + c.size));
  put16(s, 0);
  put16(s, c.bank);
  put16(s, c.load);
  put16(s, c.size);
  s.append(static_cast<size_t>(data), static_cast<char>(c.fill));
  return s;
}

std::string crt_file(int hardware_type, const std::vector<crt_chip> &chips) {
  std::string s = "C64 CARTRIDGE   ";
  put32(s, 0x40);
  put16(s, 0x0100);
  put16(s, hardware_type);
  s += '\0';
  s += '\0';
  s.append(6, '\0');
  std::string name = "TEST CARTRIDGE";
  name.resize(32, '\0');
  s += name;
  for (const crt_chip &c : chips) s += crt_chip_packet(c);
  return s;
}
