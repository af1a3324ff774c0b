// Recognising a disk image: a K4M file by its header, a D64, D71 or D81 by
// its size and then its block count read from the file, else a G64 by its
// header. Plain images get a header of their own so that every format is
// described from a header alike.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "media/diskimage.h"

namespace {

constexpr int PLAIN_VERSION_MAJOR = 1;  // the version a plain or G64 image is described with
constexpr int PLAIN_VERSION_MINOR = 2;

constexpr off_t SIZE_D64_35 = 174848;
constexpr off_t SIZE_D64_35_ERRORS = 175531;
constexpr off_t SIZE_D64_40 = 196608;
constexpr off_t SIZE_D64_40_ERRORS = 197376;
constexpr off_t SIZE_D71 = 349696;
constexpr off_t SIZE_D81 = 819200;

// The D64 block count: from the last block of a 35-track image on, up to a
// 40-track image with its error bytes.
constexpr int D64_FIRST_BLOCK = 682;
constexpr int D64_LAST_BLOCK = 771;
constexpr int D64_BLOCKS_35 = 683;
constexpr int D64_BLOCKS_35_ERRORS = 685;  // 683 blocks and 683 error bytes...
constexpr int D64_ERRORS_35_REST = 171;    // ...of which 171 lie behind the last full block
constexpr int D64_BLOCKS_40 = 768;
constexpr int D64_BLOCKS_40_ERRORS = 771;
constexpr int D64_TRACKS_35 = 35;
constexpr int D64_TRACKS_40 = 40;

// The D71 and D81 checks: count from first_block (the last one of the image);
// exactly `blocks` full blocks are accepted.
struct plain_check_row {
  int first_block;
  int last_block;  // counting stops past this
  int blocks;
  int type_code;
  int tracks;
};

constexpr plain_check_row d71_check = {
    .first_block = 1365, .last_block = 1372, .blocks = 1366, .type_code = DISK_TYPE_CODE_1571, .tracks = 70};
constexpr plain_check_row d81_check = {
    .first_block = 3199, .last_block = 3213, .blocks = 3200, .type_code = DISK_TYPE_CODE_1581, .tracks = 80};

// Reads 256-byte blocks from first_block on while they are full; the block
// number after the last full one. *rest: what the last read delivered.
int count_full_blocks(int fd, int first_block, int last_block, ssize_t *rest) {
  uint8_t block[DISK_SECTOR_SIZE];
  int count = first_block;
  for (;;) {
    const ssize_t n = disk_image_read_at(fd, block, sizeof block, static_cast<off_t>(count) * DISK_SECTOR_SIZE);
    *rest = n;
    if (n < DISK_SECTOR_SIZE) break;
    if (++count > last_block) {
      log_info(vdrive_log(), "Nice try.");
      break;
    }
  }
  return count;
}

void build_header(uint8_t *header, int type_code, int tracks, int second_side, int error_info) {
  std::memset(header, 0, DISK_HEADER_SIZE);
  std::memcpy(header, K4M_MAGIC, sizeof K4M_MAGIC);
  header[K4M_VERSION_MAJOR] = PLAIN_VERSION_MAJOR;
  header[K4M_VERSION_MINOR] = PLAIN_VERSION_MINOR;
  header[K4M_TYPE_CODE] = static_cast<uint8_t>(type_code);
  header[K4M_TRACKS] = static_cast<uint8_t>(tracks);
  header[K4M_SECOND_SIDE] = static_cast<uint8_t>(second_side);
  header[K4M_ERROR_INFO] = static_cast<uint8_t>(error_info);
}

int check_plain(int fd, uint8_t *header, const plain_check_row &row) {
  ssize_t rest = 0;
  const int count = count_full_blocks(fd, row.first_block, row.last_block, &rest);
  if (count == row.first_block) {
    log_info(vdrive_log(), "Cannot read block %d.", count);
    return -1;
  }
  if (count != row.blocks) return -1;
  build_header(header, row.type_code, row.tracks, 1, 0);
  return 0;
}

// Fills the description from a 64-byte header; 0, or -9 for a track count
// that is not a track of the image's drive type.
int describe_from_header(const uint8_t *header, disk_image_file *out) {
  out->version_major = header[K4M_VERSION_MAJOR];
  out->version_minor = header[K4M_VERSION_MINOR];
  out->type_code = header[K4M_TYPE_CODE];
  out->tracks = header[K4M_TRACKS];
  out->sides = header[K4M_SECOND_SIDE] ? 2 : 1;
  out->error_info = header[K4M_ERROR_INFO];
  const int drive_type = disk_image_drive_type(out->type_code);
  out->format_letter = drive_type == DISK_DRIVE_1581 ? 'D' : 'A';
  if (out->tracks == 0) out->tracks = K4M_DEFAULT_TRACKS;
  if (disk_image_ts_to_block(drive_type, out->tracks, 1) < 0) return -9;
  std::memcpy(out->disk_name, header + K4M_DISK_NAME, DISK_NAME_LENGTH);
  out->disk_name[DISK_NAME_LENGTH] = '\0';
  return 0;
}

}  // namespace

