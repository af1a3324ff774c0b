// The GCRIMAGE and DRIVEROM snapshot modules: round trips, a missing module
// leaving the drive alone, damaged track sizes and short modules refused
// without touching the drive, versions logged, the ROM size by drive type
// and the unknown-1541-ROM warning.
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/snapshot.h"
#include "drive/drive.h"
#include "drive/drive_snapshot.h"
#include "drive/driverom.h"
#include "media/vdrive.h"
#include "support/log_capture.h"
#include "support/tempdir.h"

using trel_test::LogCapture;
using trel_test::TempDir;

namespace {

// Size of the whole two-dimensional array. The helpers use it for zone_map too, so both arrays
// must stay the same size.
constexpr size_t GCR_BYTES = sizeof drive_unit::gcr_data;

// Fills the global drives with patterns that depend on a seed, then passes whole snapshot files
// through the loaders. Comparing a drive's bytes before and after shows whether a load replaced
// them or left them alone.
class DriveSnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Drops state left by earlier tests before the patterns go in. Drive 0 gets seed 1 and drive 1
    // seed 2, so their contents differ.
    drive_core_forget();
    for (int d = 0; d < DRIVE_COUNT; d++) fill(d, static_cast<uint8_t>(d + 1));
  }
  void TearDown() override { drive_core_forget(); }

  // Distinct disks and ROMs in the drives.
  static void fill(int d, uint8_t seed) {
    drive_unit &u = drive_units[d];
    // Walks both arrays as flat memory. The data bytes wrap at 256 and the zones stay within 0 to
    // 3.
    for (size_t i = 0; i < GCR_BYTES; i++) {
      (&u.gcr_data[0][0])[i] = static_cast<uint8_t>(i * 7 + seed);
      (&u.zone_map[0][0])[i] = static_cast<uint8_t>((i + seed) % 4);
    }
    // Keeps the sizes in the range the loader accepts: track 69 with seed 200, the largest used
    // here, gives 6269, below the refused 7929.
    for (int t = 0; t < DRIVE_GCR_TRACKS; t++) u.track_sizes[t] = 6000 + t + seed;
    // The first ROM byte equals the seed, which the ROM test uses to tell two fills apart.
    for (size_t i = 0; i < sizeof drive_contexts[d].rom; i++)
      drive_contexts[d].rom[i] = static_cast<uint8_t>(i * 3 + seed);
  }

  // A snapshot written by the function; its path.
  std::string write(const std::function<void(snap_file *)> &body) {
    // Every call reuses this name and overwrites the last snapshot, so a test must load one before
    // it writes the next.
    const std::string path = dir_.file("drive.tsf");
    snap_file *f = snap_file_create(path.c_str(), 1, 0, "C64");
    EXPECT_NE(f, nullptr);
    body(f);
    EXPECT_EQ(snap_file_close(f), 0);
    return path;
  }
  // A snapshot of one module holding the bytes.
  std::string raw(const char *name, uint8_t major, uint8_t minor, const std::vector<uint8_t> &bytes) {
    return write([&](snap_file *f) {
      snap_module *m = snap_module_begin(f, name, major, minor);
      // ASSERT works here because the lambda returns nothing. It leaves only the lambda, and
      // write() still closes the file.
      ASSERT_NE(m, nullptr);
      snap_module_put_bytes(m, bytes.data(), bytes.size());
      snap_module_end(m);
    });
  }
  // Takes the reader as a parameter, so GCR and ROM modules share one path. A file that can't be
  // opened gives -2, apart from the reader's own -1.
  int load(const std::string &path, int (*reader)(snap_file *, int), int d) {
    uint8_t major = 0, minor = 0;
    snap_file *f = snap_file_open(path.c_str(), &major, &minor, "C64");
    EXPECT_NE(f, nullptr);
    if (f == nullptr) return -2;
    const int rc = reader(f, d);
    snap_file_close(f);
    return rc;
  }

  // The GCR module's bytes of drive d as it holds them now.
  static std::vector<uint8_t> gcr_module_bytes(int d) {
    // Builds the expected layout independently of the saving code: track data, zone map, then four
    // bytes per track size, lowest first. Size 6002 is 0x1772 and becomes 72 17 00 00.
    const drive_unit &u = drive_units[d];
    std::vector<uint8_t> v(&u.gcr_data[0][0], &u.gcr_data[0][0] + GCR_BYTES);
    v.insert(v.end(), &u.zone_map[0][0], &u.zone_map[0][0] + GCR_BYTES);
    for (int32_t size : u.track_sizes)
      for (int i = 0; i < 4; i++) v.push_back(static_cast<uint8_t>(static_cast<uint32_t>(size) >> (8 * i)));
    return v;
  }

  TempDir dir_;
  LogCapture log_;
};

