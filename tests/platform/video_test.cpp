// The VGA mode table through the VGAMode setting: each mode's size, and
// values outside the table refused with the mode left as it was; the switch
// to text mode and back around a window.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/palette.h"
#include "core/resources.h"
#include "platform/video.h"

namespace {

TEST(VgaMode, SizesFromTheTableAndOutsideValuesRefused) {
  resource_registry_init("C64");
  ASSERT_EQ(vga_register_settings(), 0);
  const struct {
    int mode, width, height;
  } modes[] = {{0, 320, 200}, {1, 360, 240}, {2, 360, 270}, {3, 376, 282}, {4, 400, 300}, {5, 640, 480}};
  for (const auto &m : modes) {
    ASSERT_EQ(resource_assign_int("VGAMode", m.mode), 0) << m.mode;
    int w = 0, h = 0;
    vga_mode_size(&w, &h);
    EXPECT_EQ(w, m.width) << m.mode;
    EXPECT_EQ(h, m.height) << m.mode;
  }
  for (int bad : {6, -1, 1 << 30}) EXPECT_LT(resource_assign_int("VGAMode", bad), 0) << bad;
  int w = 0, h = 0;
  vga_mode_size(&w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  ASSERT_EQ(resource_assign_int("VGAMode", 0), 0);
}

}  // namespace

namespace {

// A display of the test's own that counts what it is asked to do.
struct display_calls {
  std::vector<std::pair<int, int>> modes;  // sizes set
  int text_modes = 0, text_draws = 0, colours = 0;
  video_colour colour[256] = {};
  std::vector<std::pair<int, int>> resizes;
};
display_calls calls;

int fake_set_mode(video_window *w, int) {
  calls.modes.emplace_back(w->width, w->height);
  w->page_flipping = 0;
  return 0;
}
void fake_set_colour(int i, const video_colour *c) {
  calls.colours++;
  calls.colour[i] = *c;
}
int fake_has_screen() { return 1; }
void fake_blit(const pixel_buffer *, int, int, int, int, int, int, int) {}
int fake_flip_pending() { return 0; }
void fake_request_flip(int) {}
void fake_overscan(int) {}
int fake_text_mode() {
  calls.text_modes++;
  return 0;
}
void fake_draw_text(const video_text_cell *cells) {
  calls.text_draws++;
  for (int i = 0; i < VIDEO_TEXT_CELLS; i++) EXPECT_EQ(cells[i].character | cells[i].attribute, 0);
}
const video_display fake = {
    .set_mode = fake_set_mode,
    .set_colour = fake_set_colour,
    .has_screen = fake_has_screen,
    .blit = fake_blit,
    .flip_pending = fake_flip_pending,
    .request_flip = fake_request_flip,
    .set_overscan = fake_overscan,
    .set_text_mode = fake_text_mode,
    .draw_text = fake_draw_text,
};
int record_resize(int w, int h) {
  calls.resizes.emplace_back(w, h);
  return 0;
}

TEST(VgaTextMode, EnterAndLeaveAroundAWindow) {
  resource_registry_init("C64");
  ASSERT_EQ(vga_register_settings(), 0);
  calls = display_calls{};
  video_display_install(&fake);
  vga_leave_text_mode();  // no window yet: no mode is set
  EXPECT_TRUE(calls.modes.empty());

  colour_palette *palette = palette_new(16, nullptr);
  palette->entries[1].red = 0xFC;
  uint8_t codes[256];
  int w = 576, h = 313;
  video_window *window = vga_window_new("TREL", &w, &h, 1, record_resize, palette, codes);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(calls.modes, (std::vector<std::pair<int, int>>{{320, 200}}));
  EXPECT_EQ(vga_graphics_on(), 1);

  vga_enter_text_mode();
  EXPECT_EQ(calls.text_modes, 1);
  EXPECT_EQ(calls.text_draws, 1);
  EXPECT_EQ(vga_graphics_on(), 0);
  EXPECT_EQ(vga_text_mode_active(), 1);
  // A palette change and a new mode while the text is shown are only kept.
  calls.colours = 0;
  palette->entries[1].red = 0x80;
  vga_window_set_palette(window, palette, codes);
  EXPECT_EQ(calls.colours, 0);
  ASSERT_EQ(resource_assign_int("VGAMode", 3), 0);

  vga_leave_text_mode();
  EXPECT_EQ(vga_text_mode_active(), 0);
  EXPECT_EQ(vga_graphics_on(), 1);
  EXPECT_EQ(calls.modes.back(), (std::pair<int, int>{376, 282}));
  EXPECT_EQ(calls.resizes, (std::vector<std::pair<int, int>>{{376, 282}, {376, 282}}));
  EXPECT_EQ(calls.colours, 256);
  EXPECT_EQ(calls.colour[1].red, 0x80 >> 2);

  vga_window_delete(window);
  palette_delete(palette);
  video_display_install(nullptr);
  ASSERT_EQ(resource_assign_int("VGAMode", 0), 0);
}

}  // namespace