int disk_image_check_d64(int fd, uint8_t *header) {
  ssize_t rest = 0;
  const int count = count_full_blocks(fd, D64_FIRST_BLOCK, D64_LAST_BLOCK, &rest);
  int tracks = 0, error_info = 0;
  switch (count) {
    case D64_FIRST_BLOCK:
      log_info(vdrive_log(), "Cannot read block %d.", count);
      return -1;
    case D64_BLOCKS_35:
      tracks = D64_TRACKS_35;
      break;
    case D64_BLOCKS_35_ERRORS:
      if (rest != D64_ERRORS_35_REST) {
        log_info(vdrive_log(), "cannot read block %d.", count);
        return -1;
      }
      tracks = D64_TRACKS_35;
      error_info = 1;
      break;
    case D64_BLOCKS_40:
      tracks = D64_TRACKS_40;
      break;
    case D64_BLOCKS_40_ERRORS:
      tracks = D64_TRACKS_40;
      error_info = 1;
      break;
    default:
      return -1;
  }
  build_header(header, DISK_TYPE_CODE_1541, tracks, 0, error_info);
  return 0;
}

int disk_image_check_d71(int fd, uint8_t *header) { return check_plain(fd, header, d71_check); }

int disk_image_check_d81(int fd, uint8_t *header) { return check_plain(fd, header, d81_check); }

int disk_image_check_g64(const uint8_t *header, disk_image_file *out) {
  if (std::memcmp(header, G64_MAGIC, G64_MAGIC_LENGTH) != 0) return -1;
  if (header[G64_VERSION] != 0) {
    log_info(vdrive_log(), "Import GCR: Wrong GCR image version.");
    return -1;
  }
  const int half_tracks = header[G64_HALF_TRACKS];
  if (half_tracks < G64_MIN_HALF_TRACKS || half_tracks > G64_MAX_HALF_TRACKS) {
    log_info(vdrive_log(), "Import GCR: Invalid number of tracks.");
    return -1;
  }
  const int track_size = header[G64_TRACK_SIZE] | (header[G64_TRACK_SIZE + 1] << 8);
  if (track_size != G64_TRACK_FIELD_SIZE) {
    log_info(vdrive_log(), "Import GCR: Invalid track field number.");
    return -1;
  }
  out->is_gcr = 1;
  out->version_major = PLAIN_VERSION_MAJOR;
  out->version_minor = PLAIN_VERSION_MINOR;
  out->type_code = DISK_TYPE_CODE_1541;
  out->tracks = half_tracks / 2;
  return 0;
}

int disk_image_identify(int fd, disk_image_file *out) {
  uint8_t header[DISK_HEADER_SIZE];
  if (disk_image_read_at(fd, header, sizeof header, 0) < DISK_HEADER_SIZE) {
    log_err(vdrive_log(), "Cannot read image header.");
    return -7;
  }
  *out = {};
  if (std::memcmp(header, K4M_MAGIC, sizeof K4M_MAGIC) != 0) {
    struct stat st;
    if (fstat(fd, &st) != 0) {
      log_err(vdrive_log(), "stat() failed: %s", std::strerror(errno));
      return -9;
    }
    switch (st.st_size) {
      case SIZE_D64_35:
      case SIZE_D64_35_ERRORS:
      case SIZE_D64_40:
      case SIZE_D64_40_ERRORS:
        if (disk_image_check_d64(fd, header) < 0) return -9;
        out->is_d64 = 1;
        break;
      case SIZE_D71:
        if (disk_image_check_d71(fd, header) < 0) return -9;
        out->is_d71 = 1;
        break;
      case SIZE_D81:
        if (disk_image_check_d81(fd, header) < 0) return -9;
        out->is_d81 = 1;
        break;
      default:
        return disk_image_check_g64(header, out) == 0 ? 0 : -9;
    }
  }
  return describe_from_header(header, out);
}
