// G64 images: loading the tracks of the bound image into the drive, writing
// one track back, and the sectors of the disk-image layer searched in the
// drive's GCR data. Every offset and length read from the file is checked
// before it reaches a track slot.
#include "drive/g64.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <span>

#include "core/util.h"
#include "drive/drive.h"
#include "drive/gcr.h"
#include "drive/rotation.h"
#include "media/diskimage.h"
#include "media/vdrive.h"

static_assert(G64_TRACK_FIELD_SIZE == DRIVE_GCR_TRACK_SLOT, "a G64 track field fills one track slot");
static_assert(DRIVE_G64_TRACKS <= DRIVE_GCR_TRACKS);

namespace {

constexpr int LENGTH_BYTES = 2;            // the track length in front of its field
constexpr int ENTRY_BYTES = 4;             // one entry of the track or speed table
constexpr int ZONES_PER_MAP_BYTE = 4;
constexpr int ZONE_BITS = 2;
constexpr uint8_t ZONE_MASK = 0x03;
constexpr int SPEED_MAP_BYTES = (DRIVE_GCR_TRACK_SLOT + ZONES_PER_MAP_BYTE - 1) / ZONES_PER_MAP_BYTE;
constexpr std::size_t BLOCK_CHECKSUM = 257;  // in the 260-byte data block
constexpr std::size_t BLOCK_CODED_BYTES = GCR_BLOCK_GROUPS * GCR_GROUP_CODED_BYTES;  // 325

// The two tables of a G64 file, with the number of half-track entries the
// file's header gives. The speed table begins behind all the offset entries
// (an odd count included).
struct g64_tables {
  int half_tracks;
  uint32_t offsets[G64_MAX_HALF_TRACKS];
  uint32_t speeds[G64_MAX_HALF_TRACKS];
};

bool valid_drive(int drive) { return drive >= 0 && drive < DRIVE_COUNT; }

int entry_of(int track) { return 2 * (track - 1); }

off_t speed_table_at(int half_tracks) { return G64_TRACK_TABLE + ENTRY_BYTES * half_tracks; }

off_t entry_at(off_t table, int entry) { return table + ENTRY_BYTES * entry; }

// The half-track count and both tables of the image behind fd: 0 or -1.
int read_tables(int fd, g64_tables *tables) {
  uint8_t count = 0;
  if (disk_image_read_at(fd, &count, 1, G64_HALF_TRACKS) != 1) return -1;
  if (count < G64_MIN_HALF_TRACKS || count > G64_MAX_HALF_TRACKS) return -1;
  tables->half_tracks = count;
  const size_t bytes = static_cast<size_t>(ENTRY_BYTES) * count;
  if (lseek(fd, G64_TRACK_TABLE, SEEK_SET) < 0 || dword_array_read(fd, tables->offsets, bytes) < 0)
    return -1;
  if (lseek(fd, speed_table_at(count), SEEK_SET) < 0 || dword_array_read(fd, tables->speeds, bytes) < 0)
    return -1;
  return 0;
}

// The drive whose bound image's tables were read; nullptr without an image,
// or with the message logged when its tables cannot be read.
drive_unit *bound_image(int drive, g64_tables *tables, const char *unreadable) {
  if (!valid_drive(drive) || drive_units[drive].image == nullptr) return nullptr;
  drive_unit &unit = drive_units[drive];
  if (read_tables(unit.image->image_fd, tables) < 0) {
    log_err(drive_contexts[drive].log, "%s", unreadable);
    return nullptr;
  }
  return &unit;
}

// Full tracks of the image: its recorded track count, never more than its
// table holds or the slots take.
int image_tracks(const virtual_drive &image, const g64_tables &tables) {
  int tracks = image.tracks;
  if (tracks > tables.half_tracks / 2) tracks = tables.half_tracks / 2;
  if (tracks > DRIVE_G64_TRACKS) tracks = DRIVE_G64_TRACKS;
  return tracks;
}

int write_entry(int fd, off_t at, uint32_t value) {
  if (lseek(fd, at, SEEK_SET) < 0) return -1;
  return dword_array_write(fd, &value, ENTRY_BYTES);
}

void clear_track(drive_unit &unit, int slot) {
  std::memset(unit.gcr_data[slot], GCR_SYNC, DRIVE_GCR_TRACK_SLOT);
  std::memset(unit.zone_map[slot], 0, DRIVE_GCR_TRACK_SLOT);
  unit.track_sizes[slot] = DRIVE_G64_EMPTY_TRACK_SIZE;
}

// One track of the file into its slot: 0, or -1 (logged).
int load_track(int fd, const g64_tables &tables, int track, drive_unit &unit, log_handle log) {
  const int slot = track - 1;
  const off_t at = tables.offsets[entry_of(track)];
  uint8_t length_bytes[LENGTH_BYTES];
  if (disk_image_read_at(fd, length_bytes, sizeof length_bytes, at) != LENGTH_BYTES) {
    log_err(log, "Could not read GCR disk image.");
    return -1;
  }
  const int length = length_bytes[0] | length_bytes[1] << 8;
  if (length < DRIVE_G64_MIN_TRACK_LENGTH || length > DRIVE_GCR_TRACK_SLOT) {
    log_err(log, "Track field length %i is not supported.", length);
    return -1;
  }
  unit.track_sizes[slot] = length;
  if (disk_image_read_at(fd, unit.gcr_data[slot], static_cast<size_t>(length), at + LENGTH_BYTES) != length) {
    log_err(log, "Could not read GCR disk image.");
    return -1;
  }
  uint8_t *zones = unit.zone_map[slot];
  const uint32_t speed = tables.speeds[entry_of(track)];
  if (speed <= DRIVE_G64_MAX_SPEED_ZONE) {
    std::memset(zones, static_cast<int>(speed), DRIVE_GCR_TRACK_SLOT);
    return 0;
  }
  uint8_t map[SPEED_MAP_BYTES];
  const int map_bytes = (length + ZONES_PER_MAP_BYTE - 1) / ZONES_PER_MAP_BYTE;
  if (disk_image_read_at(fd, map, static_cast<size_t>(map_bytes), speed) != map_bytes) {
    log_err(log, "Could not read GCR disk image.");
    return -1;
  }
  for (int i = 0; i < map_bytes * ZONES_PER_MAP_BYTE && i < DRIVE_GCR_TRACK_SLOT; i++)
    zones[i] = (map[i / ZONES_PER_MAP_BYTE] >> (ZONE_BITS * (i % ZONES_PER_MAP_BYTE))) & ZONE_MASK;
  return 0;
}

// The head's pointer and size follow the loaded track under it.
void refresh_head(drive_unit &unit) {
  const int slot = unit.half_track / 2 - 1;
  if (slot < 0 || slot >= DRIVE_GCR_TRACKS) return;
  unit.track_data = unit.gcr_data[slot];
  unit.track_size = unit.track_sizes[slot];
  if (unit.head_offset >= unit.track_size) unit.head_offset = 0;
}

// The slot of a track of the G64 image bound to the drive, with its length;
// nullptr for a track outside the image (track 0 included) or no image.
uint8_t *track_slot(int track, int drive, int *length) {
  if (!valid_drive(drive)) return nullptr;
  drive_unit &unit = drive_units[drive];
  if (unit.image == nullptr || track < 1 || track > unit.image->tracks || track > DRIVE_G64_TRACKS)
    return nullptr;
  *length = unit.track_sizes[track - 1];
  if (*length < 1 || *length > DRIVE_GCR_TRACK_SLOT) return nullptr;
  return unit.gcr_data[track - 1];
}

// The bytes a track stored at `at` may take: up to the nearest track or
// speed map behind it, or the end of the file.
off_t room_at(int fd, const g64_tables &tables, off_t at) {
  struct stat st {};
  off_t end = fstat(fd, &st) == 0 ? st.st_size : at;
  for (int e = 0; e < tables.half_tracks; e++) {
    const off_t track_at = tables.offsets[e];
    const off_t map_at = tables.speeds[e] > DRIVE_G64_MAX_SPEED_ZONE ? tables.speeds[e] : 0;
    if (track_at > at && track_at < end) end = track_at;
    if (map_at > at && map_at < end) end = map_at;
  }
  return end > at ? end - at : 0;
}

// The first byte of the sector's data block in its track, or nullptr.
uint8_t *find_data_block(int track, int sector, int drive, uint8_t *slot, int length) {
  const uint8_t *header = drive_scan_for_header(track, sector, drive, slot, length);
  return header != nullptr ? drive_find_data_block(header, slot, length) : nullptr;
}

}  // namespace

