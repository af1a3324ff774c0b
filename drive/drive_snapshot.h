// The drive snapshot modules of one drive's disk and ROM: "GCRIMAGE0" and
// "GCRIMAGE1" (version 1.0: the GCR data, the speed maps and the 70 track
// sizes) and "DRIVEROM0" and "DRIVEROM1" (version 1.0: the drive's ROM copy,
// 16 KB from $C000 for a 1541, 1541-II or 2031, 32 KB from $8000 for a 1571
// or 1581). drive_snapshot_save and drive_snapshot_load: drive/drive.h.
//
// drive_snapshot.cpp: drive_snapshot_save_gcr, drive_snapshot_load_gcr,
//                     drive_snapshot_save_rom, drive_snapshot_load_rom, and
//                     drive_snapshot_save, drive_snapshot_load (declared in drive/drive.h)
#pragma once

struct snap_file;

// 0 or -1. Loading a module that is missing leaves the drive as it is and
// gives 0; a GCR image whose track sizes lie outside 1-7928 is refused (-1)
// and leaves the drive as it was.
int drive_snapshot_save_gcr(snap_file *file, int drive);
int drive_snapshot_load_gcr(snap_file *file, int drive);
// The ROM's size follows the drive's type; a type without a ROM gives -1
// (for a missing module: 0, so that a drive with no type never fails a load).
int drive_snapshot_save_rom(snap_file *file, int drive);
int drive_snapshot_load_rom(snap_file *file, int drive);
