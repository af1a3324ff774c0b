// What the drive core does with the disk: start-up sizes every track and
// lets the drive CPUs turn the disk, the 2 MHz switch and a model change
// restart the rotation, and a clock rebase brings it up to the present first.
#include <gtest/gtest.h>

#include "core/resources.h"
#include "core/sysfile.h"
#include "drive/drive.h"
#include "drive/drivecpu.h"
#include "drive/rotation.h"
#include "support/tempdir.h"

namespace {

uint32_t clocks[DRIVE_COUNT] = {0, 0};

class RotationCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drive_core_forget();
    for (int d = 0; d < DRIVE_COUNT; d++) {
      clocks[d] = 0;
      drive_cpus[d] = drive_cpu_calls{};
      drive_cpus[d].clock = &clocks[d];
    }
    drivecpu_boards[0].spin_disk = drivecpu_boards[1].spin_disk = nullptr;
    resource_registry_init("C64");
    system_file_set_machine("C64");
    system_file_path_set(dir_.path().c_str());
    ASSERT_EQ(drive_register_resources(), 0);
    resource_apply_defaults();
    trel_test::write_file(dir_.file("dos1571"), std::string(32768, '\x60'));
    ASSERT_EQ(drive_init_units(985248, 1022730), 0);
  }
  void TearDown() override {
    for (int d = 0; d < DRIVE_COUNT; d++) drive_cpus[d] = drive_cpu_defaults[d];
    drivecpu_boards[0].spin_disk = drivecpu_boards[1].spin_disk = nullptr;
    drive_core_forget();
  }
  trel_test::TempDir dir_;
};

// A 1571 may select side 1 before any disk is in: tracks 36-70 turn too.
TEST_F(RotationCoreTest, StartUpSizesEveryTrackAndTheDriveCpusTurnTheDisk) {
  for (int d = 0; d < DRIVE_COUNT; d++) {
    SCOPED_TRACE(d);
    drive_unit &unit = drive_units[d];
    for (int t = 1; t <= DRIVE_GCR_TRACKS; t++) EXPECT_GT(unit.track_sizes[t - 1], 0) << t;
    EXPECT_EQ(unit.track_sizes[35], 6250) << "tracks 36-42 by the 1541 table";
    EXPECT_EQ(unit.track_sizes[42], 7692) << "track 43 by the 1571 table";
    EXPECT_EQ(unit.half_track, DRIVE_START_HALF_TRACK);
    EXPECT_EQ(unit.rot_tables[3][4095].whole, 1259u);
    EXPECT_EQ(drivecpu_boards[d].spin_disk, drive_spin_disk_context);
  }
  drive_contexts[1].type = DRIVE_TYPE_1571;
  drive_contexts[1].byte_ready_bits = DRIVE_BYTE_READY_ACTIVE;
  drive_select_side(1, 1);
  EXPECT_EQ(drive_units[1].half_track, 106);
  clocks[1] = 7142 * 32 + 64;
  drivecpu_boards[1].spin_disk(&drive_contexts[1]);
  EXPECT_EQ(drive_units[1].head_offset, 2) << "a whole revolution and two bytes";
  EXPECT_EQ(drive_units[0].head_offset, 0) << "drive 0 did not turn";
}

TEST_F(RotationCoreTest, The2MhzSwitchAndAModelChangeRestartTheRotation) {
  drive_unit &unit = drive_units[0];
  unit.bit_count = 5;
  unit.rot_frac = 99;
  drive_select_2mhz(1, 0);
  EXPECT_EQ(unit.rot_tables[0][64].whole, 8u);
  EXPECT_EQ(unit.bit_count, 0u);
  EXPECT_EQ(unit.rot_frac, 0u);
  EXPECT_EQ(drive_contexts[0].clk_mult, 2);
  unit.bit_count = 5;
  ASSERT_EQ(drive_change_type(DRIVE_TYPE_1571, 0), 0);
  EXPECT_EQ(unit.rot_tables[0][32].whole, 8u) << "back to 1 MHz";
  EXPECT_EQ(unit.bit_count, 0u);
}

// The disk is turned up to the clock before its stamps are lowered with it.
TEST_F(RotationCoreTest, AClockRebaseTurnsTheDiskFirst) {
  drive_unit &unit = drive_units[0];
  drive_contexts[0].byte_ready_bits = DRIVE_BYTE_READY_ACTIVE;
  unit.rot_table = unit.rot_tables[0];
  clocks[0] = 3200;
  unit.attach_clk = 3000;
  drive_clk_overflow_callback(1000, reinterpret_cast<void *>(static_cast<intptr_t>(0)));
  EXPECT_EQ(unit.head_offset, 100);
  EXPECT_EQ(unit.rot_last_clk, 2200u);
  EXPECT_EQ(unit.attach_clk, 2000u);
}

}  // namespace
