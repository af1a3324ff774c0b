// G64 images: a 1541 disk stored as GCR tracks. Every full track of the
// image bound to a drive is loaded into the drive's GCR data, track sizes
// and speed maps; a changed track is written back into the file (appended
// when the file holds none yet or its place is too small); and the disk-image layer's sectors of a
// bound G64 image are searched in, and written into, the drive's GCR data.
//
// File layout (little-endian): the 12-byte header (media/diskimage.h), then
// one 32-bit file offset per half-track (0 = no track; track t is entry
// 2 x (t - 1)), then as many 32-bit speed entries (0-3 the zone of the whole
// track, 4 or more the file offset of its speed map). A track is a 2-byte
// length of 5000-7928 and a 7928-byte field of which that many bytes count;
// a speed map holds four 2-bit zones per byte, the first in bits 0-1.
//
// g64.cpp: drive_read_g64_tracks, drive_save_g64_track, drive_g64_install_hooks,
//          and drive_sector_from_gcr, drive_sector_to_gcr (declared in drive/drive.h)
#pragma once

constexpr int DRIVE_G64_TRACKS = 42;               // tracks 1-42 occupy slots 0-41
constexpr int DRIVE_G64_EMPTY_TRACK_SIZE = 6250;   // a track the file does not hold
constexpr int DRIVE_G64_MIN_TRACK_LENGTH = 5000;
constexpr int DRIVE_G64_MAX_SPEED_ZONE = 3;        // speed entries above are map offsets

// Loads tracks 1-42 of the G64 image bound to the drive (tracks the file
// does not hold: 0xFF bytes, zone 0, size 6250); 0, or -1 when the image is
// unreadable or holds a track length outside 5000-7928 (the image is refused).
int drive_read_g64_tracks(int drive);
// Writes track 1-42 of the drive back into its bound G64 image: 0, or -1
// when it could not be written or the image's track table has no entry for
// it (the caller keeps the track dirty). Only what fits before the next track
// or speed map (or the end of the file) is written in place; a track that
// does not fit there, or that the file does not hold, is appended at the end
// and its offset changed. Another track is never overwritten. Speed
// information stays as the file has it.
int drive_save_g64_track(int track, int drive);
// Gives the rotation code (drive_disk_hooks) the reader and the writer above,
// and the disk-image layer (disk_image_gcr) the sector access of drive/drive.h.
void drive_g64_install_hooks();
