// The contents behind the memory map: the Kernal, BASIC and character ROM
// images and their loading and checks, the power-up RAM pattern, the memory
// unit's settings and options, the monitor's access by bank, the BASIC program
// pointers and the snapshot modules "C64MEM" and "C64ROM".
//
// c64rom_images.cpp:   the images, c64mem_log, c64mem_roms_loaded, c64mem_rom_peek,
//                      c64mem_rom_poke, c64mem_fill_power_on_ram
// c64rom_load.cpp:     c64mem_load_roms, c64mem_load_kernal, c64mem_load_basic,
//                      c64mem_load_chargen, c64mem_check_kernal, c64mem_check_basic
// c64mem_settings.cpp: the setting variables, c64mem_register_resources,
//                      c64mem_register_options, c64mem_rom_set_names
// c64mem_monitor.cpp:  c64mem_monitor_bank_names, c64mem_monitor_bank_number,
//                      c64mem_monitor_read, c64mem_monitor_read_quiet, c64mem_monitor_store,
//                      c64mem_read_basic_bounds, c64mem_write_basic_bounds
// c64mem_snapshot.cpp: c64mem_snapshot_save, c64mem_snapshot_load
#pragma once
#include <cstdint>

#include "core/log.h"

struct snap_file;

constexpr int C64_KERNAL_SIZE = 8192;
constexpr int C64_BASIC_SIZE = 8192;
constexpr int C64_CHARGEN_SIZE = 4096;

extern uint8_t c64_kernal_image[C64_KERNAL_SIZE];    // $E000-$FFFF; revision byte at $FF80
extern uint8_t c64_basic_image[C64_BASIC_SIZE];      // $A000-$BFFF
extern uint8_t c64_chargen_image[C64_CHARGEN_SIZE];  // $D000-$DFFF, also the VIC-II's

extern log_handle c64mem_log;   // "C64MEM"; -1 until the first ROM load opens it
extern int c64mem_roms_loaded;  // set by c64mem_load_roms; the name setters reload only then

// Settings.
extern char *c64mem_kernal_name;    // KernalName
extern char *c64mem_basic_name;     // BasicName
extern char *c64mem_chargen_name;   // ChargenName
extern int c64mem_reu_enabled;      // REU
extern int c64mem_ieee488_enabled;  // IEEE488
extern int c64mem_emu_id_enabled;   // EmuID
extern char *c64mem_kernal_rev;     // KernalRev, nullptr when unset

int c64mem_register_resources();
int c64mem_register_options();
// The settings a ROM set file of the C64 holds, ended by nullptr.
extern const char *const c64mem_rom_set_names[];

// Fills RAM with the power-up pattern, then loads and checks the three ROMs.
// 0, or -1 after the error is logged on the memory log.
int c64mem_load_roms();
// The single steps of c64mem_load_roms, also run by the name setters.
int c64mem_load_kernal();
int c64mem_load_basic();
int c64mem_load_chargen();
// Logs the Kernal's revision, warns about an unknown image, and applies
// KernalRev to a known one. 0, or -1 when the patch failed.
int c64mem_check_kernal();
// Sums the BASIC image and warns when the sum is not the known one.
void c64mem_check_basic();

// The ROM images by CPU address, whatever the configuration: $A000-$BFFF BASIC,
// $D000-$DFFF characters, $E000-$FFFF Kernal; elsewhere 0 and ignored.
uint8_t c64mem_rom_peek(uint32_t addr);
void c64mem_rom_poke(uint32_t addr, uint8_t value);

// 64 bytes of $00 then 64 bytes of $FF in every 128-byte block of RAM.
void c64mem_fill_power_on_ram();

// The BASIC program's start ($2B) and end ($2D); either pointer may be null.
void c64mem_read_basic_bounds(uint16_t *start, uint16_t *end);
void c64mem_write_basic_bounds(uint16_t start, uint16_t end);

// The monitor's banks: 0 cpu, 1 ram, 2 rom, 3 io, 4 cart.
const char **c64mem_monitor_bank_names();
int c64mem_monitor_bank_number(const char *name);
uint8_t c64mem_monitor_read(int bank, uint32_t addr);
uint8_t c64mem_monitor_read_quiet(int bank, uint32_t addr);
void c64mem_monitor_store(int bank, uint32_t addr, uint8_t value);

int c64mem_snapshot_save(snap_file *file, int save_roms);
int c64mem_snapshot_load(snap_file *file);
