// The C64 memory map: the 6510's on-chip port at $00/$01, the expansion-port
// lines, the 32 banking configurations built into the page tables of mem.h,
// the handlers of the RAM and ROM pages, and the video chip's hooks.
//
// c64mem_state.cpp:    the port, line and bank variables, c64mem_video
// c64mem_handlers.cpp: c64mem_read_zero_page, c64mem_read_ram, c64mem_read_basic,
//                      c64mem_read_chargen, c64mem_read_kernal, c64mem_read_roml,
//                      c64mem_read_romh, c64mem_store_ram, c64mem_store_ram_top,
//                      c64mem_store_roml, c64mem_read_watched, c64mem_store_watched
// c64mem_port.cpp:     c64mem_recompute_port, c64mem_set_tape_switch,
//                      c64mem_apply_cart_lines, c64mem_set_vic_bank, c64mem_set_watch_mode,
//                      c64mem_kernal_trap_allowed, c64mem_cpu_read, c64mem_cpu_write
// c64mem_build.cpp:    c64mem_build_tables
// mem_page0.cpp:       c64mem_store_page0 (declared in mem.h)
// c64mem_io_area.cpp:  c64mem_sid_read, c64mem_sid_store, c64mem_io_area_read,
//                      c64mem_io_area_peek, c64mem_io_area_write
#pragma once
#include <cstdint>

#include "c64/mem.h"

// The memory space number of the computer in the monitor.
constexpr int C64MEM_MONITOR_SPACE = 1;

// The 6510 port.
struct cpu_io_port {
  uint8_t direction;  // $00 as written
  uint8_t data;       // $01 as written
  uint8_t latch;      // per line: the value it carried when it was last an output
};
extern cpu_io_port c64mem_port;
extern int c64mem_tape_sense;  // datasette button pressed (set from outside)
extern int c64mem_motor_line;  // last motor output seen (D AND P AND $20); $FF at start

// Expansion-port lines: 1 while the cartridge asserts (pulls low) the line.
extern int c64mem_exrom;
extern int c64mem_game;
extern int c64mem_ultimax;       // GAME asserted, EXROM not
extern int c64mem_roml_bank;     // 8 KB bank of cart_rom_low at $8000
extern int c64mem_romh_bank;     // 8 KB bank of cart_rom_high at $A000 or $E000
extern int c64mem_cart_ram_on;   // the cartridge RAM replaces ROML
extern int c64mem_config_index;  // 0..31: LORAM, HIRAM, CHAREN, EXROM * 8, GAME * 16
extern int c64mem_video_bank;    // 0..3, selected by CIA2

// The video chip's handlers. The memory map installs the readers and writers
// into the page tables themselves when it builds them (at every reset), so
// the machine points these at the VIC-II before the first reset. The defaults
// stand in until then: registers read $FF and ignore stores, colour RAM keeps
// low nibbles in a buffer of its own, video-bank RAM stores are plain RAM
// stores, and the bank selection does nothing.
struct c64mem_video_calls {
  byte_reader register_read;      // $D000-$D3FF: vicii_register_read
  byte_reader register_peek;      // the monitor's quiet read: vicii_register_peek
  byte_writer register_store;     // vicii_register_store
  byte_reader colour_ram_read;    // $D800-$DBFF: vicii_colour_ram_read
  byte_writer colour_ram_store;   // vicii_colour_ram_store
  byte_writer ram_store;          // the video bank's RAM pages: vicii_ram_store
  byte_writer ram_store_page39;   // bank offset $39: vicii_ram_store_page39
  byte_writer ram_store_page3f;   // bank offset $3F: vicii_ram_store_page3f
  void (*select_bank)(int bank);  // vicii_select_bank
};
extern c64mem_video_calls c64mem_video;
// The default handlers, so that a test can put them back.
extern const c64mem_video_calls c64mem_video_defaults;

uint8_t c64mem_read_zero_page(uint32_t addr);
uint8_t c64mem_read_ram(uint32_t addr);
uint8_t c64mem_read_basic(uint32_t addr);
uint8_t c64mem_read_chargen(uint32_t addr);
uint8_t c64mem_read_kernal(uint32_t addr);
uint8_t c64mem_read_roml(uint32_t addr);
uint8_t c64mem_read_romh(uint32_t addr);
void c64mem_store_ram(uint32_t addr, uint8_t value);
// RAM store; a store to exactly $FF00 while the REU is on triggers an armed transfer.
void c64mem_store_ram_top(uint32_t addr, uint8_t value);
// Cartridge RAM store in Ultimax configurations while the RAM is on, else nothing.
void c64mem_store_roml(uint32_t addr, uint8_t value);
// The watching handlers: report the access to the monitor, then do it through
// the rows of the current configuration and video bank.
uint8_t c64mem_read_watched(uint32_t addr);
void c64mem_store_watched(uint32_t addr, uint8_t value);

// Configuration, port read-back values, motor line, rows in force and the
// CPU's fetch window from the port registers and the expansion-port lines.
void c64mem_recompute_port();
void c64mem_set_tape_switch(int pressed);
// Mode byte: bit 0 GAME asserted, bit 1 EXROM released, bits 3-4 bank of both
// windows, bit 5 cartridge RAM on, bit 6 releases the freeze NMI.
void c64mem_apply_cart_lines(int mode);
void c64mem_set_vic_bank(int bank);
void c64mem_set_watch_mode(int on);
// 1 when a BRK at addr may be a Kernal trap: addr >= $E000 and HIRAM set.
int c64mem_kernal_trap_allowed(uint32_t addr);
// One access through the rows in force (the watch tables report it).
uint8_t c64mem_cpu_read(uint32_t addr);
void c64mem_cpu_write(uint32_t addr, uint8_t value);

// Fills every table and resets the port; the CPU loop calls it on every RESET.
void c64mem_build_tables();

// The SID's handlers with the page-table signature.
uint8_t c64mem_sid_read(uint32_t addr);
void c64mem_sid_store(uint32_t addr, uint8_t value);
// The monitor's access to $D000-$DFFF by page, as the I/O configurations map it.
// The read gives 255 and the write does nothing outside that range; the peek
// uses the chips' quiet readers where they have one.
uint8_t c64mem_io_area_read(uint32_t addr);
uint8_t c64mem_io_area_peek(uint32_t addr);
void c64mem_io_area_write(uint32_t addr, uint8_t value);
