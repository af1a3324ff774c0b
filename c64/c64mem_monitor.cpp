// The monitor's access to the computer's memory by bank, and the BASIC
// program pointers of its load and save commands.
#include <cstring>

#include "c64/c64mem.h"
#include "c64/c64rom.h"
#include "c64/cart_rom.h"

namespace {

// Gives the monitor several views of the 64 KB address space. The CPU view goes through the
// handlers in force, while the others ignore the port setting. For reads, each of these hands the
// addresses it does not cover to a plainer view: I/O to cartridge, cartridge to ROM, ROM to RAM.
// Stores follow their own rules.
enum { BANK_CPU = 0, BANK_RAM = 1, BANK_ROM = 2, BANK_IO = 3, BANK_CART = 4 };

const char *bank_names[] = {"default", "cpu", "ram", "rom", "io", "cart", nullptr};

// Characters and Kernal where they are, RAM elsewhere.
uint8_t rom_view(uint32_t addr) {
  if (addr >= 0xD000 && addr <= 0xDFFF) return c64_chargen_image[addr & 0x0FFF];
  if (addr >= 0xE000) return c64_kernal_image[addr & 0x1FFF];
  return main_ram[addr];
}

// Shows bank 0 of each image, whatever c64mem_roml_bank and c64mem_romh_bank hold.
uint8_t cart_view(uint32_t addr) {
  if (addr >= 0x8000 && addr <= 0x9FFF) return cart_rom_low[addr & 0x1FFF];
  if (addr >= 0xA000 && addr <= 0xBFFF) return cart_rom_high[addr & 0x1FFF];
  return rom_view(addr);
}

uint16_t word_at(uint32_t addr) {
  return static_cast<uint16_t>(main_ram[addr] | (main_ram[addr + 1] << 8));
}

void put_word(uint32_t addr, uint16_t value) {
  main_ram[addr] = static_cast<uint8_t>(value & 0xFF);
  main_ram[addr + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

const char **c64mem_monitor_bank_names() { return bank_names; }

// The name "default" means plain RAM, not the CPU's view. An unknown or null name gives -1, which
// the read and store calls treat as RAM.
int c64mem_monitor_bank_number(const char *name) {
  static const struct {
    const char *name;
    int bank;
  } numbers[] = {{"default", BANK_RAM}, {"cpu", BANK_CPU}, {"ram", BANK_RAM},
                 {"rom", BANK_ROM},     {"io", BANK_IO},   {"cart", BANK_CART}};
  if (name == nullptr) return -1;
  for (const auto &n : numbers)
    if (std::strcmp(n.name, name) == 0) return n.bank;
  return -1;
}

uint8_t c64mem_monitor_read(int bank, uint32_t addr) {
  addr &= 0xFFFF;
  switch (bank) {
    case BANK_CPU:
      // Runs the live handler, so with the watch tables in force this access is reported like one
      // of the CPU's.
      return c64mem_cur_read[addr >> 8](addr);
    case BANK_ROM:
      if (addr >= 0xA000 && addr <= 0xBFFF) return c64_basic_image[addr & 0x1FFF];
      return rom_view(addr);
    case BANK_IO:
      if (addr >= 0xD000 && addr <= 0xDFFF) return c64mem_io_area_read(addr);
      return cart_view(addr);
    case BANK_CART:
      return cart_view(addr);
    default:
      return main_ram[addr];
  }
}

uint8_t c64mem_monitor_read_quiet(int bank, uint32_t addr) {
  addr &= 0xFFFF;
  if (bank == BANK_IO && addr >= 0xD000 && addr <= 0xDFFF) return c64mem_io_area_peek(addr);
  return c64mem_monitor_read(bank, addr);
}

void c64mem_monitor_store(int bank, uint32_t addr, uint8_t value) {
  addr &= 0xFFFF;
  switch (bank) {
    case BANK_CPU:
      c64mem_cur_write[addr >> 8](addr, value);
      return;
    case BANK_IO:
      if (addr >= 0xD000 && addr <= 0xDFFF) {
        c64mem_io_area_write(addr, value);
        return;
      }
      [[fallthrough]];
    case BANK_ROM:
      // Dropped, not put in the RAM beneath. For the I/O bank, $D000-$DFFF was dealt with above.
      if ((addr >= 0xA000 && addr <= 0xBFFF) || addr >= 0xD000) return;
      main_ram[addr] = value;
      return;
    default:
      main_ram[addr] = value;
      return;
  }
}

void c64mem_read_basic_bounds(uint16_t *start, uint16_t *end) {
  if (start) *start = word_at(0x2B);
  if (end) *end = word_at(0x2D);
}

// BASIC's variables start at $2D, its arrays at $2F, and the arrays end at $31, so pointing all
// three at end leaves the program without variables. Words are stored low byte first: a start of
// $0801 puts $01 in $2B and $08 in $2C.
void c64mem_write_basic_bounds(uint16_t start, uint16_t end) {
  put_word(0x2B, start);
  put_word(0xAC, start);
  put_word(0x2D, end);
  put_word(0x2F, end);
  put_word(0x31, end);
  put_word(0xAE, end);
}