TEST_F(DriveSnapshotTest, GcrImageRoundTrip) {
  // Must be taken before the drive is filled again, as it is what the load has to bring back.
  const std::vector<uint8_t> saved = gcr_module_bytes(1);
  const std::string path = write([](snap_file *f) { ASSERT_EQ(drive_snapshot_save_gcr(f, 1), 0); });
  fill(1, 9);
  // Gives the drive a non-null image to lose. The object dies with the test body, before TearDown
  // runs, so the pointer must not remain in the drive.
  const auto bound = std::make_unique<virtual_drive>();
  drive_units[1].image = bound.get();
  ASSERT_EQ(load(path, drive_snapshot_load_gcr, 1), 0);
  EXPECT_EQ(gcr_module_bytes(1), saved);
  EXPECT_EQ(drive_units[1].image, nullptr);  // the restored disk has no file behind it
  EXPECT_EQ(drive_units[1].gcr_present, 1);
  // Drive 0 has no module here: it is left as it is.
  const std::vector<uint8_t> drive0 = gcr_module_bytes(0);
  // A missing module counts as success, not as an error.
  EXPECT_EQ(load(path, drive_snapshot_load_gcr, 0), 0);
  EXPECT_EQ(gcr_module_bytes(0), drive0);
  EXPECT_EQ(drive_units[0].gcr_present, 0);
}

TEST_F(DriveSnapshotTest, DamagedGcrImagesAreRefusedAndLeaveTheDrive) {
  const std::vector<uint8_t> good = gcr_module_bytes(1);
  // The sizes start after the two big arrays, four bytes each, so track 3 begins at 2 * GCR_BYTES
  // + 12.
  auto with_size = [&](int track, uint32_t size) {
    std::vector<uint8_t> v = good;
    for (int i = 0; i < 4; i++) v[2 * GCR_BYTES + 4 * track + i] = static_cast<uint8_t>(size >> (8 * i));
    return v;
  };
  // Covers both ends of the size range. 0xFFFFFFFF reads as -1 in a signed 32-bit size, so it
  // tests the lower bound and not only the upper one. The last case loses one byte of the final
  // track size, after all the track data has been read.
  struct Case {
    const char *what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"track size 0", with_size(3, 0)},
      {"track size 7929", with_size(69, 7929)},
      {"negative track size", with_size(0, 0xFFFFFFFFu)},
      {"module cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
  };
  // The damaged modules are made from drive 1's contents. Another seed in drive 0 makes even a
  // partial copy visible.
  fill(0, 50);
  const std::vector<uint8_t> before = gcr_module_bytes(0);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(load(raw("GCRIMAGE0", 1, 0, c.bytes), drive_snapshot_load_gcr, 0), -1);
    // Compared with the same bytes on every pass, so a change made by one case would also fail the
    // later ones.
    EXPECT_EQ(gcr_module_bytes(0), before);
    EXPECT_EQ(drive_units[0].gcr_present, 0);
  }
}

TEST_F(DriveSnapshotTest, GcrImageOfAnotherVersionIsLoggedAndRead) {
  const std::vector<uint8_t> bytes = gcr_module_bytes(1);
  for (const auto &[major, minor] : {std::pair{1, 1}, std::pair{0, 9}, std::pair{2, 0}}) {
    SCOPED_TRACE(std::to_string(major) + "." + std::to_string(minor));
    // The log keeps growing across the passes. Marking its end lets the exact comparison below see
    // only the text of this load.
    const size_t from = log_.text().size();
    // Overwrites what the previous pass loaded; otherwise the drive would already hold the
    // expected bytes.
    fill(0, 77);
    ASSERT_EQ(load(raw("GCRIMAGE0", static_cast<uint8_t>(major), static_cast<uint8_t>(minor), bytes),
                   drive_snapshot_load_gcr, 0),
              0);
    EXPECT_EQ(gcr_module_bytes(0), bytes);
    EXPECT_EQ(log_.text().substr(from), "Drive: Error: Snapshot module version (" + std::to_string(major) + "." +
                                            std::to_string(minor) + ") newer than 1.0.\n");
  }
}

