// The block availability map of the virtual drive: the track entries of the
// 1541, 1571 and 1581 layouts in the drive's copy, reading and writing it,
// the free count, block allocation and freeing a chain. Every place in the
// copy is worked out from a track the layout has, so a damaged image or a
// wrong track number never reaches outside it.
#include <cstring>
#include <initializer_list>

#include "media/vdrive.h"

namespace {

constexpr int BAM_SECTOR_BYTES = DISK_SECTOR_SIZE;
constexpr int D1541_TRACKS = 35;
constexpr int D1541_EXTENDED_LAST = 42;  // tracks 36-42 sit behind the disk name
constexpr int D1541_EXTENDED_OFFSET = 48;
constexpr int D1571_SIDE_TRACKS = 35;
constexpr int D1571_LAST = 70;
constexpr int D1571_COUNT_BASE = 185;    // the counts of tracks 36-70 in 18/0
constexpr int D1571_SECOND_BAM_TRACK = 53;
constexpr int D1581_SIDE_TRACKS = 40;
constexpr int D1581_LAST = 80;
constexpr int D1581_ENTRIES = 16;        // the first track entry of 40/1 and 40/2
constexpr int D1581_ENTRY_SIZE = 6;
constexpr int D1581_SECTORS = 40;
constexpr int SEARCH_LIMIT_1541 = 17;
constexpr int SEARCH_LIMIT_1581 = 40;

// Where a track's free count and bitmap lie in the BAM copy.
struct track_entry {
  int count;   // -1: the layout has no such track
  int bitmap;
  int bitmap_bytes;
};

track_entry entry_of(int drive_type, int track) {
  switch (drive_type) {
    case DISK_DRIVE_1541:
      if (track >= 1 && track <= D1541_TRACKS) return {4 * track, 4 * track + 1, 3};
      if (track > D1541_TRACKS && track <= D1541_EXTENDED_LAST)
        return {4 * track + D1541_EXTENDED_OFFSET, 4 * track + D1541_EXTENDED_OFFSET + 1, 3};
      break;
    case DISK_DRIVE_1571:
      if (track >= 1 && track <= D1571_SIDE_TRACKS) return {4 * track, 4 * track + 1, 3};
      if (track > D1571_SIDE_TRACKS && track <= D1571_LAST)
        return {D1571_COUNT_BASE + track, BAM_SECTOR_BYTES + 3 * (track - D1571_SIDE_TRACKS - 1), 3};
      break;
    case DISK_DRIVE_1581:
      if (track >= 1 && track <= D1581_SIDE_TRACKS) {
        const int at = BAM_SECTOR_BYTES + D1581_ENTRIES + D1581_ENTRY_SIZE * (track - 1);
        return {at, at + 1, 5};
      }
      if (track > D1581_SIDE_TRACKS && track <= D1581_LAST) {
        const int at = 2 * BAM_SECTOR_BYTES + D1581_ENTRIES +
                       D1581_ENTRY_SIZE * (track - D1581_SIDE_TRACKS - 1);
        return {at, at + 1, 5};
      }
      break;
    default:
      break;
  }
  return {-1, -1, 0};
}

// The bitmap byte and bit of a sector, or false outside the track.
bool sector_bit(int drive_type, int track, int sector, track_entry *e, int *byte, uint8_t *bit) {
  *e = entry_of(drive_type, track);
  if (e->count < 0) return false;
  const int sectors = bam_sectors_per_track(drive_type, track);
  if (sector < 0 || sector >= sectors || sector / 8 >= e->bitmap_bytes) return false;
  *byte = e->bitmap + sector / 8;
  *bit = static_cast<uint8_t>(1u << (sector % 8));
  return true;
}

// The BAM sectors of a layout: their number and where each lies.
int bam_blocks(const virtual_drive *drive, int *tracks, int *sectors) {
  switch (drive->drive_type) {
    case DISK_DRIVE_1541:
      tracks[0] = drive->bam_track;
      sectors[0] = drive->bam_sector;
      return 1;
    case DISK_DRIVE_1571:
      tracks[0] = drive->bam_track;
      sectors[0] = drive->bam_sector;
      tracks[1] = D1571_SECOND_BAM_TRACK;
      sectors[1] = 0;
      return 2;
    case DISK_DRIVE_1581:
      for (int i = 0; i < 3; i++) {
        tracks[i] = drive->bam_track;
        sectors[i] = drive->bam_sector + i;
      }
      return 3;
    default:
      return 0;
  }
}

int search_limit(const virtual_drive *drive) {
  switch (drive->drive_type) {
    case DISK_DRIVE_1541:
      return SEARCH_LIMIT_1541;
    case DISK_DRIVE_1571:
      // Both sides: the free count takes in tracks 36-70 as well.
      return D1571_LAST - drive->bam_track;
    case DISK_DRIVE_1581:
      return SEARCH_LIMIT_1581;
    default:
      return 0;
  }
}

// A track that holds files: not the directory track, nor on a 1571 the
// second side's BAM track.
bool data_track(const virtual_drive *drive, int track) {
  if (track < 1 || track > drive->tracks || track == drive->bam_track) return false;
  return !(drive->drive_type == DISK_DRIVE_1571 && track == drive->dir_track + D1571_SIDE_TRACKS);
}

// Allocates the lowest free sector of the track; true when one was free.
bool allocate_on_track(virtual_drive *drive, uint8_t *bam, int track, int *sector) {
  const int sectors = bam_sectors_per_track(drive->drive_type, track);
  for (int s = 0; s < sectors; s++) {
    if (bam_allocate_sector(drive->drive_type, bam, track, s)) {
      *sector = s;
      return true;
    }
  }
  return false;
}

}  // namespace

