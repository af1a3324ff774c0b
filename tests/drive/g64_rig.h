// The fixture of the G64 tests: drive 0 (unit 8) with a G64 file of the
// test's own bound to it as the virtual drive's image, and its log captured.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drive/drive.h"
#include "drive/g64.h"
#include "drive/g64_fixture.h"
#include "media/diskimage.h"
#include "media/vdrive.h"
#include "support/log_capture.h"
#include "support/tempdir.h"

namespace g64_test {

constexpr int D = 0;  // drive 0, unit 8
constexpr size_t SLOT_BYTES = DRIVE_GCR_TRACK_SLOT;

// n bytes that differ by seed.
inline std::vector<uint8_t> pattern(size_t n, int seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; i++) v[i] = static_cast<uint8_t>(i * 13 + seed * 7 + 1);
  return v;
}

// Tracks 1..count of lengths 5000 + 60 t, bytes by track, speed t mod 4.
inline std::vector<track> numbered_tracks(int count) {
  std::vector<track> tracks;
  for (int t = 1; t <= count; t++)
    tracks.push_back({.bytes = pattern(static_cast<size_t>(5000 + 60 * t), t), .speed = static_cast<uint32_t>(t % 4),
                      .speed_map = {}});
  return tracks;
}

// The 32-bit little-endian value at a file offset.
inline uint32_t get32(const std::string &file, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; i++) v |= static_cast<uint32_t>(static_cast<uint8_t>(file[at + i])) << (8 * i);
  return v;
}

class G64Test : public ::testing::Test {
 protected:
  void SetUp() override {
    drive_core_forget();
    drive_g64_install_hooks();
    static const log_handle drive8 = log_source_open("Drive 8");
    drive_contexts[D].log = drive8;
    drive_units[D].half_track = DRIVE_START_HALF_TRACK;
    image_ = std::make_unique<virtual_drive>();
  }
  void TearDown() override {
    drive_units[D].image = nullptr;
    if (fd_ >= 0) close(fd_);
  }

  // The file as drive 0's bound G64 image, its track count from its header.
  void bind(const std::string &file, int flags = O_RDWR) {
    trel_test::write_file(path(), file);
    if (fd_ >= 0) close(fd_);
    fd_ = open(path().c_str(), flags);
    ASSERT_GE(fd_, 0);
    image_->image_fd = fd_;
    image_->unit = DRIVE_FIRST_UNIT + D;
    image_->drive_type = DISK_DRIVE_1541;
    image_->is_gcr = 1;
    image_->tracks = file.size() > 9 ? static_cast<uint8_t>(file[9]) / 2 : 0;
    drive_units[D].image = image_.get();
  }
  std::string path() const { return dir_.file("image.g64"); }
  std::string log_since(size_t from) { return log_.text().substr(from); }

  std::vector<uint8_t> slot(int t) const {
    const uint8_t *s = drive_units[D].gcr_data[t - 1];
    return std::vector<uint8_t>(s, s + drive_units[D].track_sizes[t - 1]);
  }

  int read_sector(int t, int s, uint8_t *buf) {
    return disk_image_read_sector(fd_, DISK_DRIVE_1541, buf, t, s, 0, 1, DRIVE_FIRST_UNIT + D);
  }
  int write_sector(int t, int s, const uint8_t *buf) {
    return disk_image_write_sector(fd_, DISK_DRIVE_1541, buf, t, s, 0, 1, DRIVE_FIRST_UNIT + D);
  }

  trel_test::TempDir dir_;
  trel_test::LogCapture log_;
  std::unique_ptr<virtual_drive> image_;
  int fd_ = -1;
};

}  // namespace g64_test
