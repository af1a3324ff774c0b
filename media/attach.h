// Attaching disk images to the units 8 to 11: each unit's virtual drive in
// file-system mode or image mode, the hooks of the hardware-level drives.
//
// attach_settings.cpp: unit_attach_register_resources, unit_attach_fs_device
// attach_disk.cpp:     unit_attach_disk, unit_attach_refused, unit_detach_disk,
//                      unit_attach_set_hooks, unit_attach_setup_all, unit_attach_mode_changed,
//                      unit_attach_drive
// attach_snapshot.cpp: unit_attach_snapshot_write, unit_attach_snapshot_read
#pragma once

struct snap_file;
struct virtual_drive;

// Called with the unit's virtual drive when a disk image is attached to it
// (a negative result refuses the image) or detached; the hardware-level
// drives of units 8 and 9 supply them.
typedef int (*unit_attach_hook)(virtual_drive *drive);

// FileSystemDevice8 .. FileSystemDevice11 (integers, default 1).
int unit_attach_register_resources();
// The FileSystemDevice setting of unit 8 to 11; -1 for another unit.
int unit_attach_fs_device(int unit);
// Attaches a disk image to the unit's virtual drive, switching the unit to
// image mode; 0, or -1 (logged; the unit returns to the mode of its setting).
// An attached image is noted for the fliplist.
int unit_attach_disk(int unit, const char *file_name);
// The image named for the unit on the command line was refused: the unit
// stays in image mode without a disk, as a drive whose disk could not be
// read, so that LOAD and SAVE get DRIVE NOT READY rather than reaching the
// host folder. The unit returns to the mode of its setting once a disk is
// detached from it. 0, or -1.
int unit_attach_refused(int unit);
// Detaches the image of unit 8 to 11 (a negative unit: all four); the unit
// returns to the mode of its setting.
void unit_detach_disk(int unit);
// Stores the attach and detach hooks of unit 8 to 11; 0, or -1 for another unit.
int unit_attach_set_hooks(int unit, unit_attach_hook attach, unit_attach_hook detach);
// Sets up the virtual drives of units 8 to 11, each in the mode of its setting.
void unit_attach_setup_all();
// The unit's setting changed: a unit without an image is set up again in the
// new mode. Nothing before unit_attach_setup_all.
void unit_attach_mode_changed(int unit);
// The virtual drive of unit 8 to 11, or nullptr.
virtual_drive *unit_attach_drive(int unit);
// Writes a module "VDRIVEIMAGE<unit>" naming the image of each unit from the
// first unit to 11 that has one; 0, or -1 when a module cannot be written.
int unit_attach_snapshot_write(snap_file *file, int first_unit);
// Reads the modules "VDRIVEIMAGE<unit>" from the first unit to 11 and says in
// the log which image each unit used; nothing is restored or attached. 0.
int unit_attach_snapshot_read(snap_file *file, int first_unit);
