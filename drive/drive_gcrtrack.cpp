// GCR tracks of a sector image: the speed zones and sizes of the tracks, the
// tracks built from a D64 or D71 image, and a changed track written back into
// it through its sectors' headers and data blocks, extending a 35-track D64
// to 40 tracks as the extend policy allows.
#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "drive/gcr.h"
#include "drive/rotation.h"
#include "media/diskimage.h"
#include "media/vdrive.h"

namespace {

// Converts sector images into GCR tracks in a drive unit and writes changed tracks back.
// drive_fetch_disk_id comes first, then drive_build_gcr_from_image sizes the tracks and encodes
// the sectors one after another into each track's slot. On the way back drive_flush_track looks
// for each sector's header and then its data block, because the drive may have written them
// anywhere on the track, and drive_flush_sector decodes the block into the image. GCR images skip
// the decoding and are saved through a hook. Tracks count from 1, the arrays holding them from 0.
constexpr int zone_track_sizes[DRIVE_ROT_ZONES] = {6250, 6666, 7142, 7692};

// Tracks 1-42 of the 1541 table: tracks up to last_track lie in zone.
struct zone_row {
  int last_track;
  int zone;
};
// Rows must ascend by last_track, since the first row that reaches the track decides: track 18
// passes the row ending at 17 and takes zone 2 from the row ending at 24.
constexpr zone_row zones_1541[] = {{17, 3}, {24, 2}, {30, 1}, {DRIVE_TRACKS_1541_TABLE, 0}};
constexpr int TRACKS_PER_SIDE_1571 = 35;  // the 1571 table repeats from track 36

constexpr int DIR_TRACK = 18;             // the BAM: track 18 sector 0
constexpr int BAM_SECTOR = 0;
constexpr int BAM_DISK_ID = 0xA2;         // the disk ID's two bytes in the BAM
constexpr int BLOCK_DATA = 1;             // the data block: ID, 256 bytes, checksum, two 0 bytes
constexpr int BLOCK_CHECKSUM = 257;
constexpr int DATA_SYNC_REACH = 500;      // bytes behind a header that may hold the data SYNC

constexpr int EXTEND_FIRST_TRACK = 36;
constexpr int EXTEND_LAST_TRACK = 40;
constexpr int EXTEND_SECTORS = 17;
// The 683 blocks of a 35-track disk plus 5 tracks of 17 sectors: 683 + 85 = 768.
constexpr int EXTENDED_BLOCKS = 768;

// Sectors of a track of the bound image (0 outside it or for other image types).
int image_sectors(const virtual_drive &image, int track) {
  if (image.drive_type != DISK_DRIVE_1541 && image.drive_type != DISK_DRIVE_1571) return 0;
  return std::max(disk_image_sectors_per_track(image.drive_type, track), 0);
}

int read_sector(const virtual_drive &image, uint8_t *buffer, int track, int sector) {
  return disk_image_read_sector(image.image_fd, image.drive_type, buffer, track, sector, image.plain_image,
                                image.is_gcr, image.unit);
}

int write_sector(const virtual_drive &image, const uint8_t *buffer, int track, int sector) {
  return disk_image_write_sector(image.image_fd, image.drive_type, buffer, track, sector, image.plain_image,
                                 image.is_gcr, image.unit);
}

bool fits_1541_table(int type) {
  return type == DRIVE_TYPE_1541 || type == DRIVE_TYPE_1541II || type == DRIVE_TYPE_2031;
}

// Whether a dirty track may be written into a 1541 image that ends before it;
// extends the image when the policy and the user allow it.
bool may_write_beyond_image(int drive) {
  drive_unit &unit = drive_units[drive];
  switch (unit.extend_policy) {
    case DRIVE_EXTEND_ASK:
      // An extend_ask of 1 means the question is still open. A refusal sets it to 0, so the user
      // is not asked again for each further dirty track until another disk is inserted.
      if (unit.extend_ask != 1) return false;
      if (drive_disk_hooks.ask_extend_image == nullptr || !drive_disk_hooks.ask_extend_image(drive)) {
        unit.extend_ask = 0;
        return false;
      }
      break;
    case DRIVE_EXTEND_ACCESS:
      unit.extend_ask = 1;
      break;
    default:
      unit.extend_ask = 1;
      return false;
  }
  // Comes before the track's own sectors are written: the new tracks are filled with zeros here,
  // and the caller then writes the dirty one over them.
  drive_extend_image_40(drive);
  return true;
}

}  // namespace

