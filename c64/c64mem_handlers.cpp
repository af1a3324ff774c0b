// The readers and writers of the RAM, ROM and cartridge pages, and the
// watching handlers the monitor's watchpoints put in force.
#include "c64/c64io.h"
#include "c64/c64mem.h"
#include "c64/c64rom.h"
#include "c64/cart_rom.h"
#include "c64/maincpu.h"

// $00 and $01 hold what the CPU reads back from the port.
uint8_t c64mem_read_zero_page(uint32_t addr) { return main_ram[addr & 0xFF]; }

uint8_t c64mem_read_ram(uint32_t addr) { return main_ram[addr]; }

uint8_t c64mem_read_basic(uint32_t addr) { return c64_basic_image[addr & 0x1FFF]; }

uint8_t c64mem_read_chargen(uint32_t addr) { return c64_chargen_image[addr & 0x0FFF]; }

uint8_t c64mem_read_kernal(uint32_t addr) { return c64_kernal_image[addr & 0x1FFF]; }

// The bank numbers are kept inside the 16 banks of the images.
uint8_t c64mem_read_roml(uint32_t addr) {
  if (c64mem_cart_ram_on) return cart_ram[addr & 0x1FFF];
  return cart_rom_low[(c64mem_roml_bank & (CART_BANKS - 1)) * CART_BANK_SIZE + (addr & 0x1FFF)];
}

uint8_t c64mem_read_romh(uint32_t addr) {
  return cart_rom_high[(c64mem_romh_bank & (CART_BANKS - 1)) * CART_BANK_SIZE + (addr & 0x1FFF)];
}

void c64mem_store_ram(uint32_t addr, uint8_t value) { main_ram[addr] = value; }

void c64mem_store_ram_top(uint32_t addr, uint8_t value) {
  main_ram[addr] = value;
  if (addr == 0xFF00 && c64mem_reu_enabled && c64io_devices.reu_trigger_on_ff00)
    c64io_devices.reu_trigger_on_ff00();
}

void c64mem_store_roml(uint32_t addr, uint8_t value) {
  if (c64mem_cart_ram_on) cart_ram[addr & 0x1FFF] = value;
}

uint8_t c64mem_read_watched(uint32_t addr) {
  if (maincpu_monitor.queue_load_hit) maincpu_monitor.queue_load_hit(addr, C64MEM_MONITOR_SPACE);
  return c64mem_read_handlers[c64mem_config_index][addr >> 8](addr);
}

void c64mem_store_watched(uint32_t addr, uint8_t value) {
  if (maincpu_monitor.queue_store_hit) maincpu_monitor.queue_store_hit(addr, C64MEM_MONITOR_SPACE);
  c64mem_write_handlers[c64mem_video_bank][c64mem_config_index][addr >> 8](addr, value);
}
