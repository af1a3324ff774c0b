// The virtual drive of units 8 to 11: a CBM DOS of the 1541 family working
// directly on a disk image, at the level of the serial bus. Its record, image
// binding, status channel, BAM and directory, and the five bus operations.
//
// vdrive.cpp:          vdrive_init_record, vdrive_init, vdrive_attach_image, vdrive_bind_image,
//                      vdrive_detach_image, vdrive_image_name,
//                      vdrive_set_geometry, vdrive_set_error, vdrive_close_all,
//                      vdrive_error_info_io, vdrive_valid_block, vdrive_release,
//                      vdrive_block_first_seen
// vdrive_bam.cpp:      bam_sectors_per_track, bam_allocate_sector, bam_free_sector, bam_clear,
//                      bam_sector_is_free, vdrive_bam_read, vdrive_bam_write, vdrive_blocks_free,
//                      vdrive_alloc_first_block, vdrive_alloc_next_block, vdrive_free_chain
// vdrive_dir.cpp:      vdrive_dir_find_first, vdrive_dir_find_next, vdrive_dir_find_file,
//                      vdrive_dir_remove_entry
// vdrive_channels.cpp: vdrive_parse_name, vdrive_open, vdrive_read, vdrive_write, vdrive_close,
//                      vdrive_flush, vdrive_build_listing, vdrive_write_block
// vdrive_command.cpp:  vdrive_exec_dos_command, vdrive_copy_command, vdrive_rename_command,
//                      vdrive_initialize, vdrive_memory_command
// vdrive_command_block.cpp: vdrive_block_command
// vdrive_command_disk.cpp:  vdrive_validate, vdrive_new_disk
#pragma once
#include <cstddef>
#include <cstdint>

#include "media/diskimage.h"
#include "media/dos_errors.h"

struct virtual_drive;

// Called after an image is bound (a negative result refuses it) and before
// it is closed (the result is not used).
typedef int (*vdrive_hook)(virtual_drive *drive);

// mode_flags.
constexpr int VDRIVE_MODE_IMAGE = 0x200;       // the unit serves disk images
constexpr int VDRIVE_MODE_FS = 0x100;          // the unit is a file-system device
constexpr int VDRIVE_MODE_TYPE_1541 = 0x001;   // the drive type the set-up asks for
constexpr int VDRIVE_MODE_IMAGE_1541 = VDRIVE_MODE_IMAGE | VDRIVE_MODE_TYPE_1541;
constexpr int VDRIVE_MODE_FS_1541 = VDRIVE_MODE_FS | VDRIVE_MODE_TYPE_1541;

constexpr int VDRIVE_CHANNELS = 16;
constexpr int VDRIVE_COMMAND_CHANNEL = 15;
constexpr int VDRIVE_NAME_SIZE = 256;          // image_name, with its terminator
constexpr int VDRIVE_BAM_SIZE = 768;
constexpr int VDRIVE_LISTING_SIZE = 10240;
constexpr int VDRIVE_LISTING_LIMIT = 10175;    // no entry line is added past this length
constexpr int VDRIVE_COMMAND_SIZE = 256;
constexpr int VDRIVE_FILE_NAME_MAX = 16;
constexpr size_t VDRIVE_SEEN_BYTES = (DISK_MAX_BLOCKS + 7) / 8;  // one bit per block

// Directory entries (32 bytes, 8 per directory sector).
constexpr int DIR_ENTRY_SIZE = 32;
constexpr int DIR_ENTRIES_PER_SECTOR = 8;
constexpr int DIR_LINK_TRACK = 0;
constexpr int DIR_LINK_SECTOR = 1;
constexpr int DIR_TYPE = 2;
constexpr int DIR_FIRST_TRACK = 3;
constexpr int DIR_FIRST_SECTOR = 4;
constexpr int DIR_NAME = 5;
constexpr int DIR_SIDE_TRACK = 21;
constexpr int DIR_SIDE_SECTOR = 22;
constexpr int DIR_RECORD_LENGTH = 23;
constexpr int DIR_BLOCKS_LOW = 30;
constexpr int DIR_BLOCKS_HIGH = 31;
constexpr uint8_t DIR_TYPE_CLOSED = 0x80;
constexpr uint8_t DIR_TYPE_LOCKED = 0x40;
constexpr uint8_t DIR_TYPE_MASK = 0x07;
constexpr uint8_t DIR_NAME_PAD = 0xA0;

// File types (bits 0-2 of the type byte).
constexpr int FILE_TYPE_DEL = 0;
constexpr int FILE_TYPE_SEQ = 1;
constexpr int FILE_TYPE_PRG = 2;
constexpr int FILE_TYPE_USR = 3;
constexpr int FILE_TYPE_REL = 4;

