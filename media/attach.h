// Attaching disk images to the units 8 to 11.
//
// attach_settings.cpp: unit_attach_register_resources, unit_attach_fs_device
// attach_disk.cpp:     unit_attach_disk
#pragma once

// FileSystemDevice8 .. FileSystemDevice11 (integers, default 1).
int unit_attach_register_resources();
// The FileSystemDevice setting of unit 8 to 11; -1 for another unit.
int unit_attach_fs_device(int unit);
// Attaches a disk image to the unit's virtual drive; 0, or -1 (logged).
int unit_attach_disk(int unit, const char *file_name);
