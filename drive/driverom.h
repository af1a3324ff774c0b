// The drive DOS ROMs: the five shared images loaded along the system-file
// search path, their name settings, each drive's private copy and its patches
// (the idle trap of any ROM with the 1541's idle loop, the 1581 job trap).
//
// driverom.cpp: drive_rom_name_1541, drive_rom_name_1541ii, drive_rom_name_1571,
//               drive_rom_name_1581, drive_rom_name_2031, drive_load_dos_roms, drive_rom_loaded, drive_rom_image,
//               drive_reload_rom_1541, drive_reload_rom_1541ii, drive_reload_rom_1571,
//               drive_reload_rom_1581, drive_reload_rom_2031, apply_dos_name_1541,
//               apply_dos_name_1541ii, apply_dos_name_1571, apply_dos_name_1581,
//               apply_dos_name_2031, drive_install_rom, drive_patch_rom_traps,
//               apply_drive8_idle_method, apply_drive9_idle_method,
//               drive_select_1541_rom_suffix, drive_roms_forget
#pragma once
#include <cstdint>

constexpr int DRIVE_ROM_SIZE_16K = 0x4000;
constexpr int DRIVE_ROM_SIZE_32K = 0x8000;
constexpr uint32_t DRIVE_ROM_1541_SUM = 1976666;  // byte sum of the known 1541 image

// The idle patch: BRK at $EC9B, NOPs over the four bytes at $EAE4-$EAE9;
// made only where the ROM holds the 1541's idle loop (1541, 1541-II).
constexpr uint16_t DRIVE_IDLE_TRAP_ADDRESS = 0xEC9B;
// The 1581 job trap: JMP $AFCA at $AF6F, BRK at $C0BE.
constexpr uint16_t DRIVE_1581_JOB_JMP_ADDRESS = 0xAF6F;
constexpr uint16_t DRIVE_1581_JOB_TARGET = 0xAFCA;
constexpr uint16_t DRIVE_1581_JOB_TRAP_ADDRESS = 0xC0BE;

// The name settings' variables: DosName1541, DosName1541ii, DosName1571,
// DosName1581, DosName2031.
extern char *drive_rom_name_1541;
extern char *drive_rom_name_1541ii;
extern char *drive_rom_name_1571;
extern char *drive_rom_name_1581;
extern char *drive_rom_name_2031;

// Loads all five images; 0, or -1 when none loaded.
int drive_load_dos_roms();
// 1 when the shared image of the drive type has loaded (type 0: 1).
int drive_rom_loaded(int type);
// The shared image of the type, or nullptr for type 0 or an unknown one.
const uint8_t *drive_rom_image(int type);
int drive_reload_rom_1541();
int drive_reload_rom_1541ii();
int drive_reload_rom_1571();
int drive_reload_rom_1581();
int drive_reload_rom_2031();
int apply_dos_name_1541(const char *name);
int apply_dos_name_1541ii(const char *name);
int apply_dos_name_1571(const char *name);
int apply_dos_name_1581(const char *name);
int apply_dos_name_2031(const char *name);
// The drive's type's image into its rom (once the core is ready).
void drive_install_rom(int drive);
void drive_patch_rom_traps(int drive);
int apply_drive8_idle_method(int method);
int apply_drive9_idle_method(int method);
int drive_select_1541_rom_suffix(const char *suffix);
// Tests: every loaded flag and the load-started flag back to 0.
void drive_roms_forget();