// Channel modes and accesses.
constexpr int CHANNEL_FREE = 0;
constexpr int CHANNEL_LISTING = 1;
constexpr int CHANNEL_FILE = 2;
constexpr int CHANNEL_BUFFER = 3;
constexpr int CHANNEL_COMMAND = 5;
// A channel whose data broke off (a broken block chain, a detached or
// swapped image, a write that ran out of space): the next byte request is
// answered with a read error and the end of data, later ones with the end of
// data, further writes are refused, and closing it answers a failure.
constexpr int CHANNEL_FAILED = 6;
constexpr int ACCESS_READ = 0;
constexpr int ACCESS_WRITE = 1;
constexpr int ACCESS_APPEND = 2;

// Status values given to the bus; the byte delivered at end of data.
constexpr int VDRIVE_OK = 0x00;
constexpr int VDRIVE_FAILED = 0x02;
constexpr int VDRIVE_EOF = 0x40;
constexpr int VDRIVE_NO_NAME = 0x80;
constexpr int VDRIVE_READ_ERROR = VDRIVE_EOF | VDRIVE_FAILED;  // the data broke off here
constexpr uint8_t VDRIVE_EOF_BYTE = 199;

struct vdrive_channel {
  int mode;
  int access;        // on the command channel: non-zero while a command is being collected
  uint8_t *buffer;   // owned: 256 bytes, VDRIVE_LISTING_SIZE for a listing
  uint8_t *entry;    // 32 bytes, owned: the directory entry of an open file
  int position;
  int track, sector; // the block in buffer while writing
  int length;        // bytes of a listing; on the command channel the status text's last index
  uint8_t *seen;     // owned while reading a file: one bit per block of the image read so far
};

struct virtual_drive {
  int mode_flags;
  int drive_type;
  int image_fd;
  char image_name[VDRIVE_NAME_SIZE];
  uint8_t read_only;
  int unit;
  vdrive_hook attach_hook;
  vdrive_hook detach_hook;
  int plain_image;
  int is_gcr;
  int bam_track, bam_sector;
  int name_offset, id_offset;
  int dir_track, dir_sector;
  int blocks;
  int tracks;
  int error_info;
  uint8_t *error_bytes;
  uint8_t bam[VDRIVE_BAM_SIZE];
  vdrive_channel channels[VDRIVE_CHANNELS];
  uint8_t dir_buffer[DISK_SECTOR_SIZE];
  int dir_slot;
  uint8_t dir_pattern[VDRIVE_FILE_NAME_MAX];
  int dir_pattern_length;  // -1: a search for a free entry
  int dir_type_filter;
  int dir_cur_track, dir_cur_sector;
  uint8_t dir_seen[VDRIVE_SEEN_BYTES];  // directory blocks the search has read
  int pending_error;       // the unread error of this drive, 0 when none
  uint8_t command[VDRIVE_COMMAND_SIZE];  // the command being collected on channel 15
  int command_length;
};

// Files removed by the last scratch command.
extern int vdrive_scratch_count;

// Creates or re-creates the drive of a unit in the record (which must have
// no image attached): 0, or -1 when the bus refuses the unit.
int vdrive_init(int unit, int mode_flags, vdrive_hook attach_hook, vdrive_hook detach_hook,
                virtual_drive *drive);
// Clears the record and gives it its command channel with the status 73,
// without registering it on the bus (vdrive_init does that, too).
void vdrive_init_record(virtual_drive *drive, int unit, int mode_flags);
// Binds an image file to the drive: 0, -1 (not opened, refused by the hook),
// or -2 (not a disk image the drive can use).
int vdrive_attach_image(virtual_drive *drive, const char *file_name);
// Binds the open, recognised image fd (of a drive type the drive knows) to
// the record: descriptor, name, type, tracks, blocks and flags. The caller
// sets the geometry and reads the BAM.
void vdrive_bind_image(virtual_drive *drive, int fd, const char *file_name, const disk_image_file &d,
                       uint8_t read_only);
// Closes every channel and the image file.
void vdrive_detach_image(virtual_drive *drive);
// Sets the block's bit in a map of VDRIVE_SEEN_BYTES bytes; false when it
// was set already or the block lies outside the geometry.
bool vdrive_block_first_seen(const virtual_drive *drive, uint8_t *seen, int track, int sector);
// Detaches the image and frees every buffer the record owns (a record that
// is given up).
void vdrive_release(virtual_drive *drive);
// The attached image's file name, or nullptr when none is attached.
const char *vdrive_image_name(const virtual_drive *drive);
// BAM and directory places of 1541, 1571 and 1581; other types leave them.
void vdrive_set_geometry(virtual_drive *drive, int drive_type);
// Sets the status; an unread error stays until read or replaced by success.
void vdrive_set_error(virtual_drive *drive, int number, int track, int sector);
// Closes every channel that is open for a file, listing or buffer.
void vdrive_close_all(virtual_drive *drive);
// Before the image goes away: a file being written is closed onto it, and a
// file or listing being read becomes CHANNEL_FAILED, so that its reader
// learns that the data broke off; other channels are closed.
void vdrive_drop_channels(virtual_drive *drive);
// Turns an open channel into CHANNEL_FAILED, releasing its buffers.
void vdrive_fail_channel(vdrive_channel *c);
// Gives up the file being written on the channel: the blocks it took are
// freed in the BAM copy, nothing enters the directory, and the channel
// becomes CHANNEL_FAILED.
void vdrive_abandon_file(virtual_drive *drive, vdrive_channel *c);
// The error bytes of the attached image (flags DISK_ERROR_INFO_*).
int vdrive_error_info_io(virtual_drive *drive, int flags);
// The block lies in the image's geometry and tracks.
bool vdrive_valid_block(const virtual_drive *drive, int track, int sector);

