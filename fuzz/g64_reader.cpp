// Reads arbitrary bytes as a G64 image in drive 0 (unit 8): recognition,
// loading its tracks, every sector of its geometry (and a track and sector
// beyond) through the disk-image layer, a sector written back into the GCR
// data and every track saved again. The first input byte chooses the file:
// the bytes as they are, or a well-formed 35-track image whose tables, or
// whose tracks 1 and 18, the bytes overlay, so that small inputs reach the
// header and data-block searches.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "drive/drive.h"
#include "drive/g64.h"
#include "drive/gcr.h"
#include "fuzz/fuzz_input_file.h"
#include "media/diskimage.h"
#include "media/vdrive.h"

namespace {

constexpr int HALF_TRACKS = 70;
constexpr int TRACKS = HALF_TRACKS / 2;
constexpr size_t TABLES_END = G64_TRACK_TABLE + 8 * HALF_TRACKS;
constexpr size_t FIELD = 2 + G64_TRACK_FIELD_SIZE;
constexpr int TRACK_LENGTH = 7692;  // every track as long as the longest zone's
constexpr size_t SECTOR_SPACING = 360;
constexpr int SHAPES = 3;

enum shape { raw = 0, over_tables = 1, over_tracks = 2 };

virtual_drive image;

int sectors_of(int track) { return track <= 17 ? 21 : track <= 24 ? 19 : track <= 30 ? 18 : 17; }

void put32(std::string &file, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) file[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
}

// A 35-track image with every sector of zeros, all tracks zone 0.
std::string well_formed() {
  std::string file = std::string("GCR-1541") + '\0' + static_cast<char>(HALF_TRACKS) +
                     static_cast<char>(G64_TRACK_FIELD_SIZE & 0xFF) + static_cast<char>(G64_TRACK_FIELD_SIZE >> 8);
  file.resize(TABLES_END, '\0');
  for (int t = 1; t <= TRACKS; t++) {
    put32(file, G64_TRACK_TABLE + 8 * static_cast<size_t>(t - 1), static_cast<uint32_t>(file.size()));
    std::string field(FIELD, static_cast<char>(GCR_SYNC));
    field[0] = static_cast<char>(TRACK_LENGTH & 0xFF);
    field[1] = static_cast<char>(TRACK_LENGTH >> 8);
    for (int s = 0; s < sectors_of(t); s++) {
      uint8_t block[GCR_BLOCK_BYTES] = {};
      block[0] = GCR_DATA_ID;
      auto *out = reinterpret_cast<uint8_t *>(field.data() + 2 + SECTOR_SPACING * static_cast<size_t>(s));
      gcr_encode_sector(block, std::span<uint8_t, GCR_SECTOR_BYTES>(out, GCR_SECTOR_BYTES),
                        static_cast<uint8_t>(t), static_cast<uint8_t>(s), 'A', 'B');
    }
    file += field;
  }
  return file;
}

void overlay(std::string &file, size_t at, const uint8_t *data, size_t size) {
  if (at >= file.size()) return;
  const size_t n = size < file.size() - at ? size : file.size() - at;
  std::memcpy(file.data() + at, data, n);
}

std::string shaped(const uint8_t *data, size_t size) {
  if (size == 0) return std::string();
  const int s = data[0] % SHAPES;
  data++;
  size--;
  if (s == raw) return std::string(reinterpret_cast<const char *>(data), size);
  static const std::string base = well_formed();
  std::string file = base;
  if (s == over_tables) {
    overlay(file, G64_TRACK_TABLE, data, size);
  } else {
    overlay(file, TABLES_END + 2, data, size);
    overlay(file, TABLES_END + 17 * FIELD + 2, data, size);
  }
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string file = shaped(data, size);
  if (!fuzz::input_file(reinterpret_cast<const uint8_t *>(file.data()), file.size())) return 0;
  const int fd = fuzz::input_fd();
  disk_image_file d;
  if (disk_image_identify(fd, &d) != 0 || !d.is_gcr) return 0;
  if (d.tracks < TRACKS || d.tracks > DRIVE_G64_TRACKS) std::abort();
  drive_g64_install_hooks();
  image = virtual_drive{};
  image.image_fd = fd;
  image.unit = DRIVE_FIRST_UNIT;
  image.drive_type = DISK_DRIVE_1541;
  image.is_gcr = 1;
  image.tracks = d.tracks;
  drive_unit &unit = drive_units[0];
  unit.image = &image;
  unit.half_track = DRIVE_START_HALF_TRACK;
  if (drive_read_g64_tracks(0) == 0) {
    for (int t = 1; t <= DRIVE_G64_TRACKS; t++)
      if (unit.track_sizes[t - 1] < 1 || unit.track_sizes[t - 1] > DRIVE_GCR_TRACK_SLOT) std::abort();
    uint8_t buffer[DISK_SECTOR_SIZE];
    for (int t = 0; t <= d.tracks + 1; t++)
      for (int s = 0; s <= (t >= 1 && t <= 42 ? sectors_of(t) : 0); s++) {
        const int rc = disk_image_read_sector(fd, DISK_DRIVE_1541, buffer, t, s, 0, 1, DRIVE_FIRST_UNIT);
        if (rc != 0 && rc != -2) std::abort();
      }
    std::memset(buffer, 0x5A, sizeof buffer);
    disk_image_write_sector(fd, DISK_DRIVE_1541, buffer, 18, 1, 0, 1, DRIVE_FIRST_UNIT);
    for (int t = 0; t <= DRIVE_G64_TRACKS + 1; t++) drive_save_g64_track(t, 0);
  }
  unit.image = nullptr;
  return 0;
}