int drive_read_g64_tracks(int drive) {
  g64_tables tables;
  drive_unit *bound = bound_image(drive, &tables, "Could not read GCR disk image.");
  if (bound == nullptr) return -1;
  drive_unit &unit = *bound;
  const log_handle log = drive_contexts[drive].log;
  const int fd = unit.image->image_fd;
  const int tracks = image_tracks(*unit.image, tables);
  for (int track = 1; track <= DRIVE_G64_TRACKS; track++) {
    clear_track(unit, track - 1);
    if (track > tracks || tables.offsets[entry_of(track)] == 0) continue;
    if (load_track(fd, tables, track, unit, log) < 0) return -1;
  }
  refresh_head(unit);
  return 0;
}

int drive_save_g64_track(int track, int drive) {
  g64_tables tables;
  drive_unit *bound = bound_image(drive, &tables, "Could not read GCR disk image header.");
  if (bound == nullptr) return -1;
  drive_unit &unit = *bound;
  const log_handle log = drive_contexts[drive].log;
  const int fd = unit.image->image_fd;
  // Tracks 0 and past the table (a 1571's second side) have no place in the file.
  if (track < 1 || track > image_tracks(*unit.image, tables)) {
    log_err(log, "Track %d has no place in the GCR disk image.", track);
    return -1;
  }
  const int slot = track - 1;
  const int entry = entry_of(track);
  const int length = unit.track_sizes[slot];
  // A length the format cannot hold would make the image unreadable.
  if (length < DRIVE_G64_MIN_TRACK_LENGTH || length > DRIVE_GCR_TRACK_SLOT) {
    log_err(log, "Track field length %i is not supported.", length);
    return -1;
  }
  off_t at = tables.offsets[entry];
  // A file may store its tracks closer than a full field apart: only what
  // fits before the next track, speed map or the end of the file is written,
  // and a track that does not fit there moves to the end of the file.
  size_t written = LENGTH_BYTES + DRIVE_GCR_TRACK_SLOT;
  if (at != 0) {
    const off_t room = room_at(fd, tables, at);
    if (room < LENGTH_BYTES + length)
      at = 0;
    else if (room < static_cast<off_t>(written))
      written = static_cast<size_t>(room);
  }
  const bool appended = at == 0;
  if (appended) {
    at = lseek(fd, 0, SEEK_END);
    if (at <= 0 || at > static_cast<off_t>(UINT32_MAX - written)) {
      log_user_error(log, "Could not extend GCR disk image: track %d is not written.", track);
      return -1;
    }
  }
  uint8_t *data = unit.gcr_data[slot];
  std::memset(data + length, 0, static_cast<size_t>(DRIVE_GCR_TRACK_SLOT - length));
  uint8_t field[LENGTH_BYTES + DRIVE_GCR_TRACK_SLOT];
  field[0] = static_cast<uint8_t>(length);
  field[1] = static_cast<uint8_t>(length >> 8);
  std::memcpy(field + LENGTH_BYTES, data, DRIVE_GCR_TRACK_SLOT);
  // The track before its offset: a failed write leaves no offset into nothing.
  if (disk_image_write_at(fd, field, written, at) != static_cast<ssize_t>(written) ||
      (appended && write_entry(fd, entry_at(G64_TRACK_TABLE, entry), static_cast<uint32_t>(at)) < 0)) {
    log_err(log, "Could not write GCR disk image.");
    return -1;
  }
  const uint8_t *zones = unit.zone_map[slot];
  for (int i = 1; i < length; i++) {
    if (zones[i] != zones[0]) {
      log_err(log, "Saving different speed zones is not supported yet.");
      return 0;
    }
  }
  const uint32_t speed = tables.speeds[entry];
  if (speed > DRIVE_G64_MAX_SPEED_ZONE) {
    log_err(log, "Adding new speed zones is not supported yet.");
    return 0;
  }
  if (write_entry(fd, entry_at(speed_table_at(tables.half_tracks), entry), speed) < 0) {
    log_err(log, "Could not write GCR disk image.");
    return -1;
  }
  return 0;
}

