// The text screen of the interface for a test: entered fresh, driven by the
// headless script's lines (keys given with `key`, dumps with `text`), which
// the screen's key reads carry out one by one, and dumps compared with the
// fixtures in tests/ui/fixtures.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/tempdir.h"

namespace ui_test {

// Set-1 make codes of the keys the tests press; extended keys with EXTENDED.
constexpr int EXTENDED = 0x100;
constexpr int ENTER = 0x1C, ESC = 0x01, TAB = 0x0F, SPACE = 0x39, BACKSPACE = 0x0E, LEFT_SHIFT = 0x2A;
constexpr int UP = EXTENDED | 0x48, DOWN = EXTENDED | 0x50, LEFT = EXTENDED | 0x4B, RIGHT = EXTENDED | 0x4D,
              HOME = EXTENDED | 0x47, END = EXTENDED | 0x4F, DEL = EXTENDED | 0x53;

class TextScreen : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Forgets the script's lines.
  void clear_script();
  // A script line, run when the screen next asks for a key.
  void line(const std::string &command);
  // Press and release of the key, one script line.
  void press(int code);
  // Lower-case letters, digits and blanks (upper case with Shift), a line a key.
  void type(const std::string &text);
  // A `text` line into the named file of the test's folder.
  void dump_later(const std::string &name);
  std::string dumped(const std::string &name) const;
  // The screen now, in the form `text` writes.
  static std::string dump();
  // got equals the fixture. With TREL_WRITE_FIXTURES set the fixture is
  // written from got instead and the check fails ("fixture rewritten").
  static void expect_fixture(const std::string &fixture, const std::string &got);
  // The character and attribute of one cell.
  static uint8_t char_at(int column, int row);
  static uint8_t attr_at(int column, int row);
  // The characters of a row from column, count cells.
  static std::string text_at(int column, int row, int count);

  trel_test::TempDir dir_;
  int line_num_ = 0;
};

}  // namespace ui_test
