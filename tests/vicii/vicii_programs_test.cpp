// The VIC-II's timing seen by 6502 test programs (tests/vicii/asm) on the test
// machine, timing themselves with CIA1's timer A. Every expected value comes
// from the chip's documented timing: 43 cycles per bad line and the sprite
// DMA table, the raster IRQ at cycle 0 of its line, the $D011 bad-line start and
// pixel at which a register store takes effect, and the 6510's cycle counts.
#include <gtest/gtest.h>

#include "c64/maincpu.h"
#include "c64/mem.h"
#include "vic_machine.h"
#include "vicii/vicii.h"
#include "vicii_asm_badline.h"
#include "vicii_asm_midline.h"
#include "vicii_asm_rasterirq.h"
#include "vicii_asm_sprites.h"

namespace {

constexpr uint32_t FRAME = 19656;

int result(int i) { return main_ram[VIC_RESULTS + i]; }

TEST(ViciiPrograms, BadLineTakes43Cycles) {
  vic_machine_start(vicii_asm_badline_bin, vicii_asm_badline_bin_size);
  ASSERT_TRUE(vic_machine_run_until_done(4 * FRAME));
  // From read to read: 1 + STA zp 3 + 50 NOPs 100 + LDA zp 3 + SEC 2 + 3 = 112.
  EXPECT_EQ(result(1), 112);
  EXPECT_EQ(result(0) - result(1), 43);
}

TEST(ViciiPrograms, SpriteDmaStealsTheTableCycles) {
  vic_machine_start(vicii_asm_sprites_bin, vicii_asm_sprites_bin_size);
  ASSERT_TRUE(vic_machine_run_until_done(12 * FRAME));
  // Masks of the program's table and the cycles the DMA table gives for them:
  // $01 {0,5}; $03 {0,7}; $05 {0,9}; $80 {14,5}; $C0 {12,7}; $11 {0,5}+{8,5};
  // $55 {0,17}; $FF {0,19}.
  const int masks[] = {0x00, 0x01, 0x03, 0x05, 0x80, 0xC0, 0x11, 0x55, 0xFF};
  const int stolen[] = {0, 5, 7, 9, 5, 7, 10, 17, 19};
  // Read to read: 1 + 3 + 30 NOPs 60 + 3 + 2 + 3 = 72.
  EXPECT_EQ(result(0), 72);
  for (int i = 1; i < 9; i++)
    EXPECT_EQ(result(i) - result(0), stolen[i]) << "mask $" << std::hex << masks[i];
}

TEST(ViciiPrograms, RasterInterruptOnItsCycle) {
  vic_machine_start(vicii_asm_rasterirq_bin, vicii_asm_rasterirq_bin_size);
  ASSERT_TRUE(vic_machine_run_until_done(3 * FRAME));
  // Reference read at cycle 57 of line 100 (= 57). The IRQ is stamped at cycle 0
  // of line 102 (= 126); after CLI (ends at 63) NOPs give boundaries 63 + 2j,
  // the first at least 128 is 129; the sequence ends at 136; LDA $DC04 reads at
  // 139. 139 - 57 = 82.
  EXPECT_EQ(result(0), 82);
  EXPECT_EQ(vicii.irq_latch & 0x81, 0u);  // acknowledged by the handler
}

TEST(ViciiPrograms, MidLineChangesLandOnTheirCycle) {
  // Screen bytes of the video matrix at $0000 ($D018 = 0): 0 at every column.
  vic_machine_start(vicii_asm_midline_bin, vicii_asm_midline_bin_size);
  ASSERT_TRUE(vic_machine_run_until_done(3 * FRAME));
  // The $D011 store seen at cycle 20 of line 101 holds the CPU until cycle 54:
  // the reads at cycle 57 of lines 100 and 101 are one line apart.
  EXPECT_EQ(result(0), 63);
  // It fetched columns 6-39, 6-8 as $FF.
  for (int c = 6; c <= 8; c++) EXPECT_EQ(vicii.matrix_buf[c], 0xFF) << c;
  for (int c = 9; c < 40; c++) EXPECT_NE(vicii.matrix_buf[c], 0xFF) << c;
  // The border store seen at cycle 20 of line 102: one change at raster x 56.
  EXPECT_EQ(vicii.raster_line, 102);
  ASSERT_EQ(vicii.border_changes.count, 1);
  EXPECT_EQ(vicii.border_changes.entries[0].position, 56);
  EXPECT_EQ(vicii.border_changes.entries[0].value, 6u);
  EXPECT_EQ(vicii.border_changes.entries[0].target, &vicii.border_colour);
  EXPECT_EQ(vicii.border_colour, 0);
  EXPECT_EQ(vicii.changes_pending, 1);
}

}  // namespace
