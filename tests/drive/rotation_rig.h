// Drive 0's disk mechanics without a drive processor: a record set up as the
// drive core's start-up leaves it, a clock of the test's own, and images
// made by cc1541 bound as the disk-image layer binds them.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/util.h"
#include "drive/drive.h"
#include "drive/gcr.h"
#include "drive/rotation.h"
#include "media/diskimage.h"
#include "media/vdrive.h"
#include "media/zfile_test_support.h"
#include "support/tempdir.h"

namespace rotation_test {

// Cycles per GCR byte in each zone at 1 MHz (8 bits at 250000, 266667,
// 285714 and 307692 bits per second).
constexpr uint32_t cycles_per_byte[DRIVE_ROT_ZONES] = {32, 30, 28, 26};

class RotationRig : public ::testing::Test {
 protected:
  void SetUp() override {
    drive_core_forget();
    drive_disk_hooks = {};
    clock_ = 0;
    unit().clk = &clock_;
    ctx().type = DRIVE_TYPE_1541;
    unit().read_mode = 1;
    unit().mode_request = DRIVE_PCR_READ_MODE;
    unit().write_byte = DRIVE_WRITE_BYTE_START;
    drive_size_tracks_default(&unit());
    drive_restart_rotation(DRIVE_ROT_1MHZ, 0);
    select_zone(0);
    drive_place_head(DRIVE_START_HALF_TRACK, &unit());
  }
  void TearDown() override {
    if (unit().image != nullptr) drive_remove_image(unit().image);
    drive_disk_hooks = {};
    drive_core_forget();
    for (int fd : fds_) close(fd);
    fds_.clear();
  }

  static drive_unit &unit() { return drive_units[0]; }
  static drive_context &ctx() { return drive_contexts[0]; }
  void motor_on() { ctx().byte_ready_bits = DRIVE_BYTE_READY_ACTIVE; }
  void select_zone(int zone) { unit().rot_table = unit().rot_tables[zone]; }
  // The head at a byte of the track under it, at a byte boundary, now.
  void put_head_at(int offset) {
    unit().head_offset = offset;
    unit().bit_count = 0;
    unit().rot_frac = 0;
    unit().rot_last_clk = clock_;
  }
  // Turns the disk cycle by cycle until the head has passed one byte; the cycles it took.
  uint32_t turn_one_byte() {
    const int32_t from = unit().head_offset;
    uint32_t cycles = 0;
    while (unit().head_offset == from && cycles < 1000) {
      clock_++;
      cycles++;
      drive_spin_disk(&unit());
    }
    return cycles;
  }
  // Writes the bytes at the head in write mode, one byte boundary each.
  void write_at_head(const uint8_t *bytes, size_t count) {
    unit().read_mode = 0;
    for (size_t i = 0; i < count; i++) {
      unit().write_byte = bytes[i];
      turn_one_byte();
    }
    unit().read_mode = 1;
  }

  // An image made by cc1541 with a file of `file_bytes` pseudo-random bytes;
  // "" when the tool failed. Skips when cc1541 is missing.
  std::string make_image(const std::string &name, std::vector<std::string> options, size_t file_bytes) {
    const std::string prog = dir_.file(name + ".prg");
    std::string data(file_bytes, '\0');
    uint32_t x = 12345;
    for (char &c : data) {
      x = x * 1103515245u + 12345u;
      c = static_cast<char>(x >> 16);
    }
    trel_test::write_file(prog, data);
    const std::string path = dir_.file(name);
    std::vector<std::string> words = {"cc1541", "-q", "-n", "ROTATION", "-i", "R7"};
    words.insert(words.end(), options.begin(), options.end());
    for (const std::string &w : std::vector<std::string>{"-f", "PROG", "-w", prog, path}) words.push_back(w);
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const std::string out = dir_.file(name + ".out");
    if (command_run_redirected("cc1541", argv.data(), out.c_str(), out.c_str()) != 0) return "";
    return path;
  }
  // Binds the image file to the unit's record as the disk-image layer does.
  bool bind(const std::string &path, int flags = O_RDWR) {
    const int fd = open(path.c_str(), flags);
    if (fd < 0) return false;
    fds_.push_back(fd);
    disk_image_file d = {};
    if (disk_image_identify(fd, &d) != 0) return false;
    vdrive_bind_image(&image_, fd, path.c_str(), d, flags == O_RDONLY ? 1 : 0);
    image_.unit = 8;
    return true;
  }
  std::array<uint8_t, DISK_SECTOR_SIZE> image_sector(int track, int sector) {
    std::array<uint8_t, DISK_SECTOR_SIZE> s = {};
    EXPECT_EQ(disk_image_read_sector(image_.image_fd, image_.drive_type, s.data(), track, sector,
                                     image_.plain_image, 0, 8),
              0);
    return s;
  }

  uint32_t clock_ = 0;
  trel_test::TempDir dir_;
  virtual_drive image_ = {};
  std::vector<int> fds_;
};

// The 260-byte data block of a sector's 256 bytes.
inline std::array<uint8_t, GCR_BLOCK_BYTES> data_block(const uint8_t *bytes, uint8_t id = GCR_DATA_ID) {
  std::array<uint8_t, GCR_BLOCK_BYTES> block = {};
  block[0] = id;
  uint8_t sum = 0;
  for (int i = 0; i < DISK_SECTOR_SIZE; i++) sum ^= block[1 + i] = bytes[i];
  block[257] = sum;
  return block;
}

// 256 bytes counting up from seed.
inline std::array<uint8_t, DISK_SECTOR_SIZE> counting(int seed) {
  std::array<uint8_t, DISK_SECTOR_SIZE> s;
  for (int i = 0; i < DISK_SECTOR_SIZE; i++) s[i] = static_cast<uint8_t>(seed + i);
  return s;
}

}  // namespace rotation_test
