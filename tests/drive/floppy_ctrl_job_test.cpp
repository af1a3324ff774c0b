// The 1581 job trap against a D81 made by cc1541 (skipped when it is not
// installed): the queue set up in drive RAM, results in its job code bytes,
// the sectors in the slot buffers and in the image file, the refusals, and
// the head position bounded to the drive's track slots.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drive/drive.h"
#include "drive/drive_cia.h"
#include "drive/floppy_ctrl.h"
#include "drivecpu_rig.h"
#include "media/diskimage.h"
#include "media/vdrive.h"
#include "media/zfile_test_support.h"
#include "support/log_capture.h"
#include "support/tempdir.h"

using drivecpu_test::ops;
using drivecpu_test::Rig;

namespace {

constexpr int D81_SECTORS_PER_TRACK = 40;
constexpr uint8_t BRK = 0x00;
constexpr uint32_t JOB_TRAP_PC = 0xC0BE, JOB_RESUME_PC = 0xC197;

off_t d81_offset(int track, int sector) {
  return static_cast<off_t>(((track - 1) * D81_SECTORS_PER_TRACK + sector) * DISK_SECTOR_SIZE);
}

struct FloppyJobTest : ::testing::Test {
  Rig rig;
  trel_test::TempDir dir;
  std::string path;
  std::unique_ptr<virtual_drive> image = std::make_unique<virtual_drive>();

  void SetUp() override {
    drive_cia_install_chips();
    for (int d = 0; d < DRIVE_COUNT; d++) {
      rig.set_type(d, DRIVE_TYPE_1581);
      floppy_ctrl_reset_state(d);
      drive_units[d].image = nullptr;
      drive_units[d].half_track = DRIVE_START_HALF_TRACK;
    }
  }
  void TearDown() override {
    for (drive_unit &u : drive_units) u.image = nullptr;
    if (image->image_fd > 0) close(image->image_fd);
  }

