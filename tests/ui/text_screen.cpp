/*
 * Turns key presses and dump requests into headless script lines, and reads the text screen back
 * as cells or whole dumps. press, type and dump_later all end in line(), which only queues; the
 * lines run when the code under test asks for keys. A test therefore queues its whole script
 * first, then calls the dialog or menu, then looks at the results. The script and the keyboard
 * router outlive a test, so both are cleared before and after it.
 */
#include "text_screen.h"

#include <cstdlib>

#include "platform/headless_script.h"
#include "platform/keyboard_router.h"
#include "platform/video.h"
#include "ui/tui.h"

namespace ui_test {

namespace {

// The set-1 make code of a lower-case letter, digit or blank; 0 for none.
int letter_code(char c) {
  const char *rows[] = {"1234567890", "qwertyuiop", "asdfghjkl", "zxcvbnm"};
  const int starts[] = {0x02, 0x10, 0x1E, 0x2C};
  if (c == ' ') return SPACE;
  // Codes run on along a row: 'e' is at index 2 of the second row, so 0x10 + 2 = 0x12.
  for (int r = 0; r < 4; r++)
    for (int i = 0; rows[r][i]; i++)
      if (rows[r][i] == c) return starts[r] + i;
  return 0;
}

std::string hex(int byte) {
  static const char digits[] = "0123456789ABCDEF";
  return std::string{digits[(byte >> 4) & 0xF], digits[byte & 0xF]};
}

}  // namespace

void TextScreen::SetUp() {
  headless_script_clear();
  keyboard_router_clear();
  vga_enter_text_mode();
  tui_set_colour(TUI_LIGHT_GREY, TUI_BLACK, 0);
}

void TextScreen::TearDown() {
  headless_script_clear();
  vga_leave_text_mode();
  keyboard_router_clear();
}

void TextScreen::clear_script() {
  headless_script_clear();
  line_num_ = 0;
}

void TextScreen::line(const std::string &command) {
  const char *error = nullptr;
  // A failed ASSERT leaves only this function; the test itself runs on with that line missing.
  ASSERT_EQ(headless_script_parse_line(("1 " + command).c_str(), ++line_num_, &error), 1) << command << ": " << error;
}

void TextScreen::press(int code) {
  const int make = code & 0x7F;
  const std::string prefix = (code & EXTENDED) ? "E0 " : "";
  // The release code is the make code with bit 7 set, and an extended key has E0 before both: UP
  // gives "key E0 48 E0 C8".
  line("key " + prefix + hex(make) + " " + prefix + hex(make | 0x80));
}

void TextScreen::type(const std::string &text) {
  for (char c : text) {
    const bool upper = c >= 'A' && c <= 'Z';
    const int code = letter_code(upper ? static_cast<char>(c - 'A' + 'a') : c);
    ASSERT_NE(code, 0) << "no key for " << c;
    // Shift is held around the letter within one line: 'Y' gives "key 2A 15 95 AA".
    if (upper)
      line("key " + hex(LEFT_SHIFT) + " " + hex(code) + " " + hex(code | 0x80) + " " + hex(LEFT_SHIFT | 0x80));
    else
      press(code);
  }
}

void TextScreen::dump_later(const std::string &name) { line("text " + dir_.file(name)); }

std::string TextScreen::dumped(const std::string &name) const { return trel_test::read_file(dir_.file(name)); }

std::string TextScreen::dump() { return video_text_dump(); }

void TextScreen::expect_fixture(const std::string &fixture, const std::string &got) {
  const std::string path = std::string(TREL_UI_FIXTURES) + "/" + fixture;
  // Capture mode writes the fixture and fails: what was written is not yet
  // checked, so a run that rewrote fixtures never passes.
  if (std::getenv("TREL_WRITE_FIXTURES")) {
    trel_test::write_file(path, got);
    ADD_FAILURE() << "fixture rewritten: " << path
                  << " (check it, then run again without TREL_WRITE_FIXTURES)";
    return;
  }
  // A missing fixture reads as empty, so it fails here unless got is empty too.
  EXPECT_EQ(trel_test::read_file(path), got) << "fixture " << fixture;
}

uint8_t TextScreen::char_at(int column, int row) {
  // Cells lie row after row, and callers must keep both indexes on the screen.
  return video_text_cells()[row * VIDEO_TEXT_COLUMNS + column].character;
}

uint8_t TextScreen::attr_at(int column, int row) {
  return video_text_cells()[row * VIDEO_TEXT_COLUMNS + column].attribute;
}

std::string TextScreen::text_at(int column, int row, int count) {
  std::string s;
  for (int i = 0; i < count; i++) s += static_cast<char>(char_at(column + i, row));
  return s;
}

}  // namespace ui_test
