// The block commands of the virtual drive: reading and writing a block
// through a direct-access buffer, allocating and freeing a block in the BAM
// copy and setting a buffer's position. No value from the command reaches
// the BAM copy, a buffer or the image unless it names a block of the
// image's geometry or a place in the buffer.
#include <cstring>

#include "media/vdrive.h"

namespace {

constexpr int BLOCK_NUMBERS = 4;
constexpr int NUMBER_LIMIT = 100000;  // digits beyond this cannot name anything
constexpr int BUFFER_LAST = DISK_SECTOR_SIZE - 1;

// The numbers of a block command: how many were given and whether any other
// text follows them.
struct block_numbers {
  int value[BLOCK_NUMBERS];
  int count;
  bool more_text;
};

bool is_separator(char c) { return c == ' ' || c == ',' || c == ')'; }

block_numbers parse_numbers(const char *text) {
  block_numbers n = {.value = {0, 0, 0, 0}, .count = 0, .more_text = false};
  const char *p = text;
  while (n.count < BLOCK_NUMBERS) {
    while (is_separator(*p)) p++;
    if (*p < '0' || *p > '9') break;
    int v = 0;
    for (; *p >= '0' && *p <= '9'; p++)
      if (v < NUMBER_LIMIT) v = v * 10 + (*p - '0');
    n.value[n.count++] = v;
  }
  while (is_separator(*p)) p++;
  n.more_text = *p != '\0';
  return n;
}

// The direct-access buffer a command names, or nullptr.
vdrive_channel *buffer_channel(virtual_drive *drive, int channel) {
  if (channel < 0 || channel >= VDRIVE_CHANNELS) return nullptr;
  vdrive_channel *c = &drive->channels[channel];
  return c->mode == CHANNEL_BUFFER ? c : nullptr;
}

// A block of the image that the BAM describes.
bool bam_block(const virtual_drive *drive, int track, int sector) {
  return vdrive_valid_block(drive, track, sector) &&
         sector < bam_sectors_per_track(drive->drive_type, track);
}

int block_transfer(virtual_drive *drive, char letter, const block_numbers &n) {
  if (n.count == 0 || n.more_text) return DOS_OK;
  vdrive_channel *c = buffer_channel(drive, n.value[0]);
  if (c == nullptr) return DOS_NO_CHANNEL;
  const int track = n.value[2], sector = n.value[3];
  if (letter == 'W' && drive->read_only) return DOS_WRITE_PROTECT_ON;
  if (!vdrive_valid_block(drive, track, sector)) return DOS_DRIVE_NOT_READY;
  const int rc =
      letter == 'R'
          ? disk_image_read_sector(drive->image_fd, drive->drive_type, c->buffer, track, sector,
                                   drive->plain_image, drive->is_gcr, drive->unit)
          : disk_image_write_sector(drive->image_fd, drive->drive_type, c->buffer, track, sector,
                                    drive->plain_image, drive->is_gcr, drive->unit);
  if (rc != 0) return DOS_DRIVE_NOT_READY;
  c->position = 0;
  return DOS_OK;
}

int block_allocate(virtual_drive *drive, const block_numbers &n) {
  int track = n.value[1], sector = n.value[2];
  if (!bam_block(drive, track, sector)) {
    vdrive_set_error(drive, DOS_ILLEGAL_TRACK_OR_SECTOR, track, sector);
    return DOS_ILLEGAL_TRACK_OR_SECTOR;
  }
  if (bam_allocate_sector(drive->drive_type, drive->bam, track, sector)) return DOS_OK;
  // The block is in use: the one a file would get next is named, and left free.
  uint8_t bam[VDRIVE_BAM_SIZE];
  std::memcpy(bam, drive->bam, sizeof bam);
  if (vdrive_alloc_next_block(drive, bam, &track, &sector) != 0) track = sector = 0;
  vdrive_set_error(drive, DOS_NO_BLOCK, track, sector);
  return DOS_NO_BLOCK;
}

int block_free(virtual_drive *drive, const block_numbers &n) {
  const int track = n.value[1], sector = n.value[2];
  if (!bam_block(drive, track, sector)) {
    vdrive_set_error(drive, DOS_ILLEGAL_TRACK_OR_SECTOR, track, sector);
    return DOS_ILLEGAL_TRACK_OR_SECTOR;
  }
  bam_free_sector(drive->drive_type, drive->bam, track, sector);
  return DOS_OK;
}

int block_position(virtual_drive *drive, const block_numbers &n) {
  vdrive_channel *c = buffer_channel(drive, n.value[0]);
  if (c == nullptr) return DOS_NO_CHANNEL;
  if (n.value[1] > BUFFER_LAST) return DOS_SYNTAX_ERROR;
  c->position = n.value[1];
  return DOS_OK;
}

}  // namespace

int vdrive_block_command(virtual_drive *drive, char letter, const char *text) {
  const block_numbers n = parse_numbers(text);
  switch (letter) {
    case 'R':
    case 'W':
      return block_transfer(drive, letter, n);
    case 'A':
      return n.more_text ? DOS_SYNTAX_ERROR : block_allocate(drive, n);
    case 'F':
      return n.more_text ? DOS_SYNTAX_ERROR : block_free(drive, n);
    case 'P':
      return n.more_text ? DOS_SYNTAX_ERROR : block_position(drive, n);
    default:
      return DOS_INVALID_COMMAND;
  }
}
