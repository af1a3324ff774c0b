// The whole-disk commands of the virtual drive: validating the BAM against
// the directory and the files' chains, and giving a disk a new header and an
// empty directory.
#include <cstring>

#include "media/vdrive.h"

namespace {

constexpr int BAM_SECTOR_BYTES = DISK_SECTOR_SIZE;
constexpr int D1571_SECOND_BAM_TRACK = 53;
constexpr int D1581_BAM_SECTORS = 3;
constexpr int DISK_NAME_FIELD = 27;  // name, id and DOS type, padded with 0xA0
constexpr int D1581_DISK_NAME_FIELD = 25;
constexpr int ID_LENGTH = 2;
constexpr int DOS_VERSION_BYTE = 2;
constexpr int D1571_DOUBLE_SIDED = 3;
constexpr uint8_t D1571_DOUBLE_SIDED_FLAG = 0x80;
constexpr int DOS_TYPE_OFFSET = 165;       // "2A" on 1541 and 1571
constexpr int D1581_DOS_TYPE_OFFSET = 25;  // "3D"
// The side BAM sectors of a 1581.
constexpr int SIDE_VERSION = 2;
constexpr int SIDE_VERSION_COMPLEMENT = 3;
constexpr int SIDE_ID = 4;
constexpr int SIDE_FLAGS = 6;
// 'D' is 0x44, and inverting its bits gives 0xBB, so this byte must change together with the
// version letter that put_side_bam writes.
constexpr uint8_t SIDE_VERSION_COMPLEMENT_BYTE = 0xBB;
constexpr uint8_t SIDE_FLAGS_BYTE = 0xC0;

int write_block(virtual_drive *drive, const uint8_t *buffer, int track, int sector) {
  return disk_image_write_sector(drive->image_fd, drive->drive_type, buffer, track, sector,
                                 drive->plain_image, drive->is_gcr, drive->unit);
}

// Marks a chain used: 0, or 66 (a link out of the image) or 65 (a block
// already used, which also ends a chain that links back into itself), with
// the status set to the offending block.
int validate_chain(virtual_drive *drive, int track, int sector) {
  uint8_t block[DISK_SECTOR_SIZE];
  // Track 0 ends a chain, so a start track of 0 marks nothing and succeeds. With links 17/0 to
  // 17/10 to track 0, two blocks are marked.
  while (track != 0) {
    if (!vdrive_valid_block(drive, track, sector) ||
        sector >= bam_sectors_per_track(drive->drive_type, track)) {
      vdrive_set_error(drive, DOS_ILLEGAL_TRACK_OR_SECTOR, track, sector);
      return DOS_ILLEGAL_TRACK_OR_SECTOR;
    }
    // The block is claimed before its link is followed, so no block is passed twice and the walk
    // ends even on a circular chain.
    if (!bam_allocate_sector(drive->drive_type, drive->bam, track, sector)) {
      vdrive_set_error(drive, DOS_NO_BLOCK, track, sector);
      return DOS_NO_BLOCK;
    }
    // A block that cannot be read is logged by the sector access and ends here.
    if (disk_image_read_sector(drive->image_fd, drive->drive_type, block, track, sector,
                               drive->plain_image, drive->is_gcr, drive->unit) != 0)
      return DOS_OK;
    track = block[0];
    sector = block[1];
  }
  return DOS_OK;
}

// The BAM and directory blocks: 0 or the failing chain's number.
int mark_system_blocks(virtual_drive *drive) {
  // The walk starts at the BAM block and follows its link into the directory, so one chain covers
  // both.
  if (int rc = validate_chain(drive, drive->bam_track, drive->bam_sector)) return rc;
  // The side BAM sectors are not on that walk, as the header block links straight to the
  // directory. They are marked by position: bam_sector + 1 and bam_sector + 2.
  if (drive->drive_type == DISK_DRIVE_1581)
    for (int s = 1; s < D1581_BAM_SECTORS; s++)
      bam_allocate_sector(drive->drive_type, drive->bam, drive->bam_track, drive->bam_sector + s);
  if (drive->drive_type == DISK_DRIVE_1571)
    bam_allocate_sector(drive->drive_type, drive->bam, D1571_SECOND_BAM_TRACK, 0);
  return DOS_OK;
}

// The files' blocks; unclosed entries are scratched. 0 or the failing
// chain's number.
int mark_file_blocks(virtual_drive *drive) {
  static const uint8_t every_name[] = {'*'};
  vdrive_dir_find_first(drive, every_name, 1, 0);
  while (const uint8_t *e = vdrive_dir_find_next(drive)) {
    // The blocks of an unclosed entry are never marked, so they stay free in the rebuilt BAM.
    if (e[DIR_TYPE] & DIR_TYPE_CLOSED) {
      // For a file without side sectors the track is 0, which makes the second walk below a no-op.
      const int side_track = e[DIR_SIDE_TRACK], side_sector = e[DIR_SIDE_SECTOR];
      if (int rc = validate_chain(drive, e[DIR_FIRST_TRACK], e[DIR_FIRST_SECTOR])) return rc;
      if (int rc = validate_chain(drive, side_track, side_sector)) return rc;
      continue;
    }
    // The entry returned by the search is only a copy. The change has to go into dir_buffer, where
    // dir_slot still points at the entry just found, and that sector is then written back.
    drive->dir_buffer[drive->dir_slot * DIR_ENTRY_SIZE + DIR_TYPE] = 0;
    write_block(drive, drive->dir_buffer, drive->dir_cur_track, drive->dir_cur_sector);
  }
  return DOS_OK;
}

// Fills only the header bytes of a side sector. Its allocation map is left alone, and missing id
// characters become 0, so the id "7" is stored as '7', 0.
void put_side_bam(uint8_t *b, int link_track, int link_sector, const char *id, int id_length) {
  b[DIR_LINK_TRACK] = static_cast<uint8_t>(link_track);
  b[DIR_LINK_SECTOR] = static_cast<uint8_t>(link_sector);
  b[SIDE_VERSION] = 'D';
  b[SIDE_VERSION_COMPLEMENT] = SIDE_VERSION_COMPLEMENT_BYTE;
  for (int i = 0; i < ID_LENGTH; i++)
    b[SIDE_ID + i] = i < id_length ? static_cast<uint8_t>(id[i]) : 0;
  b[SIDE_FLAGS] = SIDE_FLAGS_BYTE;
}

}  // namespace

