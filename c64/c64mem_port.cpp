// The 6510 port and the expansion-port lines: every change recomputes the
// configuration and selects other rows of the prebuilt tables.
#include "c64/c64io.h"
#include "c64/c64mem.h"
#include "c64/maincpu.h"
#include "media/datasette.h"

namespace {

// Turns the port registers and cartridge lines into a configuration number and points the current
// table rows at it. Code that changes any of those inputs has to call c64mem_recompute_port
// afterwards, which also refreshes the read-back bytes in main_ram, the motor line and the fetch
// window. This flag swaps in the tables that report each access; their handlers look up the real
// row themselves.
bool watch_tables_in_force = false;

void select_rows() {
  if (watch_tables_in_force) {
    c64mem_cur_read = c64mem_watch_read;
    c64mem_cur_write = c64mem_watch_write;
  } else {
    c64mem_cur_read = c64mem_read_handlers[c64mem_config_index];
    c64mem_cur_write = c64mem_write_handlers[c64mem_video_bank][c64mem_config_index];
  }
}

}  // namespace

void c64mem_recompute_port() {
  const uint8_t d = c64mem_port.direction;
  const uint8_t p = c64mem_port.data;
  // Lines set as inputs count as 1. With direction $2F and no cartridge, data $37 gives
  // configuration 7 and data $36 gives 6, which takes BASIC out.
  c64mem_config_index =
      ((p | static_cast<uint8_t>(~d)) & 7) | (c64mem_exrom ? 8 : 0) | (c64mem_game ? 16 : 0);
  // Output bits take the new data; input bits keep what they last drove.
  c64mem_port.latch = static_cast<uint8_t>((c64mem_port.latch & ~d) | (p & d));

  // Inputs read 1 on bits 0-2 and 4, the last driven value on bits 3, 5, 6, 7;
  // bit 5 reads 0 as an input, bit 4 reads 0 while the tape button is down.
  uint8_t read_back = static_cast<uint8_t>((p | ~d) & (c64mem_port.latch | 0x17));
  if (!(d & 0x20)) read_back &= static_cast<uint8_t>(~0x20);
  if (c64mem_tape_sense && !(d & 0x10)) read_back &= static_cast<uint8_t>(~0x10);
  main_ram[1] = read_back;

  // The motor runs while its line is low.
  const int motor = d & p & 0x20;
  // The stored line starts at $FF, which equals neither 0 nor $20, so the first call always
  // reports.
  if (motor != c64mem_motor_line) {
    c64mem_motor_line = motor;
    datasette_motor_changed(motor == 0 ? 1 : 0);
  }
  main_ram[0] = d;

  // Asked anew each time, so a choice made through c64mem_set_watch_mode holds only until the next
  // recompute.
  watch_tables_in_force =
      maincpu_monitor.has_watchpoints && maincpu_monitor.has_watchpoints(C64MEM_MONITOR_SPACE) != 0;
  select_rows();
  c64mem_cur_base = c64mem_read_bases[c64mem_config_index];
  c64mem_cur_limit = c64mem_read_limits[c64mem_config_index];
  c64mem_update_fetch_window();
}

void c64mem_set_tape_switch(int pressed) {
  c64mem_tape_sense = pressed;
  c64mem_recompute_port();
}

void c64mem_apply_cart_lines(int mode) {
  c64mem_game = mode & 1;
  // Bit 1 is inverted: mode 0 asserts EXROM alone (8 KB), mode 1 both lines (16 KB), mode 3 GAME
  // alone (Ultimax).
  c64mem_exrom = (mode & 2) ? 0 : 1;
  c64mem_roml_bank = c64mem_romh_bank = (mode >> 3) & 3;
  c64mem_cart_ram_on = (mode >> 5) & 1;
  c64mem_recompute_port();
  if ((mode & 0x40) && c64io_devices.cart_release_freeze_nmi)
    c64io_devices.cart_release_freeze_nmi();
  c64mem_ultimax = (!c64mem_exrom && c64mem_game) ? 1 : 0;
}

void c64mem_set_vic_bank(int bank) {
  c64mem_video_bank = bank & 3;
  // Only the store rows depend on the bank. The watching writer reads c64mem_video_bank itself, so
  // its table can stay.
  if (!watch_tables_in_force)
    c64mem_cur_write = c64mem_write_handlers[c64mem_video_bank][c64mem_config_index];
  if (c64mem_video.select_bank) c64mem_video.select_bank(c64mem_video_bank);
}

void c64mem_set_watch_mode(int on) {
  watch_tables_in_force = on != 0;
  select_rows();
}

int c64mem_kernal_trap_allowed(uint32_t addr) {
  return addr >= 0xE000 && (c64mem_config_index & 2) ? 1 : 0;
}

uint8_t c64mem_cpu_read(uint32_t addr) {
  addr &= 0xFFFF;
  return c64mem_cur_read[addr >> 8](addr);
}

void c64mem_cpu_write(uint32_t addr, uint8_t value) {
  addr &= 0xFFFF;
  c64mem_cur_write[addr >> 8](addr, value);
}
