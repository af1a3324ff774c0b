// Whole frames on the test machine: the line cache gives the same frames as
// drawing every line, and a skipped frame raises no collision interrupt.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "c64/maincpu.h"
#include "vic_machine.h"
#include "vicii/vicii_draw.h"
#include "vicii_asm_drawing.h"

namespace {

constexpr uint32_t FRAME = 19656;

// Runs the drawing program for `frames` frames and returns the drawn part
// of each frame (lines 16-287, x 0-383).
std::vector<std::vector<uint8_t>> run_frames(int video_cache, int frames) {
  vic_machine_start(vicii_asm_drawing_bin, vicii_asm_drawing_bin_size);
  vic_machine_enable_drawing();
  vicii_raster.video_cache = video_cache;
  std::vector<std::vector<uint8_t>> out;
  vic_machine_on_frame([&out] {
    std::vector<uint8_t> f;
    f.reserve(272 * 384);
    for (int y = VICII_FIRST_DRAWN_LINE; y <= VICII_LAST_DRAWN_LINE; y++) {
      const uint8_t *row = vicii_raster.frame_buffer->line[y] + VICII_LINE_X0;
      f.insert(f.end(), row, row + 384);
    }
    out.push_back(std::move(f));
  });
  vic_machine_run_until_done(static_cast<uint32_t>(frames) * FRAME + FRAME / 2);
  vic_machine_on_frame(nullptr);
  vicii_raster.video_cache = 0;
  return out;
}

TEST(ViciiCache, TwoHundredFramesAsWithoutTheCache) {
  const auto plain0 = run_frames(0, 200);
  const auto plain = run_frames(0, 200);
  for (size_t f = 0; f < plain.size(); f++) {
    if (plain[f] == plain0[f]) continue;
    size_t i = 0;
    while (plain[f][i] == plain0[f][i]) i++;
    FAIL() << "determinism: frame " << f + 1 << " differs first at line " << 16 + i / 384 << " x " << i % 384;
  }
  const uint64_t hits_before = vicii_raster.cache_hits;
  const auto cached = run_frames(1, 200);
  EXPECT_GT(vicii_raster.cache_hits, hits_before) << "the cache found unchanged lines";
  ASSERT_EQ(plain.size(), cached.size());
  ASSERT_GE(plain.size(), 199u);
  // The program really changes the picture from frame to frame.
  EXPECT_NE(plain[50], plain[51]);
  for (size_t f = 0; f < plain.size(); f++) {
    if (plain[f] == cached[f]) continue;
    size_t i = 0;
    while (plain[f][i] == cached[f][i]) i++;
    FAIL() << "frame " << f + 1 << " differs first at line " << 16 + i / 384 << " x " << i % 384;
  }
}

TEST(ViciiCache, SkippedFrameRaisesNoCollisionInterrupt) {
  vic_machine_start(vicii_asm_drawing_bin, vicii_asm_drawing_bin_size);
  vic_machine_enable_drawing();
  vic_machine_run_until_done(3 * FRAME);
  // Bits of a line painted before the skipped frame began, latches read clear.
  vicii.line_ss_collisions = 0x03;
  vicii.line_sb_collisions = 0x01;
  vicii.ss_collisions = vicii.sb_collisions = 0;
  vicii.irq_latch = 0;
  vicii.regs[0x1A] = 0x06;
  vicii.skip_frame = 1;
  vicii.sprite_dma = vicii.sprite_dma_next = 0;
  vicii_line_end_event(0);
  EXPECT_EQ(vicii.irq_latch & 0x86, 0u);
  EXPECT_EQ(vicii.ss_collisions, 0);
  vicii.skip_frame = 0;
  vicii.regs[0x1A] = 0;
}

}  // namespace
