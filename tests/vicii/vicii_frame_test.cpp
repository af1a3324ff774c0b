// The window's view of the picture and the frame output, through a display
// of the test's own that records what it is asked to copy and flip.
#include <vector>

#include <gtest/gtest.h>

#include "vicii/vicii_draw.h"

namespace {

// One recorded blit: source corner and page, target corner, then size, in the order of fake_blit's
// arguments so that push_back can fill it by position.
struct blit_call {
  int sx, sy, page, dx, dy, w, h;
};
// The fakes are plain functions behind function pointers and can't reach the fixture, so they
// record into globals; SetUp empties both lists and clears pending so that no test sees another's
// calls.
std::vector<blit_call> blits;
std::vector<int> flips;
bool pending = false;
int overscan = -1;

int fake_set_mode(video_window *w, int) {
  w->page_flipping = 0;
  return 0;
}
void fake_set_colour(int, const video_colour *) {}
int fake_has_screen() { return 1; }
void fake_blit(const pixel_buffer *, int sx, int sy, int page, int dx, int dy, int w, int h) {
  blits.push_back({sx, sy, page, dx, dy, w, h});
}
int fake_flip_pending() { return pending ? 1 : 0; }
void fake_request_flip(int y) { flips.push_back(y); }
void fake_overscan(int c) { overscan = c; }
// Filled by position, so the order must follow the members of video_display.
const video_display fake = {fake_set_mode,     fake_set_colour,   fake_has_screen, fake_blit,
                            fake_flip_pending, fake_request_flip, fake_overscan, nullptr, nullptr};

class FrameTest : public ::testing::Test {
 protected:
  video_window window_{};
  void SetUp() override {
    // The frame buffer outlives a single test, so it is set up only when there is none yet.
    if (!vicii_raster.frame_buffer) {
      ASSERT_EQ(vicii_raster_setup(1, 1), 0);
    }
    video_display_install(&fake);
    blits.clear();
    flips.clear();
    pending = false;
    vicii_raster.window = &window_;
    vicii_raster.force_redraw = 0;
    vicii_raster.dirty.empty = 1;
  }
  void TearDown() override {
    video_display_install(nullptr);
    // window_ dies with the fixture, so the global must not go on pointing at it.
    vicii_raster.window = nullptr;
  }
  void window(int w, int h) {
    vicii_raster.window_width = static_cast<uint32_t>(w);
    vicii_raster.window_height = static_cast<uint32_t>(h);
    vicii_apply_view(w, h);
  }
};

TEST_F(FrameTest, ViewOfEveryWindowSize) {
  struct row {
    int w, h, view_x, screen_x, first, last, screen_y;
  } rows[] = {
      {320, 200, 32, 0, 51, 251, 0},  {360, 240, 12, 0, 31, 271, 0}, {360, 270, 12, 0, 16, 286, 0},
      {376, 282, 4, 0, 10, 292, 0},   {400, 300, 0, 8, 1, 301, 0},  {640, 480, 0, 128, 0, 311, 84},
  };
  for (const row &r : rows) {
    window(r.w, r.h);
    EXPECT_EQ(vicii_raster.view_x, r.view_x) << r.w;
    EXPECT_EQ(vicii_raster.screen_x, r.screen_x) << r.w;
    EXPECT_EQ(vicii_raster.first_shown_line, r.first) << r.w;
    EXPECT_EQ(vicii_raster.last_shown_line, r.last) << r.w;
    EXPECT_EQ(vicii_raster.screen_y, r.screen_y) << r.w;
  }
  window(320, 200);
  vicii_blit_view();
  ASSERT_EQ(blits.size(), 1u);
  // Buffer columns start 96 before line x 0, so the source column is view_x plus 96.
  EXPECT_EQ(blits[0].sx, 32 + 96);
  EXPECT_EQ(blits[0].sy, 51);
  EXPECT_EQ(blits[0].w, 320);
  EXPECT_EQ(blits[0].h, 200);
}

TEST_F(FrameTest, DirtyRectangleCutAtTheViewAndEmptied) {
  window(320, 200);
  vicii_dirty_add(10, 100, 40);
  vicii_dirty_add(20, 30, 60);
  vicii_frame_output();
  ASSERT_EQ(blits.size(), 1u);
  const blit_call b = blits[0];
  EXPECT_EQ(b.w, 69);
  EXPECT_EQ(b.h, 10);
  EXPECT_EQ(b.sx, 128);
  EXPECT_EQ(b.sy, 51);
  EXPECT_EQ(b.dx, 0);
  EXPECT_EQ(b.dy, 0);
  EXPECT_EQ(b.page, -1);
  EXPECT_EQ(vicii_raster.dirty.empty, 1);
  vicii_frame_output();
  EXPECT_EQ(blits.size(), 1u) << "nothing changed: nothing output";
}

TEST_F(FrameTest, PageFlippingDropsAFrameWhileAFlipIsPending) {
  window(640, 480);
  // Set by hand, since fake_set_mode turns page flipping off.
  window_.page_flipping = 1;
  window_.height = 480;
  window_.back_page = 1;
  vicii_dirty_add(0, 383, 100);
  vicii_frame_output();
  ASSERT_EQ(blits.size(), 1u);
  EXPECT_EQ(blits[0].page, 1);
  ASSERT_EQ(flips.size(), 1u);
  // Page 1 begins one window height down, at y 480; after the flip request page 0 becomes the back
  // page.
  EXPECT_EQ(flips[0], 480);
  EXPECT_EQ(window_.back_page, 0);
  pending = true;
  vicii_dirty_add(0, 383, 120);
  vicii_frame_output();
  EXPECT_EQ(blits.size(), 1u) << "dropped";
  EXPECT_EQ(vicii_raster.dirty.empty, 1) << "and its rectangle forgotten";
  window_.page_flipping = 0;
}

TEST_F(FrameTest, NoScreenNoOutput) {
  // Takes away the display SetUp installed; the dirty rectangle must be emptied even so, or it
  // would keep growing.
  video_display_install(nullptr);
  window(320, 200);
  vicii_dirty_add(0, 383, 100);
  vicii_frame_output();
  vicii_blit_view();
  EXPECT_TRUE(blits.empty());
  EXPECT_EQ(vicii_raster.dirty.empty, 1);
}

TEST_F(FrameTest, ResizeForcesAWholeOutput) {
  window(320, 200);
  // No line is marked dirty here, so the output of all 384 columns comes from force_redraw alone.
  vicii_window_resized(400, 300);
  EXPECT_EQ(vicii_raster.force_redraw, 1);
  vicii_frame_output();
  ASSERT_EQ(blits.size(), 1u);
  EXPECT_EQ(blits[0].w, 384);
  EXPECT_EQ(blits[0].h, 300);
  EXPECT_EQ(blits[0].dx, 8);
  vicii_raster.force_redraw = 0;
}

}  // namespace
