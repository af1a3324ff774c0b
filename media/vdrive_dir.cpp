// The virtual drive's directory: searching it with wildcards or for a free
// entry, growing it by a sector, and scratching an entry. A link to a block
// outside the image ends the directory, and so does a chain longer than the
// a link back to a directory block already read (a directory that links
// back into itself).
#include <cstring>

#include "media/vdrive.h"

namespace {

constexpr int D1571_SECOND_DIR_TRACK = 53;
constexpr int D1541_DIR_LAST_SECTOR = 18;
constexpr int D1581_DIR_FIRST_SECTOR = 3;
constexpr int D1581_DIR_LAST_SECTOR = 39;

// One entry buffer shared by all drives receives the copy of each found entry.
uint8_t found_entry[DIR_ENTRY_SIZE];

bool read_dir_sector(virtual_drive *drive, int track, int sector) {
  drive->dir_cur_track = track;
  drive->dir_cur_sector = sector;
  vdrive_block_first_seen(drive, drive->dir_seen, track, sector);
  return disk_image_read_sector(drive->image_fd, drive->drive_type, drive->dir_buffer, track, sector,
                                drive->plain_image, drive->is_gcr, drive->unit) == 0;
}

bool entry_matches(const virtual_drive *drive, const uint8_t *e) {
  if (drive->dir_pattern_length < 0) return e[DIR_TYPE] == 0;
  if (e[DIR_TYPE] == 0) return false;
  const uint8_t *name = e + DIR_NAME;
  const int n = drive->dir_pattern_length < VDRIVE_FILE_NAME_MAX ? drive->dir_pattern_length
                                                                  : VDRIVE_FILE_NAME_MAX;
  bool star = false;
  int i = 0;
  for (; i < n; i++) {
    const uint8_t p = drive->dir_pattern[i];
    if (p == '*') {
      star = true;
      break;
    }
    if (p != '?' && p != name[i]) return false;
  }
  if (!star && i < VDRIVE_FILE_NAME_MAX && name[i] != DIR_NAME_PAD) return false;
  return drive->dir_type_filter == 0 || (e[DIR_TYPE] & DIR_TYPE_MASK) == drive->dir_type_filter;
}

// A new directory sector behind the last one; false when none is free.
bool grow_directory(virtual_drive *drive) {
  int track = 0, sector = -1;
  auto try_range = [&](int t, int first, int last) {
    for (int s = first; s <= last && sector < 0; s++)
      if (bam_allocate_sector(drive->drive_type, drive->bam, t, s)) {
        track = t;
        sector = s;
      }
  };
  switch (drive->drive_type) {
    case DISK_DRIVE_1541:
      try_range(drive->dir_track, 1, D1541_DIR_LAST_SECTOR);
      break;
    case DISK_DRIVE_1571:
      try_range(drive->dir_track, 1, D1541_DIR_LAST_SECTOR);
      if (sector < 0) try_range(D1571_SECOND_DIR_TRACK, 0, D1541_DIR_LAST_SECTOR);
      break;
    case DISK_DRIVE_1581:
      try_range(drive->dir_track, D1581_DIR_FIRST_SECTOR, D1581_DIR_LAST_SECTOR);
      break;
    default:
      log_err(vdrive_log(), "Unknown disk type.");
      return false;
  }
  if (sector < 0) return false;
  drive->dir_buffer[DIR_LINK_TRACK] = static_cast<uint8_t>(track);
  drive->dir_buffer[DIR_LINK_SECTOR] = static_cast<uint8_t>(sector);
  disk_image_write_sector(drive->image_fd, drive->drive_type, drive->dir_buffer, drive->dir_cur_track,
                          drive->dir_cur_sector, drive->plain_image, drive->is_gcr, drive->unit);
  std::memset(drive->dir_buffer, 0, sizeof drive->dir_buffer);
  drive->dir_buffer[DIR_LINK_SECTOR] = 0xFF;
  drive->dir_cur_track = track;
  drive->dir_cur_sector = sector;
  drive->dir_slot = 0;
  return true;
}

}  // namespace