// Rebuilds the BAM from nothing: every block is freed, then those reached from the BAM, the
// directory and the closed files are claimed again. The result is a DOS error number, or DOS_OK.
int vdrive_validate(virtual_drive *drive) {
  vdrive_close_all(drive);
  if (drive->image_fd >= 0) vdrive_bam_read(drive);
  if (drive->error_bytes) vdrive_error_info_io(drive, DISK_ERROR_INFO_CLEAR | DISK_ERROR_INFO_READ);
  if (drive->read_only) return DOS_WRITE_PROTECT_ON;
  if (drive->image_fd < 0) return DOS_DRIVE_NOT_READY;
  uint8_t saved[VDRIVE_BAM_SIZE];
  // Kept so that a bad chain can put the BAM in memory back as it was before the rebuild.
  std::memcpy(saved, drive->bam, sizeof saved);
  bam_clear(drive->drive_type, drive->bam);
  // Claiming a block fails unless it is free, so all blocks must be freed before any chain is
  // walked.
  for (int t = 1; t <= drive->tracks; t++) {
    const int sectors = bam_sectors_per_track(drive->drive_type, t);
    for (int s = 0; s < sectors; s++) bam_free_sector(drive->drive_type, drive->bam, t, s);
  }
  int rc = mark_system_blocks(drive);
  // System blocks are claimed first, so a file chain that runs into the BAM or directory is
  // refused with DOS_NO_BLOCK.
  if (rc == DOS_OK) rc = mark_file_blocks(drive);
  if (rc != DOS_OK) {
    std::memcpy(drive->bam, saved, sizeof saved);
    return rc;
  }
  if (vdrive_bam_write(drive) != 0) return DOS_DRIVE_NOT_READY;
  return DOS_OK;
}

