// The cartridge's memories seen through the ROML and ROMH windows of the memory
// map. The cartridge code fills them when an image is attached; the memory map
// reads them at the banks it holds (c64mem_roml_bank, c64mem_romh_bank).
//
// cart_rom.cpp: cart_rom_low, cart_rom_high, cart_ram
#pragma once
#include <cstdint>

constexpr int CART_BANK_SIZE = 0x2000;
constexpr int CART_BANKS = 16;
constexpr int CART_ROM_SIZE = CART_BANK_SIZE * CART_BANKS;  // 131072
constexpr int CART_RAM_SIZE = 0x2000;

extern uint8_t cart_rom_low[CART_ROM_SIZE];   // 16 banks of 8 KB at $8000-$9FFF
extern uint8_t cart_rom_high[CART_ROM_SIZE];  // 16 banks of 8 KB at $A000 or $E000
extern uint8_t cart_ram[CART_RAM_SIZE];       // replaces ROML while c64mem_cart_ram_on
