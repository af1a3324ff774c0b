#include <vector>
// The VIC-II's tables and timing rules checked directly: the sprite DMA table
// against rows worked out by hand, the overlap of the last instruction's
// write cycles, the clock rebase in a frame with sprite DMA across its end,
// and the bounded change lists.
#include <gtest/gtest.h>

#include "c64/maincpu.h"
#include "c64/mem.h"
#include "core/clkguard.h"
#include "vic_machine.h"
#include "vicii/vicii.h"
#include "vicii/vicii_internal.h"

namespace {

constexpr uint32_t FRAME = 19656;

struct row_example {
  int mask;
  std::vector<vicii_dma_step> steps;
};

TEST(ViciiDmaTable, MasksGiveTheirRunsWithStartAndStolenCycles) {
  const row_example examples[] = {
      {0x01, {{0, 5, 0, 0}}},
      {0x03, {{0, 7, 0, 1}}},
      {0x05, {{0, 9, 0, 2}}},
      {0x80, {{14, 5, 7, 7}}},
      {0xC0, {{12, 7, 6, 7}}},
      {0x11, {{0, 5, 0, 0}, {8, 5, 4, 4}}},
      {0x55, {{0, 17, 0, 6}}},
      {0xFF, {{0, 19, 0, 7}}},
      {0x00, {}},
  };
  for (const row_example &e : examples) {
    vicii_dma_step built[4];
    vicii_dma_table_row(e.mask, built);
    const vicii_dma_step *table = vicii_sprite_dma_table.rows[e.mask];
    size_t i = 0;
    for (; i < e.steps.size(); i++) {
      for (const vicii_dma_step *row : {static_cast<const vicii_dma_step *>(built), table}) {
        EXPECT_EQ(row[i].delay, e.steps[i].delay) << e.mask << " step " << i;
        EXPECT_EQ(row[i].stolen, e.steps[i].stolen) << e.mask << " step " << i;
        EXPECT_EQ(row[i].first, e.steps[i].first) << e.mask << " step " << i;
        EXPECT_EQ(row[i].last, e.steps[i].last) << e.mask << " step " << i;
      }
    }
    EXPECT_EQ(table[i].delay, -1) << e.mask;
    EXPECT_EQ(table[i].stolen, -1) << e.mask;
  }
  // Every row has at most three steps.
  for (int m = 0; m < 256; m++) EXPECT_EQ(vicii_sprite_dma_table.rows[m][3].delay, -1) << m;
}

// A program of one instruction at $1000; the VIC-II told that line 51 (a bad
// line with YSCROLL 3 and DEN seen) is being fetched, its check due at cycle 11.
uint32_t bad_line_after(const std::vector<uint8_t> &code, uint32_t start_clk) {
  vic_machine_start(code.data(), static_cast<unsigned>(code.size()));
  vicii.raster_line = 51;
  vicii.den_seen = 1;
  vicii.yscroll = 3;
  vicii.bad_line_check = 0;
  vicii.fetch_state = 0;
  vicii.fetch_clk = 11;
  alarm_set(&vicii.fetch_alarm, 11);
  maincpu_clock = start_clk;
  maincpu_int_lines.stolen_until_clk = 0;
  maincpu_step();  // the raster alarm at clock 1 runs first, then the instruction
  alarm_queue_run_due(&maincpu_alarms, maincpu_clock);
  return maincpu_clock;
}

TEST(ViciiFetch, BadLineOnTimeSteals43AndShiftsTheIrqClock) {
  // NOP from cycle 11: the alarm runs on time, before it.
  vic_machine_start(std::vector<uint8_t>{0xEA}.data(), 1);
  vicii.raster_line = 51;
  vicii.den_seen = 1;
  vicii.yscroll = 3;
  vicii.fetch_clk = 11;
  alarm_set(&vicii.fetch_alarm, 11);
  maincpu_clock = 11;
  maincpu_int_lines.irq_clk = 5;
  maincpu_step();
  EXPECT_EQ(maincpu_clock, 54u + 2u);  // held until 54, then the NOP
  EXPECT_EQ(maincpu_int_lines.irq_clk, 5u + 42u);
  EXPECT_EQ(maincpu_int_lines.stolen_cycles, 43u);
  EXPECT_EQ(maincpu_int_lines.stolen_until_clk, 54u);
}

TEST(ViciiFetch, StoreAbsoluteTwoCyclesLateHasNoOverlap) {
  // STA $8000 from clock 9: its write is cycle 12, the check due at 11 runs at 13.
  EXPECT_EQ(bad_line_after({0x8D, 0x00, 0x80}, 9), 13u + 43u);
  EXPECT_EQ(maincpu_int_lines.stolen_cycles, 43u);
}

TEST(ViciiFetch, IncAbsoluteWritesOverlapTheBadLine) {
  // INC $8000 from clock 7: writes in cycles 11 and 12, at and after the due clock.
  EXPECT_EQ(bad_line_after({0xEE, 0x00, 0x80}, 7), 13u + 41u);
  EXPECT_EQ(maincpu_int_lines.stolen_cycles, 41u);
  // The same into the video bank's RAM: the store's own catch-up runs the fetch.
  EXPECT_EQ(bad_line_after({0xEE, 0x00, 0x20}, 7), 13u + 41u);
  EXPECT_EQ(maincpu_int_lines.stolen_cycles, 41u);
}

// A program that turns on DEN (YSCROLL 3) and sprites 0 and 7 at y 40, whose DMA
// runs in lines 40-60 and 296-311 and 0-4 (across the frame's end), then loops
// on a JMP (no write cycles, so nothing overlaps). Row $81 has two steps, at
// cycles 54 and 68: the line end (cycle 63, and with it the frame end and the
// frame hook) falls between them.
const std::vector<uint8_t> sprite_frames_program = {
    0x78,                    // SEI
    0xA9, 0x1B, 0x8D, 0x11, 0xD0,  // LDA #$1B, STA $D011
    0xA2, 0x0E,              // LDX #14
    0xA9, 0x28,              // LDA #40
    0x9D, 0x01, 0xD0,        // STA $D001,X
    0xCA, 0xCA,              // DEX, DEX
    0x10, 0xF9,              // BPL -7 (to the STA)
    0xA9, 0x81, 0x8D, 0x15, 0xD0,  // LDA #$81, STA $D015
    0x4C, 0x16, 0x10,        // JMP $1016
};

TEST(ViciiRebase, BadLinesAndSpriteDmaGoOnAfterARebaseWithSpritesOn) {
  vic_machine_start(sprite_frames_program.data(),
                    static_cast<unsigned>(sprite_frames_program.size()));
  std::vector<uint64_t> stolen_at_frame_end;
  std::vector<uint32_t> rebased;
  int frame = 0;
  vic_machine_on_frame([&] {
    frame++;
    stolen_at_frame_end.push_back(vicii.stolen_total);
    if (frame == 60) {
      // Forced rebase from the frame hook, between the two sprite fetch steps of
      // line 311.
      const uint32_t saved = maincpu_clock_guard.limit;
      maincpu_clock_guard.limit = maincpu_clock;
      rebased.push_back(clock_guard_check(&maincpu_clock_guard));
      maincpu_clock_guard.limit = saved;
    }
  });
  uint32_t cycles = 0;
  while (frame < 70 && cycles < 80 * FRAME) {
    const uint32_t c = maincpu_clock;
    maincpu_step();
    cycles += maincpu_clock - c;
  }
  ASSERT_EQ(frame, 70);
  ASSERT_EQ(rebased.size(), 1u);
  ASSERT_GT(rebased[0], 0u);
  EXPECT_EQ(rebased[0] % FRAME, 0u);
  // Per frame: 25 bad lines of 43 cycles, and 42 lines of DMA for sprites 0 and
  // 7 (steps {0, 5} and {14, 5}) = 1075 + 420.
  for (int f = 50; f < 69; f++)
    EXPECT_EQ(stolen_at_frame_end[f] - stolen_at_frame_end[f - 1], 1075u + 420u) << "frame " << f + 1;
  EXPECT_EQ(vicii.draw_clk - maincpu_clock <= 63u, true);
  EXPECT_EQ(vicii.fetch_clk - maincpu_clock <= 63u * 312u, true);
}

class ViciiChanges : public ::testing::Test {
 protected:
  void SetUp() override {
    vic_machine_start(std::vector<uint8_t>{0xEA}.data(), 1);
    // Cycle 20 of line 100, with the events up to there run.
    const uint32_t target = 100 * 63 + 20;
    while (maincpu_clock < target) {
      maincpu_clock++;
      alarm_queue_run_due(&maincpu_alarms, maincpu_clock);
    }
  }
};

TEST_F(ViciiChanges, StoresInOneCycleKeepTheListsInBounds) {
  const uint32_t clk = maincpu_clock;
  for (int i = 0; i < 65536; i++) {
    maincpu_clock = clk;
    vicii_register_store(0xD020, static_cast<uint8_t>(i));
  }
  EXPECT_EQ(maincpu_clock, clk);
  EXPECT_EQ(vicii.border_changes.count, 1);
  EXPECT_EQ(vicii.border_changes.entries[0].position, 56);
  EXPECT_EQ(vicii.border_changes.entries[0].value, 15u);  // the last value stored
  // Every register, many times, in one cycle.
  for (int i = 0; i < 65536; i++) {
    maincpu_clock = clk;
    vicii_register_store(0xD000 + (i % 0x2F), static_cast<uint8_t>(i * 7));
    ASSERT_LE(vicii.next_line_changes.count, VICII_CHANGE_LIST_SIZE);
    ASSERT_LE(vicii.column_changes.count, VICII_CHANGE_LIST_SIZE);
    ASSERT_LE(vicii.bg_changes.count, VICII_CHANGE_LIST_SIZE);
    ASSERT_LE(vicii.border_changes.count, VICII_CHANGE_LIST_SIZE);
  }
}

TEST_F(ViciiChanges, AFullListMakesTheChangeAtOnceAndDropsOlderEntries) {
  int32_t a = 0, b = 0;
  for (int i = 0; i < VICII_CHANGE_LIST_SIZE; i++)
    vicii_queue_change(&vicii.bg_changes, i, VICII_CHANGE_NUMBER, i % 2 ? &a : &b,
                       static_cast<uintptr_t>(i));
  ASSERT_EQ(vicii.bg_changes.count, VICII_CHANGE_LIST_SIZE);
  vicii_queue_change(&vicii.bg_changes, 400, VICII_CHANGE_NUMBER, &a, 999);
  EXPECT_EQ(a, 999);
  EXPECT_EQ(vicii.bg_changes.count, VICII_CHANGE_LIST_SIZE / 2);
  vicii_apply_list(&vicii.bg_changes);
  EXPECT_EQ(a, 999);
  EXPECT_EQ(b, VICII_CHANGE_LIST_SIZE - 2);
  EXPECT_EQ(vicii.bg_changes.count, 0);
}

TEST_F(ViciiChanges, BorderColourByThePixelRule) {
  vicii.border_changes.count = 0;
  vicii_register_store(0xD020, 6);  // cycle 20: x 56
  ASSERT_EQ(vicii.border_changes.count, 1);
  EXPECT_EQ(vicii.border_changes.entries[0].position, 56);
  // Cycle 10 of the next line: at once.
  const uint32_t line = maincpu_clock - maincpu_clock % 63;
  maincpu_clock = line + 63 + 10;
  alarm_queue_run_due(&maincpu_alarms, maincpu_clock);
  vicii_register_store(0xD020, 7);
  EXPECT_EQ(vicii.border_colour, 7);
  // Cycle 61: from the next line.
  maincpu_clock = line + 63 + 61;
  vicii_register_store(0xD020, 8);
  EXPECT_EQ(vicii.border_colour, 7);
  ASSERT_GE(vicii.next_line_changes.count, 1);
}

TEST_F(ViciiChanges, RasterCompareOfTheCurrentLineLatchesAtOnce) {
  vicii_register_store(0xD01A, 1);
  vicii_register_store(0xD012, 100);
  EXPECT_EQ(vicii.irq_latch & 0x81, 0x81u);
  EXPECT_TRUE(interrupt_source_irq(&maincpu_int_lines, MAINCPU_SOURCE_VICII));
  // Acknowledge: STA $D019 #1 clears the raster bit and lowers the IRQ.
  vicii_register_store(0xD019, 1);
  EXPECT_EQ(vicii.irq_latch, 0u);
  EXPECT_FALSE(interrupt_source_irq(&maincpu_int_lines, MAINCPU_SOURCE_VICII));
  // A compare of 100 set in line 100 fires one frame later.
  EXPECT_EQ(vicii.raster_irq_clk, (maincpu_clock - maincpu_clock % 63) + 19656);
}

TEST_F(ViciiChanges, PeekAndReads) {
  vicii_register_store(0xD016, 0x08);
  EXPECT_EQ(vicii_register_peek(0xD016), 0xC8);
  vicii_register_store(0xD017, 0xFF);
  EXPECT_EQ(vicii_register_peek(0xD017), 0xFF);
  EXPECT_EQ(vicii_register_read(0xD03F), 0xFF);
  EXPECT_EQ(vicii_register_read(0xD012), 100);
  vicii_colour_ram_store(0xD800, 0x5A);
  EXPECT_EQ(vicii.colour_ram[0], 0x0A);
  EXPECT_EQ(vicii_colour_ram_read(0xD800) & 0x0F, 0x0A);
}

TEST(ViciiLightPen, LatchesOncePerFrame) {
  vic_machine_start(std::vector<uint8_t>{0xEA}.data(), 1);
  vicii_latch_light_pen(63 * 100 + 20);
  EXPECT_EQ(vicii.light_pen.x, 30);
  EXPECT_EQ(vicii.light_pen.y, 100);
  vicii_latch_light_pen(63 * 120 + 20);
  EXPECT_EQ(vicii.light_pen.y, 100);
}

}  // namespace
