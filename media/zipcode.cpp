/*
 * Turns a set of four packed files into one flat disk image held in memory, and recognises such
 * files. Conversion first lays out where each track starts, then reads the files in order,
 * decoding record after record from a plain file descriptor and copying each sector to its place.
 * The record decoder is shared by recogniser and converter; it leaves the descriptor just after a
 * good record, so records must be read in sequence. The output is written only after all four
 * files have decoded, so a damaged set produces no image.
 */
#include "media/zipcode.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/util.h"
#include "media/zfile.h"

namespace {

constexpr int TRACK_MASK = 0x3f;
constexpr int ENCODING_RUN_LENGTH = 0x80;
constexpr int ENCODING_FILLED = 0x40;

// The records of track 1 the recogniser wants to see after the header.
constexpr int CHECK_HEADER_BYTES = 4;
constexpr int CHECK_RECORDS = 20;

constexpr int SET_FILES = 4;
constexpr int TRACKS = 35;
constexpr int MAX_SECTORS = 21;

struct set_file {
  int header_bytes;  // load address, and the disk ID in the first file
  int first_track;
  int last_track;
};

constexpr std::array<set_file, SET_FILES> set_files = {{
    {.header_bytes = 4, .first_track = 1, .last_track = 8},
    {.header_bytes = 2, .first_track = 9, .last_track = 16},
    {.header_bytes = 2, .first_track = 17, .last_track = 25},
    {.header_bytes = 2, .first_track = 26, .last_track = TRACKS},
}};

int sectors_of_track(int track) {
  if (track <= 17) return 21;
  if (track <= 24) return 19;
  if (track <= 30) return 18;
  return 17;
}

// Reads count bytes, retrying short reads; the number read (less at the end).
size_t read_full(int fd, uint8_t *buf, size_t count) {
  // An error and the end of the file both end the loop, so callers can only compare the count
  // returned with the one they asked for.
  size_t done = 0;
  while (done < count) {
    const ssize_t n = read(fd, buf + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

bool read_byte(int fd, int *value) {
  uint8_t b;
  if (read_full(fd, &b, 1) != 1) return false;
  *value = b;
  return true;
}

bool skip_bytes(int fd, int count) {
  // Holds four bytes, so count must not exceed CHECK_HEADER_BYTES; the headers in set_files are 4
  // or 2.
  uint8_t skipped[CHECK_HEADER_BYTES];
  return read_full(fd, skipped, static_cast<size_t>(count)) == static_cast<size_t>(count);
}

int open_read_only(const char *name) {
  int fd;
  do {
    fd = open(name, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The name of the set's file number (1-4), or "" when the base name does not
// start with a digit 1-4 and '!'.
std::string set_member_name(const char *name, int number) {
  // Only the digit changes and the directory is kept: "d/1!GAME" with number 3 gives "d/3!GAME".
  std::string result = name;
  const size_t slash = result.find_last_of('/');
  const size_t base = slash == std::string::npos ? 0 : slash + 1;
  if (result.size() < base + 2 || result[base] < '1' || result[base] > '4' ||
      result[base + 1] != '!')
    return "";
  result[base] = static_cast<char>('0' + number);
  return result;
}

// Reads one file of the set into the image (the whole of its tracks); 0 or -1.
int read_set_file(const char *file_name, const set_file &part, uint8_t *image,
                  const std::array<long, TRACKS + 1> &track_offset) {
  const int fd = open_read_only(file_name);
  if (fd < 0) {
    log_err(zfile_log(), "Cannot open zipcode file `%s': %s.", file_name, std::strerror(errno));
    return -1;
  }
  int rc = skip_bytes(fd, part.header_bytes) ? 0 : -1;
  for (int track = part.first_track; rc == 0 && track <= part.last_track; track++) {
    const int sectors = sectors_of_track(track);
    // One bit per sector. As many records are read as the track has sectors and repeats are
    // refused, so a track that passes has every sector filled.
    uint32_t seen = 0;
    for (int i = 0; i < sectors; i++) {
      // Cleared for each record because a run-length record may decode to fewer than 256 bytes;
      // the rest then stays zero.
      uint8_t buf[ZIPCODE_SECTOR_SIZE] = {};
      int sector = -1;
      // The range test must come before the shift: a sector byte can be up to 255, too far for a
      // 32-bit mask.
      if (zipcode_read_sector(fd, track, &sector, buf) != 0 || sector < 0 || sector >= sectors ||
          (seen & (1u << sector)) != 0) {
        rc = -1;
        break;
      }
      seen |= 1u << sector;
      // Track 18 starts at 17 * 21 * 256 = 91392, so its sector 1 goes to 91648.
      std::memcpy(image + track_offset[track] + sector * ZIPCODE_SECTOR_SIZE, buf, sizeof buf);
    }
  }
  close(fd);
  if (rc < 0) log_err(zfile_log(), "Zipcode file `%s' is damaged.", file_name);
  return rc;
}

}  // namespace

int zipcode_read_sector(int fd, int track, int *sector, uint8_t *buf) {
  int t, s;
  const bool have_t = read_byte(fd, &t);
  const bool have_s = have_t && read_byte(fd, &s);
  if (have_s) *sector = s;
  if (!have_s || (t & TRACK_MASK) != track) return 1;

  // Tested before the filled bit, so a track byte with both bits set is decoded as run-length.
  if (t & ENCODING_RUN_LENGTH) {
    int length, marker;
    if (!read_byte(fd, &length) || !read_byte(fd, &marker)) return 1;
    int used = 0, out = 0;
    // length counts packed bytes, not decoded ones: a literal uses 1, a run 3 (marker, count,
    // value). With length 4 and marker 0xFE, the bytes 41 FE 05 00 give 0x41 and five zeros.
    while (used < length) {
      int b;
      if (!read_byte(fd, &b)) return 1;
      if (b != marker) {
        if (out >= ZIPCODE_SECTOR_SIZE) return 1;
        buf[out++] = static_cast<uint8_t>(b);
        used += 1;
      } else {
        int count, value;
        if (!read_byte(fd, &count) || !read_byte(fd, &value)) return 1;
        // A count of 0 is accepted and stores nothing.
        if (count > ZIPCODE_SECTOR_SIZE - out) return 1;
        std::memset(buf + out, value, static_cast<size_t>(count));
        out += count;
        used += 3;
      }
    }
    return 0;
  }
  if (t & ENCODING_FILLED) {
    int value;
    if (!read_byte(fd, &value)) return 1;
    std::memset(buf, value, ZIPCODE_SECTOR_SIZE);
    return 0;
  }
  return read_full(fd, buf, ZIPCODE_SECTOR_SIZE) == ZIPCODE_SECTOR_SIZE ? 0 : 1;
}

int zipcode_check_file(const char *name) {
  const int fd = open_read_only(name);
  if (fd < 0) return 0;
  int ok = skip_bytes(fd, CHECK_HEADER_BYTES) ? 1 : 0;
  uint32_t seen = 0;
  for (int i = 0; ok && i < CHECK_RECORDS; i++) {
    uint8_t buf[ZIPCODE_SECTOR_SIZE];
    int sector = -1;
    if (zipcode_read_sector(fd, 1, &sector, buf) != 0 || sector < 0 ||
        sector >= MAX_SECTORS || (seen & (1u << sector)) != 0)
      ok = 0;
    else
      seen |= 1u << sector;
  }
  close(fd);
  return ok;
}

int zipcode_convert(const char *name, const char *image_name) {
  // Indexed by track number from 1; entry 0 is unused.
  std::array<long, TRACKS + 1> track_offset{};
  long size = 0;
  for (int track = 1; track <= TRACKS; track++) {
    track_offset[track] = size;
    // The total comes to 683 sectors, 174848 bytes.
    size += static_cast<long>(sectors_of_track(track)) * ZIPCODE_SECTOR_SIZE;
  }
  std::vector<uint8_t> image(static_cast<size_t>(size));
  for (int number = 1; number <= SET_FILES; number++) {
    const std::string member = set_member_name(name, number);
    if (member.empty()) {
      log_err(zfile_log(), "`%s' is not named as a zipcode file (1!NAME to 4!NAME).", name);
      return -1;
    }
    if (read_set_file(member.c_str(), set_files[number - 1], image.data(), track_offset) < 0)
      return -1;
  }
  if (file_write_all(image_name, image.data(), image.size()) < 0) {
    log_err(zfile_log(), "Cannot write the disk image `%s'.", image_name);
    return -1;
  }
  return 0;
}
