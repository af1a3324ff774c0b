// Disk image files: recognising D64, D71, D81, G64 and K4M images (a sector
// image behind a 64-byte header), their geometry, and reading and writing
// single 256-byte sectors and the per-block error bytes. Everything works on a
// descriptor (it may belong to an unpacked temporary copy) with positioned
// reads and writes; all messages go to the log "VDrive".
//
// diskimage_log.cpp:      vdrive_log
// diskimage_identify.cpp: disk_image_identify, disk_image_check_d64, disk_image_check_d71,
//                         disk_image_check_d81, disk_image_check_g64
// diskimage_geometry.cpp: disk_image_drive_type, disk_image_sectors_per_track,
//                         disk_image_blocks, disk_image_ts_to_block
// diskimage_sector.cpp:   disk_image_read_at, disk_image_write_at, disk_image_read_sector,
//                         disk_image_write_sector, disk_image_error_info_io, disk_image_gcr
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "core/log.h"

// Drive types of disk images, used as plain numbers throughout.
constexpr int DISK_DRIVE_1541 = 1541;
constexpr int DISK_DRIVE_1571 = 1571;
constexpr int DISK_DRIVE_1581 = 1581;
constexpr int DISK_DRIVE_8050 = 8050;
constexpr int DISK_DRIVE_8250 = 8250;

// Image type codes (byte 6 of the K4M header). Every code that
// disk_image_drive_type knows: 0-4, 16, 17, 24 (1541), 5, 6 (1571), 8 (1581),
// 32 (8050), 33, 34, 48, 49 (8250). These are the ones a plain image gets.
constexpr int DISK_TYPE_CODE_1541 = 1;
constexpr int DISK_TYPE_CODE_1571 = 5;
constexpr int DISK_TYPE_CODE_1581 = 8;

constexpr int DISK_SECTOR_SIZE = 256;
constexpr int DISK_HEADER_SIZE = 64;       // the K4M header; G64 files count as having one
constexpr int DISK_NAME_LENGTH = 31;
constexpr int DISK_MAX_BLOCKS = 4166;      // an 8250 image, the largest
constexpr int DISK_ERROR_BYTE_NONE = 1;    // an error byte saying "no error"

// The K4M header.
constexpr uint8_t K4M_MAGIC[4] = {0x43, 0x15, 0x41, 0x64};
constexpr int K4M_VERSION_MAJOR = 4;
constexpr int K4M_VERSION_MINOR = 5;
constexpr int K4M_TYPE_CODE = 6;
constexpr int K4M_TRACKS = 7;              // 0 means 35
constexpr int K4M_SECOND_SIDE = 8;
constexpr int K4M_ERROR_INFO = 9;
constexpr int K4M_DISK_NAME = 32;
constexpr int K4M_DEFAULT_TRACKS = 35;

// The G64 header: signature, version 0, half-track entries (70-84) and the
// track field size; the track table follows (the rest: drive/g64.h).
constexpr char G64_MAGIC[] = "GCR-1541";
constexpr int G64_MAGIC_LENGTH = 8;
constexpr int G64_VERSION = 8;
constexpr int G64_HALF_TRACKS = 9;
constexpr int G64_TRACK_SIZE = 10;         // 2 bytes, little-endian
constexpr int G64_TRACK_TABLE = 12;        // a 32-bit offset per half-track, then as many speed entries
constexpr int G64_MIN_HALF_TRACKS = 70;
constexpr int G64_MAX_HALF_TRACKS = 84;
constexpr int G64_TRACK_FIELD_SIZE = 7928;

// Flags of disk_image_error_info_io.
constexpr int DISK_ERROR_INFO_CLEAR = 0x01;  // refill the buffer with 1
constexpr int DISK_ERROR_INFO_READ = 0x02;   // read the error bytes from the image
constexpr int DISK_ERROR_INFO_WRITE = 0x04;  // write them to the image

// The description of an image, filled by disk_image_identify.
struct disk_image_file {
  int version_major;
  int version_minor;
  int type_code;
  int format_letter;  // 'D' for a 1581 type, else 'A'
  int sides;          // 1 or 2
  int tracks;         // 35 when the header says 0
  int error_info;     // one error byte per block follows the sector data
  int is_d64;         // is_d64, is_d71, is_d81: a plain sector image, recognised by its size
  int is_d71;
  int is_d81;
  int is_gcr;         // a G64 image
  char disk_name[DISK_NAME_LENGTH + 1];
};

// The log "VDrive", opened at the first call; shared by the virtual drive.
log_handle vdrive_log();

// Recognises the image behind fd: 0, -7 when the first 64 bytes cannot be
// read, -9 when it is not recognised.
int disk_image_identify(int fd, disk_image_file *out);
// The checks of a plain image by its block count, read from the file. On
// success 0 and the 64-byte header built in header; else -1.
int disk_image_check_d64(int fd, uint8_t *header);
int disk_image_check_d71(int fd, uint8_t *header);
int disk_image_check_d81(int fd, uint8_t *header);
// The G64 header check on the first 64 bytes; 0 fills out, -1 not recognised.
int disk_image_check_g64(const uint8_t *header, disk_image_file *out);

// The drive type of an image type code, or -1.
int disk_image_drive_type(int type_code);
// Sectors on a track of that drive type, or -1 outside its tracks.
int disk_image_sectors_per_track(int drive_type, int track);
// Blocks of an image of that drive type and track count, or -1.
int disk_image_blocks(int drive_type, int tracks);
// The block number of a track and sector, or -1 outside the geometry.
int disk_image_ts_to_block(int drive_type, int track, int sector);

// One positioned read or write (repeated only when interrupted): the bytes
// transferred, or -1 with errno.
ssize_t disk_image_read_at(int fd, void *buf, size_t count, off_t offset);
ssize_t disk_image_write_at(int fd, const void *buf, size_t count, off_t offset);
// A 256-byte sector: 0, -1 without an image (fd < 0) or outside the geometry,
// -2 when it cannot be transferred. plain_image: no 64-byte header. A G64
// image (is_gcr) goes through the GCR data of the drive of unit 8 or 9 and is
// refused on other units.
int disk_image_read_sector(int fd, int drive_type, uint8_t *buffer, int track, int sector,
                           int plain_image, int is_gcr, int unit);
int disk_image_write_sector(int fd, int drive_type, const uint8_t *buffer, int track, int sector,
                            int plain_image, int is_gcr, int unit);
// Loads or stores the image's error bytes (flags DISK_ERROR_INFO_*). *error_bytes
// is the caller's buffer, created (4166 bytes of 1, released with std::free)
// when it is nullptr. 0, or -2 when the bytes cannot be read or written.
int disk_image_error_info_io(uint8_t **error_bytes, int fd, int drive_type, int tracks,
                             int plain_image, int flags);

// The hardware-level drives' GCR data, through which a G64 image on unit 8
// or 9 (drive 0 or 1) is read and written a sector at a time: 0, or -1 when
// the sector is not there. The drives install these; while a slot is empty
// every such access fails.
struct disk_image_gcr_calls {
  int (*sector_from_gcr)(int track, int sector, uint8_t *buffer, int drive);      // drive_sector_from_gcr
  int (*sector_to_gcr)(int track, int sector, const uint8_t *buffer, int drive);  // drive_sector_to_gcr
};
extern disk_image_gcr_calls disk_image_gcr;
