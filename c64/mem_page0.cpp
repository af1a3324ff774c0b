// The writer of page 0: $00 is the port's direction register and $01 its data
// register; RAM at $00 and $01 always holds what the CPU reads back there.
#include "c64/c64mem.h"

void c64mem_store_page0(uint32_t addr, uint8_t value) {
  addr &= 0xFF;
  if (addr == 0) {
    if (c64mem_port.direction == value) return;
    c64mem_port.direction = value;
  } else if (addr == 1) {
    if (c64mem_port.data == value) return;
    c64mem_port.data = value;
  } else {
    main_ram[addr] = value;
    return;
  }
  c64mem_recompute_port();
}
