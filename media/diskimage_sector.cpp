// Reading and writing 256-byte sectors and the error bytes of an image. A
// G64 image on unit 8 or 9 goes through that drive's GCR data; every other
// image through its file, a block at block x 256 (+64 behind a header).
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/util.h"
#include "media/diskimage.h"

disk_image_gcr_calls disk_image_gcr = {};

namespace {

constexpr int FIRST_GCR_UNIT = 8;  // units 8 and 9 are drives 0 and 1
constexpr int LAST_GCR_UNIT = 9;

enum class sector_route { file, gcr };

off_t block_offset(int block, int plain_image) {
  return static_cast<off_t>(block) * DISK_SECTOR_SIZE + (plain_image ? 0 : DISK_HEADER_SIZE);
}

// Where a sector lies: 0 with its route (the file offset for the file
// route), -1 without an image or outside the geometry, -2 for a G64 image on
// a unit without GCR data.
int sector_place(int fd, int drive_type, int track, int sector, int plain_image, int is_gcr,
                 int unit, sector_route *route, off_t *offset) {
  if (fd < 0) return -1;
  if (is_gcr) {
    if (unit < FIRST_GCR_UNIT || unit > LAST_GCR_UNIT) {
      log_err(vdrive_log(), "G64 images can only be used on units 8 and 9.");
      return -2;
    }
    *route = sector_route::gcr;
    return 0;
  }
  const int block = disk_image_ts_to_block(drive_type, track, sector);
  if (block < 0) return -1;
  *route = sector_route::file;
  *offset = block_offset(block, plain_image);
  return 0;
}

int sector_from_gcr(int track, int sector, uint8_t *buffer, int unit) {
  if (!disk_image_gcr.sector_from_gcr) return -1;
  return disk_image_gcr.sector_from_gcr(track, sector, buffer, unit - FIRST_GCR_UNIT);
}

int sector_to_gcr(int track, int sector, const uint8_t *buffer, int unit) {
  if (!disk_image_gcr.sector_to_gcr) return -1;
  return disk_image_gcr.sector_to_gcr(track, sector, buffer, unit - FIRST_GCR_UNIT);
}

}  // namespace

ssize_t disk_image_read_at(int fd, void *buf, size_t count, off_t offset) {
  ssize_t n;
  do {
    n = pread(fd, buf, count, offset);
  } while (n < 0 && errno == EINTR);
  return n;
}

ssize_t disk_image_write_at(int fd, const void *buf, size_t count, off_t offset) {
  ssize_t n;
  do {
    n = pwrite(fd, buf, count, offset);
  } while (n < 0 && errno == EINTR);
  return n;
}

int disk_image_read_sector(int fd, int drive_type, uint8_t *buffer, int track, int sector,
                           int plain_image, int is_gcr, int unit) {
  sector_route route;
  off_t offset = 0;
  const int rc = sector_place(fd, drive_type, track, sector, plain_image, is_gcr, unit, &route, &offset);
  if (rc < 0) return rc;
  if (route == sector_route::gcr ? sector_from_gcr(track, sector, buffer, unit) < 0
                                 : disk_image_read_at(fd, buffer, DISK_SECTOR_SIZE, offset) < DISK_SECTOR_SIZE) {
    log_err(vdrive_log(), "Error reading from disk image.");
    return -2;
  }
  return 0;
}

int disk_image_write_sector(int fd, int drive_type, const uint8_t *buffer, int track, int sector,
                            int plain_image, int is_gcr, int unit) {
  sector_route route;
  off_t offset = 0;
  const int rc = sector_place(fd, drive_type, track, sector, plain_image, is_gcr, unit, &route, &offset);
  if (rc < 0) return rc;
  if (route == sector_route::gcr) {
    if (sector_to_gcr(track, sector, buffer, unit) < 0) {
      log_err(vdrive_log(), "Error writing disk image.");
      return -2;
    }
    return 0;
  }
  const ssize_t n = disk_image_write_at(fd, buffer, DISK_SECTOR_SIZE, offset);
  if (n == DISK_SECTOR_SIZE) return 0;
  char text[128];
  if (n < 0)
    std::snprintf(text, sizeof text, "%s", std::strerror(errno));
  else
    std::snprintf(text, sizeof text, "only %d of %d bytes written", static_cast<int>(n), DISK_SECTOR_SIZE);
  log_err(vdrive_log(), "Cannot write T:%d S:%d: %s", track, sector, text);
  return -2;
}

int disk_image_error_info_io(uint8_t **error_bytes, int fd, int drive_type, int tracks,
                             int plain_image, int flags) {
  if (!*error_bytes) {
    *error_bytes = static_cast<uint8_t *>(mem_alloc(DISK_MAX_BLOCKS));
    std::memset(*error_bytes, DISK_ERROR_BYTE_NONE, DISK_MAX_BLOCKS);
  } else if (flags & DISK_ERROR_INFO_CLEAR) {
    std::memset(*error_bytes, DISK_ERROR_BYTE_NONE, DISK_MAX_BLOCKS);
  }
  // A drive type without a block count has no error bytes to transfer.
  const int blocks = disk_image_blocks(drive_type, tracks);
  const off_t offset = block_offset(blocks, plain_image);
  if (flags & DISK_ERROR_INFO_READ) {
    if (blocks < 0 || disk_image_read_at(fd, *error_bytes, static_cast<size_t>(blocks), offset) < blocks) {
      log_err(vdrive_log(), "Floppy image read error.");
      return -2;
    }
  }
  if (flags & DISK_ERROR_INFO_WRITE) {
    if (blocks < 0 || disk_image_write_at(fd, *error_bytes, static_cast<size_t>(blocks), offset) < blocks) {
      log_err(vdrive_log(), "Floppy image write error.");
      return -2;
    }
  }
  return 0;
}