  // A D81 with one file, bound to drive d's unit as the virtual drive would.
  bool attach_d81(int d) {
    if (!zfile_test::have_program("cc1541")) return false;
    const std::string payload = dir.file("payload");
    trel_test::write_file(payload, std::string(3000, '\x42'));
    path = dir.file("jobs.d81");
    EXPECT_EQ(zfile_test::run({"cc1541", "-n", "job test", "-i", "jt", "-f", "data", "-w", payload, path}, "/dev/null"), 0);
    image->image_fd = open(path.c_str(), O_RDWR);
    EXPECT_GE(image->image_fd, 0);
    image->drive_type = DISK_DRIVE_1581;
    image->plain_image = 1;
    image->is_gcr = 0;
    image->unit = DRIVE_FIRST_UNIT + d;
    drive_units[d].image = image.get();
    return true;
  }
  std::string sector_of_file(int track, int sector) {
    return trel_test::read_file(path).substr(static_cast<size_t>(d81_offset(track, sector)), DISK_SECTOR_SIZE);
  }
  void job(int d, int slot, uint8_t code, uint8_t track, uint8_t sector) {
    ops[d].mem_store(FLOPPY_JOB_CODES + slot, code);
    ops[d].mem_store(FLOPPY_JOB_TRACKS + 2 * slot, track);
    ops[d].mem_store(FLOPPY_JOB_TRACKS + 2 * slot + 1, sector);
  }
  uint8_t code(int d, int slot) { return ops[d].mem_read(FLOPPY_JOB_CODES + slot); }
  std::string buffer(int d, int slot) {
    std::string s;
    for (int i = 0; i < DISK_SECTOR_SIZE; i++)
      s.push_back(static_cast<char>(ops[d].mem_read(FLOPPY_JOB_BUFFERS + DISK_SECTOR_SIZE * slot + i)));
    return s;
  }
  void fill_buffer(int d, int slot, uint8_t first) {
    for (int i = 0; i < DISK_SECTOR_SIZE; i++)
      ops[d].mem_store(FLOPPY_JOB_BUFFERS + DISK_SECTOR_SIZE * slot + i, static_cast<uint8_t>(first + i));
  }
};

#define ATTACH_D81(d)                                                            \
  do {                                                                           \
    if (!attach_d81(d)) GTEST_SKIP() << "cc1541 is not installed";               \
  } while (0)

// Reads, writes, an accepted code and a code without bit 7, all served by one
// trap in slot order.
TEST_F(FloppyJobTest, ServesEachJobCodeOfTheQueue) {
  for (int d = 0; d < DRIVE_COUNT; d++) {
    SCOPED_TRACE(testing::Message() << "drive " << d);
    ATTACH_D81(d);
    rig.clock(d) = 5000;
    job(d, 0, FLOPPY_JOB_READ, 40, 0);   // the header sector
    job(d, 1, 0x01, 40, 3);              // no job: left alone
    job(d, 4, FLOPPY_JOB_WRITE, 3, 7);
    fill_buffer(d, 4, 0x10);
    job(d, 7, 0xB0, 40, 1);              // accepted without action
    job(d, 8, FLOPPY_JOB_READ, 80, 39);  // the last sector
    floppy_ctrl_job_trap(d);
    EXPECT_EQ(code(d, 0), FLOPPY_JOB_DONE);
    EXPECT_EQ(code(d, 1), 0x01);
    EXPECT_EQ(code(d, 4), FLOPPY_JOB_DONE);
    EXPECT_EQ(code(d, 7), FLOPPY_JOB_DONE);
    EXPECT_EQ(code(d, 8), FLOPPY_JOB_DONE);
    const std::string header = buffer(d, 0);
    EXPECT_EQ(header, sector_of_file(40, 0));
    EXPECT_EQ(header.substr(4, 8), "JOB TEST");
    EXPECT_EQ(buffer(d, 8), sector_of_file(80, 39));
    EXPECT_EQ(sector_of_file(3, 7), buffer(d, 4));
    EXPECT_EQ(static_cast<uint8_t>(sector_of_file(3, 7)[0]), 0x10);
    EXPECT_EQ(floppy_ctrl_units[d].job_clk, 5000u);
    EXPECT_EQ(drive_units[d].half_track, 140);  // slot 8, served last: track 80, past the last slot
    close(image->image_fd);
    image->image_fd = -1;
    drive_units[d].image = nullptr;
  }
}

// Without an image, or with one of another type, every pending job gets 2
// and nothing else moves; a sector outside the image gets 2 with the message,
// and a failed read leaves the buffer as it was.
TEST_F(FloppyJobTest, RefusedJobs) {
  for (int d = 0; d < DRIVE_COUNT; d++) {
    SCOPED_TRACE(testing::Message() << "drive " << d);
    job(d, 0, FLOPPY_JOB_READ, 1, 0);
    job(d, 1, FLOPPY_JOB_WRITE, 1, 1);
    job(d, 2, 0x81, 1, 1);
    floppy_ctrl_job_trap(d);
    for (int slot = 0; slot < 3; slot++) EXPECT_EQ(code(d, slot), FLOPPY_JOB_ERROR);
    EXPECT_EQ(drive_units[d].half_track, DRIVE_START_HALF_TRACK);
    EXPECT_EQ(floppy_ctrl_units[d].job_clk, 0u);
  }
  ATTACH_D81(0);
  image->drive_type = DISK_DRIVE_1541;
  job(0, 0, FLOPPY_JOB_READ, 1, 0);
  floppy_ctrl_job_trap(0);
  EXPECT_EQ(code(0, 0), FLOPPY_JOB_ERROR);
  image->drive_type = DISK_DRIVE_1581;

  trel_test::LogCapture log;
  fill_buffer(0, 2, 0x77);
  job(0, 2, FLOPPY_JOB_READ, 81, 0);
  job(0, 3, FLOPPY_JOB_WRITE, 1, 40);
  floppy_ctrl_job_trap(0);
  EXPECT_EQ(code(0, 2), FLOPPY_JOB_ERROR);
  EXPECT_EQ(code(0, 3), FLOPPY_JOB_ERROR);
  EXPECT_EQ(static_cast<uint8_t>(buffer(0, 2)[0]), 0x77);
  const std::string text = log.text();
  EXPECT_NE(text.find("Cannot read T:81 S:0 from disk image."), std::string::npos) << text;
  EXPECT_NE(text.find("Could not update T:1 S:40 on disk image."), std::string::npos) << text;
}

// The head follows the job but never past the drive's track slots, whatever
// track byte the queue holds.
TEST_F(FloppyJobTest, HalfTrackIsBounded) {
  ATTACH_D81(1);
  const struct {
    uint8_t track;
    int32_t half_track;
  } rows[] = {{1, 2}, {0, 2}, {70, 140}, {71, 140}, {80, 140}, {255, 140}};
  for (const auto &r : rows) {
    SCOPED_TRACE(testing::Message() << "track " << int(r.track));
    job(1, 5, 0xA0, r.track, 0);
    floppy_ctrl_job_trap(1);
    EXPECT_EQ(drive_units[1].half_track, r.half_track);
  }
  const struct {
    int32_t in, out;
  } bounds[] = {{-5, 2}, {0, 2}, {1, 2}, {2, 2}, {77, 77}, {140, 140}, {141, 140}, {1 << 30, 140}};
  for (const auto &b : bounds) EXPECT_EQ(floppy_ctrl_bound_half_track(b.in), b.out) << b.in;
}

// The drive CPU reaching the BRK at $C0BE serves the queue and goes on at $C197.
TEST_F(FloppyJobTest, BrkAtTheJobLoopServesTheQueue) {
  ATTACH_D81(0);
  rig.load(0, JOB_TRAP_PC, {BRK});
  rig.set_pc(0, JOB_TRAP_PC);
  job(0, 6, FLOPPY_JOB_READ, 40, 3);
  rig.step(0);
  EXPECT_EQ(rig.state(0).registers.pc, JOB_RESUME_PC);
  EXPECT_EQ(code(0, 6), FLOPPY_JOB_DONE);
  EXPECT_EQ(buffer(0, 6), sector_of_file(40, 3));
}

}  // namespace