TEST_F(DriveSnapshotTest, RomModuleFollowsTheDriveType) {
  // start is the offset in the drive's rom array. The 16 KB ROMs sit in its upper half at 0x4000,
  // which is $C000 for the drive, and the 32 KB ones fill it from 0.
  struct Case {
    int type;
    size_t size, start;
  } cases[] = {{DRIVE_TYPE_1541II, 0x4000, 0x4000}, {DRIVE_TYPE_2031, 0x4000, 0x4000},
               {DRIVE_TYPE_1571, 0x8000, 0}, {DRIVE_TYPE_1581, 0x8000, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    // Both the save and the load choose the size by this type, so it has to be set before either
    // runs.
    drive_contexts[1].type = c.type;
    fill(1, 3);
    const std::vector<uint8_t> rom(drive_contexts[1].rom, drive_contexts[1].rom + sizeof drive_contexts[1].rom);
    const std::string path = write([](snap_file *f) { ASSERT_EQ(drive_snapshot_save_rom(f, 1), 0); });
    uint8_t major = 0, minor = 0;
    snap_file *f = snap_file_open(path.c_str(), &major, &minor, "C64");
    ASSERT_NE(f, nullptr);
    snap_module *m = snap_module_find(f, "DRIVEROM1", &major, &minor);
    ASSERT_NE(m, nullptr);
    // The stored size includes the header, so it is added to the expected ROM length.
    EXPECT_EQ(m->size, SNAP_MODULE_HEADER + c.size);
    snap_module_end(m);
    snap_file_close(f);
    // Changes the whole array: rom[0] goes from 3 to 200. For a 16 KB type it must still differ
    // after the load, which shows that the lower half was left alone.
    fill(1, 200);
    ASSERT_EQ(load(path, drive_snapshot_load_rom, 1), 0);
    EXPECT_EQ(std::memcmp(drive_contexts[1].rom + c.start, rom.data() + c.start, c.size), 0);
    if (c.start != 0) {
      EXPECT_NE(drive_contexts[1].rom[0], rom[0]);  // below $C000: not in the module
    }
  }
  // None of these four types draws the warning about an unknown 1541 ROM.
  EXPECT_EQ(log_.text(), "");
}

// A drive with no type has no ROM: nothing to save, and no module to find
// never fails a load; a foreign module for it is refused.
TEST_F(DriveSnapshotTest, DriveWithoutTypeHasNoRom) {
  drive_contexts[1].type = DRIVE_TYPE_NONE;
  // The failed save also leaves no module behind, which is why loading this file succeeds.
  const std::string empty = write([](snap_file *f) { EXPECT_EQ(drive_snapshot_save_rom(f, 1), -1); });
  EXPECT_EQ(load(empty, drive_snapshot_load_rom, 1), 0);
  EXPECT_EQ(load(raw("DRIVEROM1", 1, 0, std::vector<uint8_t>(0x4000, 1)), drive_snapshot_load_rom, 1), -1);
  // With a type set, the size is what gets checked: 0x3FFF is one byte short of the 0x4000 a 1541
  // needs.
  drive_contexts[1].type = DRIVE_TYPE_1541;
  EXPECT_EQ(load(raw("DRIVEROM1", 1, 0, std::vector<uint8_t>(0x3FFF, 1)), drive_snapshot_load_rom, 1), -1);
}

TEST_F(DriveSnapshotTest, UnknownRomOfA1541IsReported) {
  drive_contexts[0].type = DRIVE_TYPE_1541;
  // All other bytes are zero, so the sum in the warning is 200 + 100 = 300.
  std::vector<uint8_t> rom(0x4000, 0);
  rom[0] = 200;
  rom[1] = 100;
  // An unknown ROM only causes a warning. The load still succeeds, and the module's first byte
  // lands at 0x4000.
  EXPECT_EQ(load(raw("DRIVEROM0", 1, 0, rom), drive_snapshot_load_rom, 0), 0);
  EXPECT_EQ(drive_contexts[0].rom[0x4000], 200);
  EXPECT_EQ(log_.text(), "Drive: Warning: Unknown 1541 ROM image.  Sum: 300.\n");
  // The search starts here, so it can match only what the second load adds to the log.
  const size_t from = log_.text().size();
  EXPECT_EQ(load(raw("DRIVEROM0", 1, 1, rom), drive_snapshot_load_rom, 0), 0);
  EXPECT_NE(log_.text().find("Snapshot module version (1.1) newer than 1.0.", from), std::string::npos);
}

}  // namespace