// Sectors per track as the BAM counts them, or -1.
int bam_sectors_per_track(int drive_type, int track);
// 1 when the sector was free (and is now used), else 0.
int bam_allocate_sector(int drive_type, uint8_t *bam, int track, int sector);
// 1 when the sector was used (and is now free), else 0.
int bam_free_sector(int drive_type, uint8_t *bam, int track, int sector);
// 1 when the BAM says the sector is free, 0 when used or not in the BAM.
int bam_sector_is_free(int drive_type, const uint8_t *bam, int track, int sector);
// Marks every track entry used.
void bam_clear(int drive_type, uint8_t *bam);
// 0, -1 (no image, or a type without a BAM) or -2 (read error).
int vdrive_bam_read(virtual_drive *drive);
int vdrive_bam_write(virtual_drive *drive);
// The free blocks outside the directory track(s).
int vdrive_blocks_free(const virtual_drive *drive);
// Allocate the first block of a file, or the one after (track, sector); 0 or -1.
int vdrive_alloc_first_block(virtual_drive *drive, uint8_t *bam, int *track, int *sector);
int vdrive_alloc_next_block(virtual_drive *drive, uint8_t *bam, int *track, int *sector);
// Frees a chain's blocks until an invalid or already free one.
void vdrive_free_chain(virtual_drive *drive, int track, int sector);

// Starts a search of the directory for the pattern (length -1: a free
// entry) and the file type (0 any); the next matching entry (a copy) or
// nullptr. The entry itself is at dir_slot of dir_buffer.
void vdrive_dir_find_first(virtual_drive *drive, const uint8_t *pattern, int length, int type);
const uint8_t *vdrive_dir_find_next(virtual_drive *drive);
// The first entry of that name (any type) whose file type bits are not 0, or nullptr.
const uint8_t *vdrive_dir_find_file(virtual_drive *drive, const char *name, int length);
// Scratches the entry that the copy describes, freeing its blocks once the
// directory sector is written; 0, or -1 (nothing changed) when the entry is
// not found or its sector cannot be written.
int vdrive_dir_remove_entry(virtual_drive *drive, const uint8_t *entry);

// The file-name parser: 0, or 2 for a malformed name.
int vdrive_parse_name(const char *text, int length, char *name_out, int *name_length,
                      int *access, int *type, int *record_length);
// The bus operations; each returns the bus status.
int vdrive_open(void *drive, const char *name, int length, unsigned channel);
int vdrive_read(void *drive, uint8_t *byte, unsigned channel);
int vdrive_write(void *drive, uint8_t byte, unsigned channel);
int vdrive_close(void *drive, unsigned channel);
void vdrive_flush(void *drive, unsigned channel);
// The directory as a BASIC program in buffer (VDRIVE_LISTING_SIZE bytes):
// its length, or -1 when it would be too long.
int vdrive_build_listing(virtual_drive *drive, const char *pattern, int length, int type,
                         uint8_t *buffer);
// Writes the channel's block: last (the index of its last byte) or one that
// more blocks follow (VDRIVE_MORE_BLOCKS); 0 or -1 (status 72 set).
constexpr int VDRIVE_MORE_BLOCKS = -1;
int vdrive_write_block(virtual_drive *drive, vdrive_channel *channel, int last);

// Runs a command collected on channel 15: the DOS status number (0 success).
int vdrive_exec_dos_command(virtual_drive *drive, const uint8_t *command, int length);
// The commands of channel 15; each returns its DOS status number. text is
// the command from its ':' on (nullptr when it has none), length its bytes.
int vdrive_copy_command(virtual_drive *drive, const char *text, int length);
int vdrive_rename_command(virtual_drive *drive, const char *text, int length);
// Closes every channel and reads the BAM and error bytes again: 0.
int vdrive_initialize(virtual_drive *drive);
// The memory commands are not served: 3.
int vdrive_memory_command();
// B-R, B-W, B-A, B-F and B-P (letter), with the terminated text of their
// numbers.
int vdrive_block_command(virtual_drive *drive, char letter, const char *text);
// Rebuilds the BAM from the directory and the files' chains, scratching
// unclosed files: 0, or the DOS number of the failure (the BAM is left as
// it was).
int vdrive_validate(virtual_drive *drive);
// A new header (name up to a comma, id or nullptr) and an empty directory,
// then validate: 0 or a DOS number.
int vdrive_new_disk(virtual_drive *drive, const char *name, const char *id);
