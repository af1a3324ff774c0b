// The floppy controller's registers: command decoding, the status bits that
// appear after fixed numbers of drive cycles, the head limits, the
// read-address bytes, reset, the clock rebase and the LED of a 1581's jobs.
#include "drive/floppy_ctrl.h"

#include <gtest/gtest.h>

#include "drive/drive_cia.h"
#include "drivecpu_rig.h"

using drivecpu_test::ops;
using drivecpu_test::Rig;

namespace {

constexpr uint32_t BASE_1571 = 0x2000;
constexpr uint32_t BASE_1581 = 0x6000;

struct FloppyCtrlTest : ::testing::Test {
  Rig rig;
  void SetUp() override {
    drive_cia_install_chips();
    for (int d = 0; d < DRIVE_COUNT; d++) floppy_ctrl_reset_state(d);
  }
  uint8_t status(int d) { return floppy_ctrl_register_read(FLOPPY_REG_STATUS, d); }
  void command(int d, uint8_t value) { floppy_ctrl_register_store(FLOPPY_REG_STATUS, value, d); }
  void at(int d, uint32_t clk) { rig.clock(d) = clk; }
};

// Busy for 99 cycles after any register write; the stamp is cleared once passed.
TEST_F(FloppyCtrlTest, BusyForNinetyNineCyclesAfterAWrite) {
  for (int d = 0; d < DRIVE_COUNT; d++) {
    for (int reg = 0; reg < 4; reg++) {
      SCOPED_TRACE(testing::Message() << "drive " << d << " register " << reg);
      floppy_ctrl_reset_state(d);
      at(d, 1000);
      floppy_ctrl_register_store(reg, reg == FLOPPY_REG_STATUS ? 0x20 : 0x55, d);  // a step: no action
      at(d, 1099);
      EXPECT_EQ(status(d) & FLOPPY_STATUS_BUSY, FLOPPY_STATUS_BUSY);
      at(d, 1100);
      EXPECT_EQ(status(d) & FLOPPY_STATUS_BUSY, 0);
      EXPECT_EQ(floppy_ctrl_units[d].write_clk, 0u);
    }
  }
}

TEST_F(FloppyCtrlTest, MotorSpinsUpAfterFiftyCycles) {
  at(0, 500);
  command(0, 0x08);  // restore, motor on
  EXPECT_EQ(status(0) & (FLOPPY_STATUS_MOTOR | FLOPPY_STATUS_SPUN_UP), FLOPPY_STATUS_MOTOR);
  at(0, 550);
  EXPECT_EQ(status(0) & FLOPPY_STATUS_SPUN_UP, 0);
  at(0, 551);
  EXPECT_EQ(status(0) & FLOPPY_STATUS_SPUN_UP, FLOPPY_STATUS_SPUN_UP);
  at(0, 100000);
  EXPECT_EQ(status(0) & (FLOPPY_STATUS_MOTOR | FLOPPY_STATUS_SPUN_UP),
            FLOPPY_STATUS_MOTOR | FLOPPY_STATUS_SPUN_UP);
  // A second motor-on command keeps the motor's stamp: spin-up stays.
  command(0, 0x48);
  EXPECT_EQ(status(0) & FLOPPY_STATUS_SPUN_UP, FLOPPY_STATUS_SPUN_UP);
  command(0, 0x00);  // restore, motor off
  EXPECT_EQ(status(0) & (FLOPPY_STATUS_MOTOR | FLOPPY_STATUS_SPUN_UP), 0);
}

// The seek bit shows on the first status read more than 5000 cycles later,
// and only on that one.
TEST_F(FloppyCtrlTest, SeekBitAfterFiveThousandCycles) {
  at(1, 10);
  command(1, 0x10);
  at(1, 5010);
  EXPECT_EQ(status(1) & FLOPPY_STATUS_DRQ, 0);
  at(1, 5011);
  EXPECT_EQ(status(1) & FLOPPY_STATUS_DRQ, FLOPPY_STATUS_DRQ);
  EXPECT_EQ(status(1) & FLOPPY_STATUS_DRQ, 0);
  EXPECT_EQ(floppy_ctrl_units[1].head_track, FLOPPY_RESET_HEAD_TRACK);  // a seek moves nothing
}

TEST_F(FloppyCtrlTest, StepsStayWithinTheTracks) {
  struct row {
    int32_t head;
    uint8_t command;
    int32_t head_after;
    uint8_t track_after;  // the track register, 0x77 before
  };
  const row rows[] = {
      {79, 0x40, 79, 0x77}, {78, 0x40, 79, 0x77}, {78, 0x50, 79, 79},
      {0, 0x60, 0, 0x77},   {5, 0x70, 4, 4},      {5, 0x60, 4, 0x77},
      {5, 0x20, 5, 0x77},   {5, 0x30, 5, 0x77},   {33, 0x00, 0, 0},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(testing::Message() << "head " << r.head << " command " << int(r.command));
    floppy_ctrl_units[0].head_track = r.head;
    floppy_ctrl_register_store(FLOPPY_REG_TRACK, 0x77, 0);
    command(0, r.command);
    EXPECT_EQ(floppy_ctrl_units[0].head_track, r.head_after);
    EXPECT_EQ(floppy_ctrl_register_read(FLOPPY_REG_TRACK, 0), r.track_after);
  }
}

// Six data reads hand out the ID bytes; the status shows busy and DRQ until
// the sixth; then the data register is read again.
TEST_F(FloppyCtrlTest, ReadAddressHandsOutSixIdBytes) {
  floppy_ctrl_register_store(FLOPPY_REG_DATA, 0x5C, 0);
  command(0, 0xC0);
  at(0, 1000);
  const uint8_t id[] = {0, 0, 1, 2, 0xFF, 0xFF};
  for (uint8_t expected : id) {
    EXPECT_EQ(status(0) & (FLOPPY_STATUS_BUSY | FLOPPY_STATUS_DRQ),
              FLOPPY_STATUS_BUSY | FLOPPY_STATUS_DRQ);
    EXPECT_EQ(floppy_ctrl_register_read(FLOPPY_REG_DATA, 0), expected);
  }
  EXPECT_EQ(status(0) & (FLOPPY_STATUS_BUSY | FLOPPY_STATUS_DRQ), 0);
  EXPECT_EQ(floppy_ctrl_register_read(FLOPPY_REG_DATA, 0), 0x5C);
}

TEST_F(FloppyCtrlTest, ForceInterruptClearsTheStatus) {
  command(0, 0x08);
  EXPECT_NE(status(0), 0);
  at(0, 2000);
  command(0, 0xD0);
  at(0, 3000);
  EXPECT_EQ(status(0), 0);
}

// The registers repeat through the page of each model's map.
TEST_F(FloppyCtrlTest, ReachedThroughTheDriveMap) {
  const struct {
    int32_t type;
    uint32_t base;
  } maps[] = {{DRIVE_TYPE_1571, BASE_1571}, {DRIVE_TYPE_1581, BASE_1581}};
  for (int d = 0; d < DRIVE_COUNT; d++) {
    for (const auto &m : maps) {
      rig.set_type(d, m.type);
      ops[d].mem_store(m.base + 0x3F1, 0x21);
      ops[d].mem_store(m.base + 6, 0x09);
      EXPECT_EQ(floppy_ctrl_units[d].track, 0x21);
      EXPECT_EQ(ops[d].mem_read(m.base + 2), 0x09);
      EXPECT_EQ(floppy_ctrl_units[1 - d].track, 0);
      floppy_ctrl_reset_state(d);
    }
  }
}

TEST_F(FloppyCtrlTest, ResetAndRebase) {
  floppy_ctrl_unit &u = floppy_ctrl_units[0];
  at(0, 9000);
  command(0, 0x08);
  command(0, 0x10);
  command(0, 0xC0);
  u.job_clk = 8000;
  floppy_ctrl_rebase_clocks(0, 5000);
  EXPECT_EQ(u.write_clk, 4000u);
  EXPECT_EQ(u.motor_clk, 4000u);
  EXPECT_EQ(u.seek_clk, 4000u);
  EXPECT_EQ(u.job_clk, 3000u);
  u.write_clk = 0;
  floppy_ctrl_rebase_clocks(0, 1);
  EXPECT_EQ(u.write_clk, 0u);  // no stamp stays none
  floppy_ctrl_d0_reset_state();
  EXPECT_EQ(u.head_track, FLOPPY_RESET_HEAD_TRACK);
  EXPECT_EQ(u.id_index, -1);
  EXPECT_EQ(u.status | u.track | u.sector | u.data, 0);
  EXPECT_EQ(u.write_clk | u.motor_clk | u.job_clk | u.seek_clk, 0u);
}

// The LED of a 1581 follows its job clock and goes dark at the first frame
// after 1000000 cycles without a job; other models are left alone.
TEST_F(FloppyCtrlTest, JobLedOfA1581) {
  rig.context(0).type = DRIVE_TYPE_1581;
  rig.context(1).type = DRIVE_TYPE_1571;
  rig.context(1).led = 1;
  floppy_ctrl_units[0].job_clk = 100;
  at(0, 1000100);
  floppy_ctrl_update_leds();
  EXPECT_EQ(rig.context(0).led, 1);
  at(0, 1000101);
  floppy_ctrl_update_leds();
  EXPECT_EQ(rig.context(0).led, 0);
  EXPECT_EQ(floppy_ctrl_units[0].job_clk, 0u);
  EXPECT_EQ(rig.context(1).led, 1);
}

}  // namespace