// Zones outside the table are clamped to its nearest end, so the index is always valid.
int drive_zone_track_size(int zone) { return zone_track_sizes[std::clamp(zone, 0, DRIVE_ROT_ZONES - 1)]; }

int drive_track_zone_1541(int track) {
  // Clamping to the table's range means the last row catches whatever the earlier ones do not.
  const int t = std::clamp(track, 1, DRIVE_TRACKS_1541_TABLE);
  for (const zone_row &z : zones_1541)
    if (t <= z.last_track) return z.zone;
  return 0;
}

// Side 1 repeats side 0: track 53 becomes 53 - 35 = 18 and so lies in zone 2.
int drive_track_zone_1571(int track) {
  const int t = std::clamp(track, 1, DRIVE_TRACKS_1571_TABLE);
  return drive_track_zone_1541(t > TRACKS_PER_SIDE_1571 ? t - TRACKS_PER_SIDE_1571 : t);
}

namespace {

void size_track(drive_unit &unit, int track, int zone) {
  unit.track_sizes[track - 1] = drive_zone_track_size(zone);
  // The zone is stored for each byte position of the slot, so the whole slot gets the same value.
  std::memset(unit.zone_map[track - 1], zone, DRIVE_GCR_TRACK_SLOT);
}

}  // namespace

void drive_size_tracks(drive_unit *unit, drive_zone_table table) {
  if (table == drive_zone_table::d1541) {
    for (int t = 1; t <= DRIVE_TRACKS_1541_TABLE; t++) size_track(*unit, t, drive_track_zone_1541(t));
  } else {
    for (int t = 1; t <= DRIVE_TRACKS_1571_TABLE; t++) size_track(*unit, t, drive_track_zone_1571(t));
  }
}

// Tracks beyond the 1541 table take their zones from the 1571 table: track 43 counts as track 8 of
// side 1, zone 3, 7692 bytes.
void drive_size_tracks_default(drive_unit *unit) {
  drive_size_tracks(unit, drive_zone_table::d1541);
  for (int t = DRIVE_TRACKS_1541_TABLE + 1; t <= DRIVE_GCR_TRACKS; t++) size_track(*unit, t, drive_track_zone_1571(t));
}

int drive_fetch_disk_id(int drive) {
  drive_unit &unit = drive_units[drive];
  if (unit.image == nullptr) return -1;
  uint8_t bam[DISK_SECTOR_SIZE];
  const int rc = read_sector(*unit.image, bam, DIR_TRACK, BAM_SECTOR);
  // Only a clean read replaces the stored ID. The result is passed on as it is, and
  // drive_insert_image rejects just the negative ones.
  if (rc == 0) {
    unit.disk_id[0] = bam[BAM_DISK_ID];
    unit.disk_id[1] = bam[BAM_DISK_ID + 1];
  }
  return rc;
}

void drive_build_gcr_from_image(int drive) {
  drive_unit &unit = drive_units[drive];
  if (unit.image == nullptr) return;
  const virtual_drive &image = *unit.image;
  const int type = drive_contexts[drive].type;
  if (image.drive_type == DISK_DRIVE_1541 && fits_1541_table(type)) drive_size_tracks(&unit, drive_zone_table::d1541);
  if (image.drive_type == DISK_DRIVE_1571 || type == DRIVE_TYPE_1571 || type == DRIVE_TYPE_2031)
    drive_size_tracks(&unit, drive_zone_table::d1571);
  // Puts the head back on its present half track now that the track sizes may have changed.
  drive_place_head(unit.half_track, &unit);

  std::array<uint8_t, GCR_BLOCK_BYTES> block;
  const int tracks = std::min(image.tracks, DRIVE_GCR_TRACKS);
  for (int t = 1; t <= tracks; t++) {
    uint8_t *slot = unit.gcr_data[t - 1];
    // The slot starts as all SYNC, so gaps, unused space and sectors that could not be read hold
    // no stray data.
    std::memset(slot, GCR_SYNC, DRIVE_GCR_TRACK_SLOT);
    const int sectors = image_sectors(image, t);
    // Stops at the last sector that fits whole into the slot, so the encoder never writes into the
    // next track.
    for (int s = 0; s < sectors && (s + 1) * static_cast<int>(GCR_SECTOR_BYTES) <= DRIVE_GCR_TRACK_SLOT; s++) {
      block[0] = GCR_DATA_ID;
      if (read_sector(image, &block[BLOCK_DATA], t, s) < 0) {
        log_err(drive_contexts[drive].log, "Cannot read T:%d S:%d from disk image.", t, s);
        // The sector's place stays SYNC, with no header for the drive to find, while the following
        // sectors keep their positions.
        continue;
      }
      // XOR of the 256 data bytes without the block ID: a sector of zeros with a single 0x41 gives
      // 0x41.
      uint8_t sum = 0;
      for (int i = 0; i < DISK_SECTOR_SIZE; i++) sum ^= block[BLOCK_DATA + i];
      block[BLOCK_CHECKSUM] = sum;
      block[BLOCK_CHECKSUM + 1] = block[BLOCK_CHECKSUM + 2] = 0;
      gcr_encode_sector(block, std::span<uint8_t, GCR_SECTOR_BYTES>(slot + GCR_SECTOR_BYTES * s, GCR_SECTOR_BYTES),
                        static_cast<uint8_t>(t), static_cast<uint8_t>(s), unit.disk_id[0], unit.disk_id[1]);
    }
  }
}