int bam_sectors_per_track(int drive_type, int track) {
  switch (drive_type) {
    case DISK_DRIVE_1541:
    case DISK_DRIVE_1571:
      return disk_image_sectors_per_track(drive_type, track);
    case DISK_DRIVE_1581:
      return D1581_SECTORS;
    default:
      return -1;
  }
}

int bam_sector_is_free(int drive_type, const uint8_t *bam, int track, int sector) {
  track_entry e;
  int byte;
  uint8_t bit;
  if (!sector_bit(drive_type, track, sector, &e, &byte, &bit)) return 0;
  return (bam[byte] & bit) ? 1 : 0;
}

int bam_allocate_sector(int drive_type, uint8_t *bam, int track, int sector) {
  track_entry e;
  int byte;
  uint8_t bit;
  if (!sector_bit(drive_type, track, sector, &e, &byte, &bit) || !(bam[byte] & bit)) return 0;
  bam[byte] = static_cast<uint8_t>(bam[byte] & ~bit);
  bam[e.count]--;
  return 1;
}

int bam_free_sector(int drive_type, uint8_t *bam, int track, int sector) {
  track_entry e;
  int byte;
  uint8_t bit;
  if (!sector_bit(drive_type, track, sector, &e, &byte, &bit) || (bam[byte] & bit)) return 0;
  bam[byte] = static_cast<uint8_t>(bam[byte] | bit);
  bam[e.count]++;
  return 1;
}

void bam_clear(int drive_type, uint8_t *bam) {
  int last = 0;
  switch (drive_type) {
    case DISK_DRIVE_1541:
      last = 40;
      break;
    case DISK_DRIVE_1571:
      last = D1571_LAST;
      break;
    case DISK_DRIVE_1581:
      last = D1581_LAST;
      break;
    default:
      return;
  }
  for (int t = 1; t <= last; t++) {
    const track_entry e = entry_of(drive_type, t);
    bam[e.count] = 0;
    std::memset(bam + e.bitmap, 0, static_cast<size_t>(e.bitmap_bytes));
  }
}

