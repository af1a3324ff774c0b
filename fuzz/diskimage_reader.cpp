// Reads arbitrary bytes as a disk image: recognition, then every sector of
// the recognised geometry (one track and one sector beyond it as well) and
// the error bytes. The first input byte chooses the file's shape: the bytes
// as they are, or placed at both ends of a file of a plain image's size, or
// as a K4M header in front of a 42-track sector area with error bytes, so
// that the size-based checks see large files from small inputs.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_input_file.h"
#include "media/diskimage.h"

namespace {

constexpr size_t plain_sizes[] = {174848, 175531, 196608, 197376, 349696, 819200};
constexpr size_t plain_shapes = sizeof plain_sizes / sizeof plain_sizes[0];
constexpr size_t header_shape = plain_shapes + 1;
constexpr size_t shape_count = plain_shapes + 2;
constexpr size_t k4m_body = 802 * (DISK_SECTOR_SIZE + 1);

std::string shaped(const uint8_t *data, size_t size) {
  if (size == 0) return std::string();
  const size_t shape = data[0] % shape_count;
  const std::string rest(reinterpret_cast<const char *>(data + 1), size - 1);
  if (shape == 0) return rest;
  if (shape == header_shape) {
    std::string file = rest.substr(0, DISK_HEADER_SIZE);
    file.resize(DISK_HEADER_SIZE, '\0');
    file.resize(DISK_HEADER_SIZE + k4m_body, '\x01');
    return file;
  }
  std::string file(plain_sizes[shape - 1], '\0');
  const size_t n = std::min(rest.size(), file.size());
  file.replace(0, n, rest, 0, n);
  file.replace(file.size() - n, n, rest, 0, n);
  return file;
}

void read_every_sector(int fd, const disk_image_file &d, int drive_type, int plain, int unit) {
  uint8_t buffer[DISK_SECTOR_SIZE];
  for (int t = 0; t <= d.tracks + 1; t++) {
    const int sectors = disk_image_sectors_per_track(drive_type, t);
    for (int s = 0; s <= (sectors < 0 ? 0 : sectors); s++) {
      const int rc = disk_image_read_sector(fd, drive_type, buffer, t, s, plain, d.is_gcr, unit);
      if (rc != 0 && rc != -1 && rc != -2) std::abort();
      if (!d.is_gcr && rc == -1 && disk_image_ts_to_block(drive_type, t, s) >= 0) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string file = shaped(data, size);
  if (!fuzz::input_file(reinterpret_cast<const uint8_t *>(file.data()), file.size())) return 0;
  const int fd = fuzz::input_fd();
  disk_image_file d;
  const int rc = disk_image_identify(fd, &d);
  if (rc != 0) {
    if (rc != -7 && rc != -9) std::abort();
    return 0;
  }
  const int drive_type = disk_image_drive_type(d.type_code);
  if (drive_type < 0 || d.tracks < 1 || d.disk_name[DISK_NAME_LENGTH] != '\0') std::abort();
  if (disk_image_ts_to_block(drive_type, d.tracks, 1) < 0) std::abort();
  const int plain = d.is_d64 | d.is_d71 | d.is_d81;
  read_every_sector(fd, d, drive_type, plain, d.is_gcr ? 8 : 10);
  if (d.is_gcr) read_every_sector(fd, d, drive_type, plain, 10);
  uint8_t *error_bytes = nullptr;
  disk_image_error_info_io(&error_bytes, fd, drive_type, d.tracks, plain,
                           DISK_ERROR_INFO_CLEAR | DISK_ERROR_INFO_READ);
  std::free(error_bytes);
  return 0;
}