void drive_g64_install_hooks() {
  drive_disk_hooks.read_g64_tracks = drive_read_g64_tracks;
  drive_disk_hooks.save_g64_track = drive_save_g64_track;
  disk_image_gcr = {.sector_from_gcr = drive_sector_from_gcr, .sector_to_gcr = drive_sector_to_gcr};
}

int drive_sector_from_gcr(int track, int sector, uint8_t *buffer, int drive) {
  int length = 0;
  uint8_t *slot = track_slot(track, drive, &length);
  if (slot == nullptr) return -1;
  drive_flush_track(drive);  // a dirty track under the head reaches the file first
  const uint8_t *data = find_data_block(track, sector, drive, slot, length);
  if (data == nullptr) return -1;
  uint8_t block[GCR_BLOCK_BYTES];
  const std::span<const uint8_t> on_track(slot, static_cast<size_t>(length));
  gcr_decode_sector(block, on_track, static_cast<size_t>(data - slot));
  if (block[0] != GCR_DATA_ID) return -1;
  std::memcpy(buffer, block + 1, DISK_SECTOR_SIZE);
  return 0;
}

int drive_sector_to_gcr(int track, int sector, const uint8_t *buffer, int drive) {
  int length = 0;
  uint8_t *slot = track_slot(track, drive, &length);
  if (slot == nullptr) return -1;
  uint8_t *data = find_data_block(track, sector, drive, slot, length);
  if (data == nullptr) return -1;
  uint8_t block[GCR_BLOCK_BYTES] = {};
  block[0] = GCR_DATA_ID;
  std::memcpy(block + 1, buffer, DISK_SECTOR_SIZE);
  for (int i = 0; i < DISK_SECTOR_SIZE; i++) block[BLOCK_CHECKSUM] ^= buffer[i];
  uint8_t coded[BLOCK_CODED_BYTES];
  for (std::size_t g = 0; g < GCR_BLOCK_GROUPS; g++)
    gcr_encode_group(std::span<const uint8_t, GCR_GROUP_BYTES>(block + g * GCR_GROUP_BYTES, GCR_GROUP_BYTES),
                     std::span<uint8_t, GCR_GROUP_CODED_BYTES>(coded + g * GCR_GROUP_CODED_BYTES,
                                                               GCR_GROUP_CODED_BYTES));
  std::size_t at = static_cast<std::size_t>(data - slot);
  for (uint8_t byte : coded) {
    slot[at] = byte;
    at = at + 1 == static_cast<std::size_t>(length) ? 0 : at + 1;
  }
  return drive_save_g64_track(track, drive);
}