int vdrive_bam_read(virtual_drive *drive) {
  if (drive->image_fd < 0) return -1;
  int tracks[3], sectors[3];
  const int n = bam_blocks(drive, tracks, sectors);
  if (n == 0) return -1;
  for (int i = 0; i < n; i++) {
    const int rc = disk_image_read_sector(drive->image_fd, drive->drive_type,
                                          drive->bam + i * BAM_SECTOR_BYTES, tracks[i], sectors[i],
                                          drive->plain_image, drive->is_gcr, drive->unit);
    if (rc == -1) return -1;
    if (rc < 0) return -2;
  }
  return 0;
}

int vdrive_bam_write(virtual_drive *drive) {
  if (drive->image_fd < 0) return -1;
  int tracks[3], sectors[3];
  const int n = bam_blocks(drive, tracks, sectors);
  if (n == 0) return -1;
  int result = 0;
  for (int i = 0; i < n; i++)
    if (disk_image_write_sector(drive->image_fd, drive->drive_type, drive->bam + i * BAM_SECTOR_BYTES,
                                tracks[i], sectors[i], drive->plain_image, drive->is_gcr,
                                drive->unit) < 0)
      result = -1;
  return result;
}

int vdrive_blocks_free(const virtual_drive *drive) {
  if (bam_sectors_per_track(drive->drive_type, 1) < 0) return 0;
  // Only the blocks a file can get: on a 40-track 1541 image tracks 36-40
  // lie beyond the allocation's reach.
  const int limit = search_limit(drive);
  int free_blocks = 0;
  for (int t = 1; t <= drive->tracks; t++) {
    if (t == drive->dir_track) continue;
    if (drive->drive_type == DISK_DRIVE_1571 && t == drive->dir_track + D1571_SIDE_TRACKS) continue;
    if (t > drive->bam_track + limit || t < drive->bam_track - limit) continue;
    const track_entry e = entry_of(drive->drive_type, t);
    if (e.count >= 0) free_blocks += drive->bam[e.count];
  }
  return free_blocks;
}

int vdrive_alloc_first_block(virtual_drive *drive, uint8_t *bam, int *track, int *sector) {
  const int limit = search_limit(drive);
  for (int d = 1; d <= limit; d++) {
    for (const int t : {drive->bam_track - d, drive->bam_track + d}) {
      if (!data_track(drive, t)) continue;
      if (allocate_on_track(drive, bam, t, sector)) {
        *track = t;
        return 0;
      }
    }
  }
  return -1;
}

int vdrive_alloc_next_block(virtual_drive *drive, uint8_t *bam, int *track, int *sector) {
  const int limit = search_limit(drive);
  if (limit == 0) return -1;
  int direction = *track < drive->dir_track ? -1 : 1;
  int distance = *track - drive->bam_track;
  if (distance < 0) distance = -distance;
  if (distance < 1) distance = 1;
  for (int side = 0; side < 2; side++) {
    for (; distance <= limit; distance++) {
      const int t = drive->bam_track + direction * distance;
      if (t < 1 || t > drive->tracks) break;
      if (!data_track(drive, t)) continue;
      if (allocate_on_track(drive, bam, t, sector)) {
        *track = t;
        return 0;
      }
    }
    direction = -direction;
    distance = 1;
  }
  return -1;
}

void vdrive_free_chain(virtual_drive *drive, int track, int sector) {
  uint8_t block[DISK_SECTOR_SIZE];
  while (track != 0) {
    if (!vdrive_valid_block(drive, track, sector)) return;
    if (!bam_free_sector(drive->drive_type, drive->bam, track, sector)) return;
    if (disk_image_read_sector(drive->image_fd, drive->drive_type, block, track, sector,
                               drive->plain_image, drive->is_gcr, drive->unit) != 0)
      return;
    track = block[0];
    sector = block[1];
  }
}
