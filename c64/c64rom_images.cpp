// The ROM images, their byte access by CPU address, and the power-up RAM pattern.
#include "c64/c64mem.h"
#include "c64/c64rom.h"

// Holds the three ROM images and reaches their bytes by CPU address, and fills RAM with its
// power-up pattern.
uint8_t c64_kernal_image[C64_KERNAL_SIZE];
uint8_t c64_basic_image[C64_BASIC_SIZE];
uint8_t c64_chargen_image[C64_CHARGEN_SIZE];

log_handle c64mem_log = LOG_NONE;
int c64mem_roms_loaded = 0;

// The masks turn an address into an image offset: $BFFF & $1FFF is $1FFF, the last BASIC byte, and
// $E000 gives Kernal offset 0.
uint8_t c64mem_rom_peek(uint32_t addr) {
  if (addr >= 0xD000 && addr <= 0xDFFF) return c64_chargen_image[addr & 0x0FFF];
  if (addr >= 0xA000 && addr <= 0xBFFF) return c64_basic_image[addr & 0x1FFF];
  if (addr >= 0xE000 && addr <= 0xFFFF) return c64_kernal_image[addr & 0x1FFF];
  return 0;
}

void c64mem_rom_poke(uint32_t addr, uint8_t value) {
  if (addr >= 0xD000 && addr <= 0xDFFF)
    c64_chargen_image[addr & 0x0FFF] = value;
  else if (addr >= 0xA000 && addr <= 0xBFFF)
    c64_basic_image[addr & 0x1FFF] = value;
  else if (addr >= 0xE000 && addr <= 0xFFFF)
    c64_kernal_image[addr & 0x1FFF] = value;
}

// The pattern restarts in each block: $003F gets $00, $0040 to $007F get $FF, and $0080 is $00
// again.
void c64mem_fill_power_on_ram() {
  for (uint32_t block = 0; block < 0x10000; block += 128)
    for (uint32_t i = 0; i < 128; i++) main_ram[block + i] = i < 64 ? 0x00 : 0xFF;
}
