// The text screen layer: windows with frame, shadow and title, saved areas,
// formatted text in a field, the desktop, the text block, and the fonts.
#include <cstring>

#include "c64/c64rom.h"
#include "support/log_capture.h"
#include "text_screen.h"
#include "ui/popup.h"
#include "ui/tui.h"

namespace {

using ui_test::TextScreen;

// A window of 40 x 10 at (20, 5) over the desktop: frame, title between the
// triangles, shadow two columns right and one row below; restoring the
// saved 42 x 11 cells gives back the screen exactly.
TEST_F(TextScreen, WindowWithShadowAndTitleAndItsSavedArea) {
  tui_draw_desktop();
  const std::string before = dump();
  tui_saved_area *saved = nullptr;
  tui_open_window(20, 5, 40, 10, TUI_WHITE, TUI_LIGHT_GREY, "Title", &saved);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->width, 42);
  EXPECT_EQ(saved->height, 11);
  EXPECT_EQ(tui_colour(), 0x7F);
  expect_fixture("window.txt", dump());
  tui_restore_area(saved, 20, 5);
  EXPECT_EQ(dump(), before);
  // The slot is reused at a new size.
  tui_save_area(&saved, 0, 0, 3, 2);
  EXPECT_EQ(saved->width, 3);
  EXPECT_EQ(saved->cells.size(), 6u);
  tui_free_area(saved);
}

TEST_F(TextScreen, TitlesStayInsideTheirWindow) {
  const struct {
    const char *what;
    int length;
    int start;  // column of the first triangle, from the window's
    int shown;  // characters of the title shown
  } cases[] = {
      {"a short title is centred", 6, 15, 6},
      {"36 characters in 40 start at the window's column", 36, 0, 36},
      {"50 characters are cut to the window", 50, 0, 36},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    tui_set_colour(TUI_WHITE, TUI_BLACK, 0);
    tui_hline(0, 3, '#', 80);
    const std::string title(static_cast<size_t>(c.length), 'T');
    tui_open_window(20, 3, 40, 5, TUI_WHITE, TUI_LIGHT_GREY, title.c_str(), nullptr);
    EXPECT_EQ(char_at(19, 3), '#');
    EXPECT_EQ(char_at(60, 3), '#');
    EXPECT_EQ(char_at(20 + c.start, 3), TUI_TRIANGLE_RIGHT);
    EXPECT_EQ(char_at(21 + c.start, 3), ' ');
    EXPECT_EQ(text_at(22 + c.start, 3, c.shown), std::string(static_cast<size_t>(c.shown), 'T'));
    EXPECT_EQ(char_at(22 + c.start + c.shown, 3), ' ');
    EXPECT_EQ(char_at(23 + c.start + c.shown, 3), TUI_TRIANGLE_LEFT);
  }
}

// Windows and areas reaching past the screen's edges write and restore only
// the cells on the screen.
TEST_F(TextScreen, WritesPastTheEdgesAreClipped) {
  tui_draw_desktop();
  const std::string before = dump();
  tui_saved_area *saved = nullptr;
  tui_open_window(70, 20, 20, 10, TUI_WHITE, TUI_LIGHT_GREY, "Edge", &saved);
  tui_open_window(-5, -2, 10, 5, TUI_WHITE, TUI_LIGHT_GREY, nullptr, nullptr);
  tui_printf_at(78, 3, 5, "%s", "ABCDE");
  EXPECT_EQ(text_at(78, 3, 2), "AB");
  EXPECT_EQ(char_at(0, 4), ' ') << "no wrap to the next row";
  tui_hline(-3, 24, 'x', 100);
  tui_vline(79, -3, 'y', 100);
  tui_restore_area(saved, 70, 20);
  EXPECT_EQ(text_at(70, 20, 10), before.substr(20 * 81 + 70, 10));
  tui_free_area(saved);
}