// Returns the position just behind the header's first coded group, or null if no header matches.
// The track is treated as a ring, so a SYNC or header running over its end is still read whole.
uint8_t *drive_scan_for_header(int track, int sector, int, uint8_t *start, int length) {
  if (start == nullptr || length <= 0) return nullptr;
  uint8_t *const end = start + length;
  uint8_t *p = start;
  bool wrapped = false;
  auto advance = [&] {
    if (++p == end) {
      p = start;
      wrapped = true;
    }
  };
  for (;;) {
    // This search does not wrap: reaching the end without another SYNC means all the start
    // positions have been tried.
    while (*p != GCR_SYNC)
      if (++p == end) return nullptr;
    for (int count = 0; *p == GCR_SYNC;) {
      advance();
      // A track of nothing but SYNC would otherwise keep this loop going round for ever.
      if (++count >= length) return nullptr;
    }
    std::array<uint8_t, GCR_GROUP_CODED_BYTES> coded;
    for (uint8_t &b : coded) {
      b = *p;
      advance();
    }
    std::array<uint8_t, GCR_GROUP_BYTES> header;
    gcr_decode_group(coded, header);
    // Byte 1 of the group is not looked at; the sector is byte 2 and the track byte 3.
    if (header[0] == GCR_HEADER_ID && header[2] == sector && header[3] == track) return p;
    // The scan has passed the end of the track once, so any further SYNC would have been seen
    // already.
    if (wrapped) return nullptr;
  }
}

// Starts behind the header found by drive_scan_for_header and returns the first byte after the
// next SYNC, wrapping at the end of the track. A header pointer outside the track gives null.
uint8_t *drive_find_data_block(const uint8_t *header, uint8_t *start, int length) {
  if (header == nullptr || start == nullptr || length <= 0 || header < start || header >= start + length)
    return nullptr;
  uint8_t *const end = start + length;
  // Takes the writable pointer from start, as header points to const bytes.
  uint8_t *p = start + (header - start);
  auto advance = [&] {
    if (++p == end) p = start;
  };
  int looked = 0;
  // Skips the rest of the header and the gap. Giving up after 500 bytes without a SYNC keeps a
  // header that lost its block from being paired with data far away.
  while (*p != GCR_SYNC) {
    if (++looked >= DATA_SYNC_REACH) return nullptr;
    advance();
  }
  for (int count = 0; *p == GCR_SYNC;) {
    advance();
    if (++count >= length) return nullptr;
  }
  return p;
}