int vdrive_new_disk(virtual_drive *drive, const char *name, const char *id) {
  if (name == nullptr || *name == '\0') return DOS_SYNTAX_ERROR;
  if (drive->read_only) return DOS_WRITE_PROTECT_ON;
  if (drive->image_fd < 0) return DOS_DRIVE_NOT_READY;
  // The name ends at a comma, at the end of the string or at VDRIVE_FILE_NAME_MAX characters:
  // "GAMES,01" gives a length of 5.
  int name_length = 0;
  while (name[name_length] != '\0' && name[name_length] != ',' &&
         name_length < VDRIVE_FILE_NAME_MAX)
    name_length++;
  // A null id counts as length 0, which leaves the padding in the header's id field.
  int id_length = 0;
  while (id && id[id_length] != '\0' && id_length < ID_LENGTH) id_length++;
  if (drive->error_info) vdrive_error_info_io(drive, DISK_ERROR_INFO_CLEAR | DISK_ERROR_INFO_WRITE);

  uint8_t dir[DISK_SECTOR_SIZE] = {};
  // Link track 0 marks this as the last directory sector, and the zeroed type bytes make all its
  // entries free.
  dir[DIR_LINK_SECTOR] = 0xFF;
  if (write_block(drive, dir, drive->dir_track, drive->dir_sector) != 0) return DOS_DRIVE_NOT_READY;

  uint8_t *b = drive->bam;
  const bool is_1581 = drive->drive_type == DISK_DRIVE_1581;
  // This wipes the allocation maps as well; the validation at the end fills them in.
  std::memset(b, 0, VDRIVE_BAM_SIZE);
  b[DIR_LINK_TRACK] = static_cast<uint8_t>(drive->dir_track);
  b[DIR_LINK_SECTOR] = static_cast<uint8_t>(drive->dir_sector);
  b[DOS_VERSION_BYTE] = is_1581 ? 'D' : 'A';
  if (drive->drive_type == DISK_DRIVE_1571) b[D1571_DOUBLE_SIDED] = D1571_DOUBLE_SIDED_FLAG;
  // The padding goes in first because it spans the name, id and DOS type, which are then written
  // over it.
  std::memset(b + drive->name_offset, DIR_NAME_PAD,
              static_cast<size_t>(is_1581 ? D1581_DISK_NAME_FIELD : DISK_NAME_FIELD));
  std::memcpy(b + drive->name_offset, name, static_cast<size_t>(name_length));
  if (id_length > 0) std::memcpy(b + drive->id_offset, id, static_cast<size_t>(id_length));
  if (is_1581) {
    b[D1581_DOS_TYPE_OFFSET] = '3';
    b[D1581_DOS_TYPE_OFFSET + 1] = 'D';
    // The first side sector links to sector 2 of the BAM track, and the second ends the chain with
    // track 0.
    put_side_bam(b + BAM_SECTOR_BYTES, drive->bam_track, 2, id, id_length);
    put_side_bam(b + 2 * BAM_SECTOR_BYTES, 0, 0xFF, id, id_length);
  } else {
    b[DOS_TYPE_OFFSET] = '2';
    b[DOS_TYPE_OFFSET + 1] = 'A';
  }
  // The BAM must reach the disk before validating, since vdrive_validate reads it back and follows
  // the links stored in the image.
  if (vdrive_bam_write(drive) != 0) return DOS_DRIVE_NOT_READY;
  return vdrive_validate(drive);
}
