// Sectors of a D64 made by cc1541, encoded into a G64 and bound to drive 0:
// read and written through the disk-image layer, a data block across the
// track's end, refusals outside the image, the dirty head track saved
// before a read, and a write failure reported.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drive/g64_rig.h"
#include "tests/media/zfile_test_support.h"

using trel_test::read_file;
using trel_test::write_file;

namespace {

using namespace g64_test;

class G64SectorTest : public G64Test {
 protected:
  void SetUp() override {
    G64Test::SetUp();
    if (!zfile_test::have_program("cc1541")) GTEST_SKIP() << "cc1541 not found (tools/setup.sh installs it)";
    write_file(dir_.file("a.prg"), std::string("\x01\x08") + std::string(3000, 'a'));
    write_file(dir_.file("b.seq"), std::string(700, 'b'));
    ASSERT_EQ(zfile_test::run({"cc1541", "-q", "-n", "gcr disk", "-i", "gd", "-f", "a", "-w", dir_.file("a.prg"),
                               "-f", "b", "-T", "SEQ", "-w", dir_.file("b.seq"), dir_.file("disk.d64")}),
              0);
    d64_ = read_file(dir_.file("disk.d64"));
    ASSERT_EQ(d64_.size(), 174848u);
    bind(g64_file(g64_test::tracks_of_d64(d64_, 35), 70));
    ASSERT_EQ(drive_read_g64_tracks(D), 0);
  }
  std::string sector(int t, int s) {
    uint8_t buf[DISK_SECTOR_SIZE];
    if (read_sector(t, s, buf) != 0) return "failed";
    return std::string(reinterpret_cast<char *>(buf), sizeof buf);
  }
  std::string d64_;
};

TEST_F(G64SectorTest, EverySectorReadsAsTheD64Holds) {
  for (int t = 1; t <= 35; t++)
    for (int s = 0; s < g64_test::sectors_1541(t); s++) ASSERT_EQ(sector(t, s), g64_test::d64_sector(d64_, t, s)) << t << "/" << s;
}

TEST_F(G64SectorTest, WrittenSectorIsInTheFile) {
  const std::vector<uint8_t> data = pattern(DISK_SECTOR_SIZE, 5);
  ASSERT_EQ(write_sector(17, 20, data.data()), 0);  // the last sector of a track: its block wraps nowhere
  ASSERT_EQ(write_sector(19, 3, data.data()), 0);
  // Loaded again from the file: the written sectors and their neighbours.
  std::memset(drive_units[D].gcr_data, 0, sizeof drive_units[D].gcr_data);
  ASSERT_EQ(drive_read_g64_tracks(D), 0);
  const std::string want(data.begin(), data.end());
  EXPECT_EQ(sector(17, 20), want);
  EXPECT_EQ(sector(19, 3), want);
  EXPECT_EQ(sector(17, 19), g64_test::d64_sector(d64_, 17, 19));
  EXPECT_EQ(sector(19, 4), g64_test::d64_sector(d64_, 19, 4));
  EXPECT_EQ(sector(18, 0), g64_test::d64_sector(d64_, 18, 0));
}

// A data block that runs across the end of its track is written across it.
TEST_F(G64SectorTest, DataBlockWrapsAtTheTrackEnd) {
  drive_unit &u = drive_units[D];
  const int size = u.track_sizes[0];
  // Turn track 1 so that sector 0's data block straddles the track's end.
  std::vector<uint8_t> turned(u.gcr_data[0], u.gcr_data[0] + size);
  std::rotate(turned.begin(), turned.begin() + 129, turned.end());  // its block at size - 100
  std::copy(turned.begin(), turned.end(), u.gcr_data[0]);
  const std::vector<uint8_t> data = pattern(DISK_SECTOR_SIZE, 8);
  ASSERT_EQ(write_sector(1, 0, data.data()), 0);
  EXPECT_EQ(sector(1, 0), std::string(data.begin(), data.end()));
  EXPECT_EQ(sector(1, 1), g64_test::d64_sector(d64_, 1, 1));
}

TEST_F(G64SectorTest, SectorsOutsideTheImageAreRefused) {
  uint8_t buf[DISK_SECTOR_SIZE] = {};
  struct Case {
    int track, sector;
  } cases[] = {{0, 0}, {-1, 0}, {36, 0}, {43, 0}, {1, 21}, {18, 19}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.track) + "/" + std::to_string(c.sector));
    EXPECT_EQ(drive_sector_from_gcr(c.track, c.sector, buf, D), -1);
    EXPECT_EQ(drive_sector_to_gcr(c.track, c.sector, buf, D), -1);
    EXPECT_EQ(read_sector(c.track, c.sector, buf), -2);
  }
  EXPECT_EQ(drive_sector_from_gcr(18, 0, buf, 2), -1);
  drive_units[D].image = nullptr;
  EXPECT_EQ(drive_sector_from_gcr(18, 0, buf, D), -1);
}

// The track under the head, dirty from the drive, reaches the file before a
// sector is read for the disk-image layer.
TEST_F(G64SectorTest, DirtyHeadTrackIsSavedBeforeASectorRead) {
  drive_unit &u = drive_units[D];
  u.half_track = 2 * 20;
  u.track_data = u.gcr_data[19];
  u.track_size = u.track_sizes[19];
  u.track_data[u.track_size - 1] = 0x5A;  // a byte of the gap behind the last sector
  u.track_dirty = 1;
  EXPECT_EQ(sector(18, 0), g64_test::d64_sector(d64_, 18, 0));
  EXPECT_EQ(u.track_dirty, 0);
  const std::string file = read_file(path());
  EXPECT_EQ(file[get32(file, G64_TRACK_TABLE + 8 * 19) + 2 + u.track_size - 1], '\x5A');
}

// A write failure is reported, not taken for success, and a dirty track
// that could not be saved stays dirty.
TEST_F(G64SectorTest, WriteIntoAnUnwritableFileFails) {
  const std::string file = read_file(path());
  bind(file, O_RDONLY);
  ASSERT_EQ(drive_read_g64_tracks(D), 0);
  const std::vector<uint8_t> data = pattern(DISK_SECTOR_SIZE, 1);
  EXPECT_EQ(write_sector(18, 1, data.data()), -2);
  EXPECT_NE(log_.text().find("Drive 8: Error: Could not write GCR disk image.\n"), std::string::npos);
  EXPECT_NE(log_.text().find("VDrive: Error: Error writing disk image.\n"), std::string::npos);
  drive_units[D].track_dirty = 1;  // the head's track (18)
  EXPECT_EQ(sector(18, 0), g64_test::d64_sector(d64_, 18, 0));
  EXPECT_EQ(drive_units[D].track_dirty, 1);
  EXPECT_EQ(read_file(path()), file);
}

}  // namespace