void vdrive_dir_find_first(virtual_drive *drive, const uint8_t *pattern, int length, int type) {
  drive->dir_pattern_length = length;
  if (length > VDRIVE_FILE_NAME_MAX) length = VDRIVE_FILE_NAME_MAX;
  if (length > 0) std::memcpy(drive->dir_pattern, pattern, static_cast<size_t>(length));
  drive->dir_type_filter = type;
  drive->dir_slot = -1;
  std::memset(drive->dir_seen, 0, sizeof drive->dir_seen);
  if (!read_dir_sector(drive, drive->dir_track, drive->dir_sector))
    log_err(vdrive_log(), "Cannot read directory block %d/%d.", drive->dir_track, drive->dir_sector);
}

const uint8_t *vdrive_dir_find_next(virtual_drive *drive) {
  if (drive->image_fd < 0) return nullptr;
  for (;;) {
    drive->dir_slot++;
    if (drive->dir_slot >= DIR_ENTRIES_PER_SECTOR) {
      const int t = drive->dir_buffer[DIR_LINK_TRACK], s = drive->dir_buffer[DIR_LINK_SECTOR];
      if (t == 0) {
        if (drive->dir_pattern_length < 0 && grow_directory(drive)) break;
        return nullptr;
      }
      if (!vdrive_valid_block(drive, t, s) || !vdrive_block_first_seen(drive, drive->dir_seen, t, s)) {
        log_err(vdrive_log(), "Directory link to %d/%d ends the directory.", t, s);
        return nullptr;
      }
      read_dir_sector(drive, t, s);
      drive->dir_slot = 0;
    }
    if (entry_matches(drive, drive->dir_buffer + drive->dir_slot * DIR_ENTRY_SIZE)) break;
  }
  std::memcpy(found_entry, drive->dir_buffer + drive->dir_slot * DIR_ENTRY_SIZE, DIR_ENTRY_SIZE);
  return found_entry;
}

const uint8_t *vdrive_dir_find_file(virtual_drive *drive, const char *name, int length) {
  vdrive_dir_find_first(drive, reinterpret_cast<const uint8_t *>(name), length, 0);
  const uint8_t *e = vdrive_dir_find_next(drive);
  while (e && (e[DIR_TYPE] & DIR_TYPE_MASK) == 0) e = vdrive_dir_find_next(drive);
  return e;
}

// The directory sector is written first: only once the entry is gone on the
// disk are its blocks freed, so a failed write leaves the file whole.
int vdrive_dir_remove_entry(virtual_drive *drive, const uint8_t *entry) {
  uint8_t copy[DIR_ENTRY_SIZE];
  std::memcpy(copy, entry, DIR_ENTRY_SIZE);
  int length = 0;
  while (length < VDRIVE_FILE_NAME_MAX && copy[DIR_NAME + length] != DIR_NAME_PAD) length++;
  vdrive_dir_find_first(drive, copy + DIR_NAME, length, copy[DIR_TYPE] & DIR_TYPE_MASK);
  if (vdrive_dir_find_next(drive) == nullptr) return -1;
  uint8_t &type = drive->dir_buffer[drive->dir_slot * DIR_ENTRY_SIZE + DIR_TYPE];
  const uint8_t old_type = type;
  type = 0;
  if (disk_image_write_sector(drive->image_fd, drive->drive_type, drive->dir_buffer, drive->dir_cur_track,
                              drive->dir_cur_sector, drive->plain_image, drive->is_gcr, drive->unit) < 0) {
    type = old_type;
    return -1;
  }
  vdrive_free_chain(drive, copy[DIR_FIRST_TRACK], copy[DIR_FIRST_SECTOR]);
  vdrive_free_chain(drive, copy[DIR_SIDE_TRACK], copy[DIR_SIDE_SECTOR]);
  vdrive_bam_write(drive);
  return 0;
}
