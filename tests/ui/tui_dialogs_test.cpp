// The dialogs: the line editor's keys, the input box, the yes/no question
// and the error box, driven through the script.
#include <cstdio>
#include <string>

#include "text_screen.h"
#include "ui/popup.h"
#include "ui/tui.h"

namespace {

using namespace ui_test;

// Draws the desktop first, so that a box has a known background and a test can check that it comes
// back. Keys are queued with keys() before the dialog is called, as the call returns only when the
// dialog is over.
class Dialogs : public TextScreen {
 protected:
  void SetUp() override {
    TextScreen::SetUp();
    tui_draw_desktop();
  }
  // Keys in a short form: lower-case letters and digits typed, '<' Left,
  // '>' Right, '^' Home, '$' End, '#' Backspace, '~' Delete, '!' Esc, '.' Enter.
  void keys(const std::string &spec) {
    // Each character becomes a script line of its own, so a dump_later between two calls of keys()
    // catches the state between those keys.
    for (char c : spec) {
      switch (c) {
        case '<': press(LEFT); break;
        case '>': press(RIGHT); break;
        case '^': press(HOME); break;
        case '$': press(END); break;
        case '#': press(BACKSPACE); break;
        case '~': press(DEL); break;
        case '!': press(ESC); break;
        case '.': press(ENTER); break;
        default: type(std::string(1, c)); break;
      }
    }
  }
};

TEST_F(Dialogs, LineEditorKeys) {
  // Enter gives 0 and Esc -1, with the edits left in the buffer either way. In the first case the
  // cursor stands at 3 after "abc", two Lefts take it to 1, and x goes in there: "axbc" with the
  // cursor at 2. The view keeps a cell for the cursor behind the text: "abcdef" in a field of 4
  // puts the cursor at 6, so the view starts at 3 and shows "def " with the cursor in column 3.
  const struct {
    const char *what;
    const char *initial;
    int max, field;
    const char *keys;
    const char *buffer;
    int result;
    const char *visible;  // the field afterwards
    int cursor;           // the hardware cursor's column from the field's
  } cases[] = {
      {"typing inserts at the cursor", "", 10, 6, "abc<<x.", "axbc", 0, "axbc  ", 2},
      {"an eleventh character is refused", "", 10, 12, "abcdefghijk.", "abcdefghij", 0, "abcdefghij  ", 10},
      {"Esc cancels and keeps the edits", "", 10, 6, "ab!", "ab", -1, "ab    ", 2},
      {"Backspace and Delete", "hello", 10, 6, "$##^~.", "el", 0, "el    ", 0},
      {"nothing to remove at the ends", "ab", 10, 6, "#$~.", "ab", 0, "ab    ", 2},
      {"the view follows the typing", "", 10, 4, "abcdef.", "abcdef", 0, "def ", 3},
      {"End shows the end", "abcdefgh", 10, 4, "$.", "abcdefgh", 0, "fgh ", 3},
      {"Home shows the start", "abcdefgh", 10, 4, "$^.", "abcdefgh", 0, "abcd", 0},
      {"Left takes the view back", "abcdefgh", 10, 4, "$<<<<.", "abcdefgh", 0, "efgh", 0},
      {"Right stops at the end", "ab", 10, 4, ">>>x.", "abx", 0, "abx ", 3},
      {"a text past the maximum is cut", "abcdefghijkl", 5, 8, ".", "abcde", 0, "abcde   ", 0},
      {"blanks are characters", "", 10, 6, "a b.", "a b", 0, "a b   ", 3},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Drops lines an earlier case left unread, which would otherwise be taken as this case's first
    // keys.
    clear_script();
    keys(c.keys);
    char buffer[32] = {};
    // The initial text goes in whole, even past c.max, so that the cut to the maximum is the
    // editor's own work.
    std::snprintf(buffer, sizeof buffer, "%s", c.initial);
    EXPECT_EQ(tui_edit_line(10, 5, buffer, c.max, c.field, TUI_BLACK, TUI_CYAN), c.result);
    EXPECT_STREQ(buffer, c.buffer);
    EXPECT_EQ(text_at(10, 5, c.field), c.visible);
    EXPECT_EQ(attr_at(10, 5), 0x30);
    EXPECT_EQ(video_text_cursor().column, 10 + c.cursor);
    // A first line below the last one turns the VGA cursor off, yet its column can still be read.
    EXPECT_GT(video_text_cursor().first_line, video_text_cursor().last_line) << "hidden again";
  }
}

TEST_F(Dialogs, InputBox) {
  const std::string before = dump();
  // The typing is split so that the dump shows the box with "di" already in the field.
  keys("di");
  dump_later("input.txt");
  keys("sk.");
  char name[16] = "";
  // A maximum of 15 leaves room for the closing zero in the 16 bytes.
  EXPECT_EQ(tui_input("Name", "Enter a name:", name, 15), 0);
  EXPECT_STREQ(name, "disk");
  expect_fixture("input.txt", dumped("input.txt"));
  EXPECT_EQ(dump(), before) << "the screen is restored";
}

TEST_F(Dialogs, YesNoWaitsForYOrN) {
  const std::string before = dump();
  dump_later("question.txt");
  // Enter, Esc and x come before the Y and must not count as an answer; if one of them ended the
  // question as a no, the result would be 0.
  press(ENTER);
  press(ESC);
  keys("x");
  type("Y");
  EXPECT_EQ(tui_ask_yes_no("Format the disk in drive %d?", 8), 1);
  expect_fixture("yes_no.txt", dumped("question.txt"));
  EXPECT_EQ(dump(), before);
  keys("n");
  EXPECT_EQ(tui_ask_yes_no("%s", "Again?"), 0);
  // With no script line left no key can come, and the question must end as a no instead of
  // waiting.
  clear_script();
  EXPECT_EQ(tui_ask_yes_no("%s", "Nobody to answer?"), 0);
}

TEST_F(Dialogs, ErrorBoxShowsTheTextAsItIs) {
  const std::string before = dump();
  // The dump is queued before the key, so it is written while the box is still open.
  dump_later("error.txt");
  keys("q");
  tui_error("%s", "Cannot load 100% of it");
  expect_fixture("error.txt", dumped("error.txt"));
  EXPECT_EQ(dump(), before);
}

// A message longer than the screen less 10 columns is cut to 70 characters
// in a box of 76.
TEST_F(Dialogs, LongMessagesAreCut) {
  dump_later("long.txt");
  keys("q");
  tui_message("%s", std::string(100, 'm').c_str());
  const std::string d = dumped("long.txt");
  // A dump row is 80 characters and a line end, hence 81. The box of 76 is centred from column (80
  // - 76) / 2 = 2: frame at 2, two blanks, text at 5 to 74, two blanks, frame at 77.
  const std::string row12 = d.substr(12 * 81, 80);
  EXPECT_EQ(row12.substr(2, 1), "|");
  EXPECT_EQ(row12.substr(5, 70), std::string(70, 'm'));
  EXPECT_EQ(row12.substr(75, 3), "  |");
}

}  // namespace
