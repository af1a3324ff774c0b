// Shared set-up of the memory-map tests.
#include "mem_test_support.h"

#include <cstring>

#include "c64/c64io.h"
#include "c64/c64mem.h"
#include "c64/maincpu.h"
#include "c64/c64rom.h"
#include "c64/cart_rom.h"
#include "media/kernal_traps.h"

// Returns the globals of the memory unit, the device and monitor hooks and the trap flag to a
// fixed state, then rebuilds the tables from it. The tests call it before and after each case,
// since these globals outlive a test.
void mem_test_reset() {
  c64mem_video = c64mem_video_defaults;
  c64io_devices = c64io_device_calls{};
  c64mem_reu_enabled = c64mem_ieee488_enabled = c64mem_emu_id_enabled = 0;
  c64mem_tape_sense = 0;
  c64mem_cart_ram_on = 0;
  c64mem_roml_bank = c64mem_romh_bank = 0;
  kernal_traps_no_traps = 0;
  maincpu_monitor = maincpu_monitor_calls{};
  c64mem_video_bank = 0;
  c64mem_build_tables();
  c64mem_set_vic_bank(0);
}

void mem_test_fill_images() {
  std::memset(main_ram, MEMTEST_RAM, sizeof main_ram);
  std::memset(c64_basic_image, MEMTEST_BASIC, sizeof c64_basic_image);
  std::memset(c64_chargen_image, MEMTEST_CHARGEN, sizeof c64_chargen_image);
  std::memset(c64_kernal_image, MEMTEST_KERNAL, sizeof c64_kernal_image);
  std::memset(cart_rom_low, MEMTEST_ROML, sizeof cart_rom_low);
  std::memset(cart_rom_high, MEMTEST_ROMH, sizeof cart_rom_high);
  // Cartridge RAM has no marker value of its own and is simply cleared.
  std::memset(cart_ram, 0, sizeof cart_ram);
}

void mem_test_open_log() {
  // An open log is kept, so every fixture may call this.
  if (c64mem_log == LOG_NONE) c64mem_log = log_source_open("C64MEM");
}
