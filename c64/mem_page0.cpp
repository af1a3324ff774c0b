// The writer of page 0. Until the processor port is decoded by the memory map,
// every zero-page address is plain RAM.
#include "c64/mem.h"

void c64mem_store_page0(uint32_t addr, uint8_t value) { main_ram[addr & 0xFF] = value; }
