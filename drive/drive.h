// What the C64 side needs of the hardware-level drives of units 8 and 9.
// The drive CPUs and the drive core are not emulated yet: this is their least
// form, in which neither drive is ever enabled.
//
// drive_core.cpp: drive_init_units, drive_insert_image, drive_remove_image,
//                 drive_reset_both, drive_per_frame, drive_prevent_clk_overflow,
//                 drive_catch_up_all, drive_snapshot_save, drive_snapshot_load,
//                 drive_register_resources, drive_register_options, drive_is_enabled,
//                 drive_sector_from_gcr, drive_sector_to_gcr
#pragma once
#include <cstdint>

struct virtual_drive;
struct snap_file;

// Starts the drive core for these clock rates; 0 or -1.
int drive_init_units(uint32_t pal_cycles_per_second, uint32_t ntsc_cycles_per_second);
// The attach and detach hooks of units 8 and 9: they get the unit's virtual
// drive with the image just bound or about to be closed.
int drive_insert_image(virtual_drive *drive);
int drive_remove_image(virtual_drive *drive);
void drive_reset_both();
void drive_per_frame();
// The main clock was lowered by amount (0: nothing happened); drive 0 or 1.
void drive_prevent_clk_overflow(uint32_t amount, int drive);
// Runs every enabled drive CPU up to that main clock.
void drive_catch_up_all(uint32_t main_clock);
// The module "DRIVE" and those of the enabled drives; 0 or -1.
int drive_snapshot_save(snap_file *file, int save_disks, int save_roms);
int drive_snapshot_load(snap_file *file);
// 1 while hardware-level drive 0 (unit 8) or 1 (unit 9) runs its own processor.
int drive_is_enabled(int drive);
int drive_register_resources();
int drive_register_options();
// A 256-byte sector of drive 0 or 1 decoded from, or encoded into, that
// drive's GCR track data (a G64 image on its unit); 0 or -1.
int drive_sector_from_gcr(int track, int sector, uint8_t *buffer, int drive);
int drive_sector_to_gcr(int track, int sector, const uint8_t *buffer, int drive);