TEST_F(TextScreen, PrintfAtCutsAndPadsToTheField) {
  const struct {
    int width;
    const char *text;
    const char *cells;  // the 8 cells from column 10
  } cases[] = {
      {5, "ABCDEFG", "ABCDE..."},
      {5, "AB", "AB   ..."},
      {0, "ABCDEFG", "ABCDEFG."},
      {0, "100% sure", "100% sur"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    tui_set_colour(TUI_LIGHT_GREY, TUI_BLACK, 0);
    tui_hline(0, 2, '.', 80);
    tui_set_colour(TUI_YELLOW, TUI_BLUE, 1);
    tui_printf_at(10, 2, c.width, "%s", c.text);
    EXPECT_EQ(text_at(10, 2, 8), c.cells);
    EXPECT_EQ(attr_at(10, 2), 0x9E);
  }
}

TEST_F(TextScreen, Desktop) {
  tui_draw_desktop();
  expect_fixture("desktop.txt", dump());
  EXPECT_GT(video_text_cursor().first_line, video_text_cursor().last_line) << "the cursor is hidden";
}

TEST_F(TextScreen, TextAreaFillsRowsAndContinuesLongLines) {
  tui_set_colour(TUI_BLACK, TUI_LIGHT_GREY, 0);
  tui_text_area(2, 1, 6, 4, "ab\nlonger line\n\nend");
  EXPECT_EQ(text_at(2, 1, 6), "ab    ");
  EXPECT_EQ(text_at(2, 2, 6), "longer");
  EXPECT_EQ(text_at(2, 3, 6), " line ");
  EXPECT_EQ(text_at(2, 4, 6), "      ");
  EXPECT_EQ(attr_at(7, 4), 0x70);
}

// The fonts are built from the character ROM in use: set 1 doubles each row,
// set 2 puts the glyph in 12 lines between blank ones; the frame lines reach
// the cell's edges so that they join.
TEST_F(TextScreen, FontsFromTheCharacterRom) {
  std::memset(c64_chargen_image, 0, sizeof c64_chargen_image);
  const uint8_t a_rows[8] = {0x18, 0x3C, 0x66, 0x7E, 0x66, 0x66, 0x66, 0x00};
  std::memcpy(&c64_chargen_image[0x01 * 8], a_rows, 8);           // screen code 1: A
  std::memcpy(&c64_chargen_image[(256 + 0x01) * 8], a_rows, 8);   // and a, from the lower-case set
  ASSERT_EQ(tui_set_charset(1), 0);
  const uint8_t *set1 = tui_charset_font(1), *set2 = tui_charset_font(2);
  ASSERT_NE(set1, nullptr);
  ASSERT_NE(set2, nullptr);
  EXPECT_EQ(std::memcmp(video_text_font(), set1, VIDEO_FONT_BYTES), 0);
  for (int line = 0; line < 16; line++) {
    EXPECT_EQ(set1['A' * 16 + line], a_rows[line / 2]) << line;
    EXPECT_EQ(set1['a' * 16 + line], a_rows[line / 2]) << line;
  }
  const uint8_t set2_a[16] = {0, 0, 0x18, 0x18, 0x3C, 0x66, 0x66, 0x7E, 0x66, 0x66, 0x66, 0x66, 0x66, 0x00, 0, 0};
  for (int line = 0; line < 16; line++) EXPECT_EQ(set2['A' * 16 + line], set2_a[line]) << line;
  for (const uint8_t *set : {set1, set2}) {
    for (int line = 0; line < 16; line++) {
      EXPECT_EQ(set[TUI_FRAME_VERTICAL * 16 + line], 0x24) << line;
      EXPECT_EQ(set[TUI_FRAME_HORIZONTAL * 16 + line], line == 6 || line == 9 ? 0xFF : 0) << line;
    }
    EXPECT_EQ(set[TUI_FRAME_TOP_LEFT * 16 + 15], 0x24);
    EXPECT_EQ(set[TUI_FRAME_TOP_LEFT * 16 + 6], 0x3F);
    EXPECT_EQ(set[TUI_FRAME_BOTTOM_RIGHT * 16 + 0], 0x24);
  }
}

TEST_F(TextScreen, OnlyCharsets1And2Exist) {
  trel_test::LogCapture log;
  ASSERT_TRUE(log.ok());
  ASSERT_EQ(tui_set_charset(2), 0);
  EXPECT_EQ(tui_set_charset(3), -1);
  EXPECT_EQ(tui_set_charset(0), -1);
  EXPECT_EQ(std::memcmp(video_text_font(), tui_charset_font(2), VIDEO_FONT_BYTES), 0) << "the font stays";
  const std::string text = log.text();
  EXPECT_NE(text.find("Unknown character set 3."), std::string::npos) << text;
  EXPECT_NE(text.find("Default charset not available."), std::string::npos) << text;
}

TEST_F(TextScreen, BeepsAreCountedWithoutAWindow) {
  const int before = video_text_beep_count();
  tui_beep();
  tui_beep();
  EXPECT_EQ(video_text_beep_count(), before + 2);
}

}  // namespace