// Must run while the image is still bound and before the track's bytes are discarded; with no
// image or no change it does nothing.
void drive_flush_track(int drive) {
  drive_unit &unit = drive_units[drive];
  if (unit.image == nullptr || !unit.track_dirty) return;
  const virtual_drive &image = *unit.image;
  // Both half positions belong to the same track: half tracks 36 and 37 give 18.
  const int track = unit.half_track / 2;
  if (image.is_gcr) {
    // The dirty flag is cleared only when the hook reports success, so a failed save is tried
    // again at the next flush.
    if (drive_disk_hooks.save_g64_track != nullptr && drive_disk_hooks.save_g64_track(track, drive) == 0)
      unit.track_dirty = 0;
    return;
  }
  if (image.drive_type == DISK_DRIVE_1541) {
    if (track > DRIVE_LAST_WRITTEN_TRACK_1541) return;
    if (track > image.tracks && !may_write_beyond_image(drive)) return;
  } else if (image.drive_type == DISK_DRIVE_1571) {
    if (track > DRIVE_LAST_WRITTEN_TRACK_1571) return;
  }
  const int sectors = image_sectors(image, track);
  // Cleared before the sectors are written: a sector that fails below is logged and skipped, and
  // its old contents stay in the image.
  unit.track_dirty = 0;
  std::array<uint8_t, GCR_BLOCK_BYTES> block;
  const log_handle log = drive_contexts[drive].log;
  for (int s = 0; s < sectors; s++) {
    const uint8_t *header = drive_scan_for_header(track, s, drive, unit.track_data, unit.track_size);
    if (header == nullptr) {
      log_err(log, "Could not find header of T:%d S:%d.", track, s);
      continue;
    }
    const uint8_t *data = drive_find_data_block(header, unit.track_data, unit.track_size);
    if (data == nullptr) {
      log_err(log, "Could not find data sync of T:%d S:%d.", track, s);
      continue;
    }
    drive_flush_sector(block.data(), data, drive, track, s);
  }
}

// The caller's buffer must have room for GCR_BLOCK_BYTES; it receives the decoded block with its
// ID and checksum, of which only the 256 data bytes go to the image.
void drive_flush_sector(uint8_t *buffer, const uint8_t *data, int drive, int track, int sector) {
  const drive_unit &unit = drive_units[drive];
  const log_handle log = drive_contexts[drive].log;
  const std::span<uint8_t, GCR_BLOCK_BYTES> block(buffer, GCR_BLOCK_BYTES);
  const std::span<const uint8_t> on_track(unit.track_data, static_cast<size_t>(std::max(unit.track_size, 0)));
  // A position off the track decodes to a zeroed block, which has no data ID.
  const size_t position = data >= unit.track_data ? static_cast<size_t>(data - unit.track_data) : on_track.size();
  gcr_decode_sector(block, on_track, position);
  // Without the data ID the bytes are not a data block, so the image keeps its old sector.
  if (block[0] != GCR_DATA_ID) {
    log_err(log, "Could not find data block id of T:%d S:%d.", track, sector);
    return;
  }
  if (unit.image == nullptr || write_sector(*unit.image, &block[BLOCK_DATA], track, sector) < 0)
    log_err(log, "Could not update T:%d S:%d.", track, sector);
}

void drive_extend_image_40(int drive) {
  drive_unit &unit = drive_units[drive];
  if (unit.image == nullptr) return;
  virtual_drive &image = *unit.image;
  // The error bytes of a 35-track image lie where track 36 goes: keep them
  // and write them behind track 40, "no error" for the new blocks.
  std::array<uint8_t, DISK_MAX_BLOCKS> errors;
  uint8_t *errors_at = errors.data();
  // Read while image.tracks still has the old count, which is passed along to locate the error
  // bytes.
  const bool keep_errors =
      image.error_info &&
      disk_image_error_info_io(&errors_at, image.image_fd, image.drive_type, image.tracks, image.plain_image,
                               DISK_ERROR_INFO_CLEAR | DISK_ERROR_INFO_READ) == 0;
  // The new count must be in place before the error bytes are written back, since it is what puts
  // them behind track 40.
  image.tracks = EXTEND_LAST_TRACK;
  image.blocks = EXTENDED_BLOCKS;
  const uint8_t zeros[DISK_SECTOR_SIZE] = {};
  const log_handle log = drive_contexts[drive].log;
  // Writing the tracks in ascending order makes the image file grow block by block. A failed write
  // is logged and the remaining sectors are still tried.
  for (int t = EXTEND_FIRST_TRACK; t <= EXTEND_LAST_TRACK; t++)
    for (int s = 0; s < EXTEND_SECTORS; s++)
      if (write_sector(image, zeros, t, s) < 0) log_err(log, "Could not update T:%d S:%d.", t, s);
  if (keep_errors &&
      disk_image_error_info_io(&errors_at, image.image_fd, image.drive_type, image.tracks, image.plain_image,
                               DISK_ERROR_INFO_WRITE) < 0)
    log_err(log, "Could not keep the error bytes of the extended image.");
}
