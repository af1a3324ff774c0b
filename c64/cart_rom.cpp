// Storage of the cartridge's ROM images and RAM.
#include "c64/cart_rom.h"

uint8_t cart_rom_low[CART_ROM_SIZE];
uint8_t cart_rom_high[CART_ROM_SIZE];
uint8_t cart_ram[CART_RAM_SIZE];
