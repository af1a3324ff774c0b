// The machine unit's own rules that need no ROMs: the RESTORE key's NMI and
// power-up.
#include <gtest/gtest.h>

#include "c64/c64.h"
#include "c64/maincpu.h"
#include "c64/mem.h"

namespace {

// The interrupt record is global, so it is set up afresh before each test and again afterwards,
// leaving no NMI or reset request for later tests.
class MachineUnitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    interrupt_lines_setup(&maincpu_int_lines, MAINCPU_NUM_SOURCES, &maincpu_last_opcode);
    interrupt_lines_set_clock(&maincpu_int_lines, &maincpu_clock);
    maincpu_clock = 1000;
  }
  void TearDown() override {
    interrupt_lines_setup(&maincpu_int_lines, MAINCPU_NUM_SOURCES, &maincpu_last_opcode);
  }
};

// The call returns 1 even when nothing changes, so the effect is read from the record: nnmi counts
// the source once however often it is pressed.
TEST_F(MachineUnitTest, RestorePressedTwiceRaisesOneNmiAndReleaseDropsIt) {
  EXPECT_EQ(c64_set_restore_nmi(1), 1);
  maincpu_clock += 5;
  EXPECT_EQ(c64_set_restore_nmi(1), 1);
  EXPECT_EQ(maincpu_int_lines.nnmi, 1);
  EXPECT_TRUE(maincpu_int_lines.pending & PENDING_NMI);
  // Had the second press counted as an edge, this would be 1005.
  EXPECT_EQ(maincpu_int_lines.nmi_clk, 1000u) << "the second press is not a new edge";
  maincpu_clock += 5;
  EXPECT_EQ(c64_set_restore_nmi(0), 1);
  EXPECT_EQ(maincpu_int_lines.nnmi, 0);
  EXPECT_FALSE(interrupt_source_nmi(&maincpu_int_lines, MAINCPU_SOURCE_RESTORE));
  // A release without a press changes nothing.
  EXPECT_EQ(c64_set_restore_nmi(0), 1);
  EXPECT_EQ(maincpu_int_lines.nnmi, 0);
}

TEST_F(MachineUnitTest, ColdStartFillsRamAndRequestsAReset) {
  // Each mark differs from the fill expected at its address, so RAM left untouched would fail.
  main_ram[0x0000 + 5] = 0x12;
  main_ram[0x1040] = 0x34;
  main_ram[0xFFFF] = 0x56;
  c64_cold_start();
  EXPECT_EQ(main_ram[5], 0x00);
  EXPECT_EQ(main_ram[0x1040], 0xFF);
  EXPECT_EQ(main_ram[0xFFFF], 0xFF);
  // Power-up only requests the reset; the CPU loop serves it later.
  EXPECT_TRUE(maincpu_int_lines.pending & PENDING_RESET);
  // The PAL machine's clock rate.
  EXPECT_EQ(c64_cycles_per_second(), 985248u);
}

}  // namespace
