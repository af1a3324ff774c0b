// The rotating disk of a hardware-level 1541, 1571 or 2031: speed zones and
// their rotation tables, the head and its stepping, the GCR stream under the
// head in read and write mode (SYNC, byte-ready, write protection and disk
// changes), and the GCR tracks built from a D64 or D71 image and written back
// into it sector by sector. All state lives in the drive's drive_unit.
//
// rotation.cpp:       drive_disk_hooks, drive_build_rotation_tables, drive_restart_rotation,
//                     drive_spin_disk, drive_spin_disk_context, drive_spin_disk_if_turning,
//                     drive_detect_sync,
//                     drive_read_head_status, drive_apply_via2_pcr, drive_place_head,
//                     drive_step_head, drive_select_side, drive_unit_index
// drive_gcrtrack.cpp: drive_zone_track_size, drive_track_zone_1541, drive_track_zone_1571,
//                     drive_size_tracks, drive_size_tracks_default, drive_fetch_disk_id,
//                     drive_build_gcr_from_image, drive_scan_for_header, drive_find_data_block,
//                     drive_flush_track, drive_flush_sector, drive_extend_image_40
#pragma once
#include <cstdint>

#include "drive/drive.h"

// Rotation table modes: the drive clock at 1 MHz or at 2 MHz.
constexpr int DRIVE_ROT_1MHZ = 0;
constexpr int DRIVE_ROT_2MHZ = 1;

// drive_detect_sync and the disk-controller VIA's port B input bits.
constexpr int DRIVE_NO_SYNC = 0x80;          // bit 7 set: no SYNC under the head
constexpr int DRIVE_SYNC_FOUND = 0x00;
constexpr int DRIVE_WRITE_SENSE = 0x10;      // bit 4: write-protect sense (set = writable)

// drive_apply_via2_pcr: bit 5 read mode (clear = write), bit 1 byte-ready output.
constexpr uint8_t DRIVE_PCR_READ_MODE = 0x20;
constexpr uint8_t DRIVE_PCR_BYTE_READY = 0x02;

// The last half-track of a 1541, 1541-II or 2031, of a 1571 (side 1 ends at
// track 70), the first of every model, and where a 1571's second side begins.
constexpr int DRIVE_LAST_HALF_TRACK_1541 = 84;
constexpr int DRIVE_LAST_HALF_TRACK_1571 = 2 * DRIVE_GCR_TRACKS;
constexpr int DRIVE_FIRST_HALF_TRACK = 2;
constexpr int DRIVE_SIDE_HALF_TRACKS = 70;

// Tracks of the two zone tables and of the sector images written back.
constexpr int DRIVE_TRACKS_1541_TABLE = 42;
constexpr int DRIVE_TRACKS_1571_TABLE = 70;
constexpr int DRIVE_LAST_WRITTEN_TRACK_1541 = 40;
constexpr int DRIVE_LAST_WRITTEN_TRACK_1571 = 70;

// Which zone table drive_size_tracks uses.
enum class drive_zone_table { d1541, d1571 };

// What the rotation asks of the user interface and of the G64 code. An empty
// slot: the user says no, a G64 track cannot be saved (it stays dirty), a
// G64 image gives the drive no GCR disk.
struct drive_disk_calls {
  int (*ask_extend_image)(int drive);           // 1 yes, 0 no
  int (*save_g64_track)(int track, int drive);  // 0, or -1 (the track stays dirty)
  int (*read_g64_tracks)(int drive);            // 0, or -1 (the insertion fails)
};
extern drive_disk_calls drive_disk_hooks;

// Rotation tables of the four zones for DRIVE_ROT_1MHZ or DRIVE_ROT_2MHZ
// (any other mode counts as 1 MHz); the rotation table stays on its zone.
void drive_build_rotation_tables(int mode, int drive);
// The tables, then no fraction and no bits carried.
void drive_restart_rotation(int mode, int drive);
// The disk under the head up to the drive's clock.
void drive_spin_disk(drive_unit *unit);
// drivecpu_boards[d].spin_disk: drive_spin_disk of the context's drive.
void drive_spin_disk_context(drive_context *context);
// drive_spin_disk while the disk turns (motor on and byte-ready output
// enabled); a stopped disk stays where it is.
void drive_spin_disk_if_turning(drive_unit *unit);
// DRIVE_SYNC_FOUND (0) when a SYNC is under the head, else DRIVE_NO_SYNC.
int drive_detect_sync(const drive_unit *unit);
// Port B input bits of the disk-controller VIA: SYNC (bit 7) and write sense (bit 4).
int drive_read_head_status(drive_unit *unit);
// The disk-controller VIA's PCR: requested read/write mode and byte-ready output.
void drive_apply_via2_pcr(uint8_t value, drive_unit *unit);
// The head on half-track h (clamped for the model), at the start of its track.
void drive_place_head(int half_track, drive_unit *unit);
// The dirty track written back, then the head moved by steps half-tracks.
void drive_step_head(int steps, int drive);
// A 1571's side 0 or 1: the same track on the other side.
void drive_select_side(int side, int drive);
// The index of a record of drive_units (0 or 1).
int drive_unit_index(const drive_unit *unit);

// GCR bytes per revolution of a speed zone (0-3; others are bounded).
int drive_zone_track_size(int zone);
// The speed zone of a track in the 1541 table (1-42) and the 1571 table
// (1-70); tracks outside are bounded into the table.
int drive_track_zone_1541(int track);
int drive_track_zone_1571(int track);
// Track sizes and zone maps of tracks 1-42 (1541 table) or 1-70 (1571 table).
void drive_size_tracks(drive_unit *unit, drive_zone_table table);
// Every track sized: 1-42 from the 1541 table, 43-70 from the 1571 table.
void drive_size_tracks_default(drive_unit *unit);
// The disk ID from track 18 sector 0 of the bound image: the read's result
// (0), or below 0 (no image: -1).
int drive_fetch_disk_id(int drive);
// GCR tracks from the bound D64 or D71 image.
void drive_build_gcr_from_image(int drive);
// The position behind the first five GCR bytes of the header of track and
// sector in the track start .. start + length, or nullptr.
uint8_t *drive_scan_for_header(int track, int sector, int drive, uint8_t *start, int length);
// The first byte of the data block behind a header position in the track
// start .. start + length (the SYNC must come within 500 bytes), or nullptr.
uint8_t *drive_find_data_block(const uint8_t *header, uint8_t *start, int length);
// The track under the head written back into the image if it is dirty.
void drive_flush_track(int drive);
// The data block at data (in the track under the head) written to the
// image's track and sector; buffer receives the 260 decoded bytes.
void drive_flush_sector(uint8_t *buffer, const uint8_t *data, int drive, int track, int sector);
// The bound 1541 image extended to 40 tracks (tracks 36-40 zero).
void drive_extend_image_40(int drive);
