// Attaching disk images to the units 8 to 11.
//
// attach_settings.cpp: unit_attach_register_resources, unit_attach_fs_device
// attach_disk.cpp:     unit_attach_disk, unit_attach_set_hooks, unit_attach_setup_all
#pragma once

struct disk_image;

// Called when a disk image is attached to or detached from a unit; the
// hardware-level drives of units 8 and 9 supply them.
typedef int (*unit_attach_hook)(disk_image *image, int unit);

// FileSystemDevice8 .. FileSystemDevice11 (integers, default 1).
int unit_attach_register_resources();
// The FileSystemDevice setting of unit 8 to 11; -1 for another unit.
int unit_attach_fs_device(int unit);
// Attaches a disk image to the unit's virtual drive; 0, or -1 (logged).
int unit_attach_disk(int unit, const char *file_name);
// Stores the attach and detach hooks of unit 8 to 11; 0, or -1 for another unit.
int unit_attach_set_hooks(int unit, unit_attach_hook attach, unit_attach_hook detach);
// Sets up the virtual drives of units 8 to 11 (not emulated yet: logged).
void unit_attach_setup_all();
