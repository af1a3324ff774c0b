// The image contents browser: the PETSCII display tables against the
// character ROM, the window on a D64 made by cc1541 and on a T64 the test
// writes, in both character modes, its keys, and the name it returns.
#include "ui/uibrowse.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "c64/c64rom.h"
#include "media/listing.h"
#include "media/zfile_test_support.h"
#include "support/testdata.h"
#include "browse_support.h"
#include "text_screen.h"
#include "ui/tui.h"

namespace {

using namespace ui_test;
using namespace browse_test;

constexpr int PAGE_UP = EXTENDED | 0x49, PAGE_DOWN = EXTENDED | 0x51;
// The window: 35 x 17 in the middle of the screen.
constexpr int WINDOW_X = 22, WINDOW_Y = 4, LINE_X = WINDOW_X + 2, FIRST_LINE_Y = WINDOW_Y + 3;
constexpr uint8_t HIGHLIGHTED = 0x30;

// The screen code the C64 shows for a PETSCII code in a listing.
int screen_code(int c) {
  // 0xFF must be caught before the switch: its top bits select the default group, which would give
  // 0x7F. It shares its glyph with 0xDE, which the 0xC0 group turns into 0x5E.
  if (c == 0xFF) return 0x5E;
  // The top three bits choose a block of 32 codes and the low five bits keep the place in it. So
  // 0x41 gives 0x01, 0xC1 gives 0x41 and 0xA9 gives 0x69.
  switch (c & 0xE0) {
    case 0x00:
    case 0x40: return c & 0x1F;
    case 0x20: return c;
    case 0x60:
    case 0x80:
    case 0xC0: return 0x40 | (c & 0x1F);
    default: return 0x60 | (c & 0x1F);
  }
}

// Every PETSCII code shows, in font set 1, the doubled glyph that the
// character ROM holds for it in the matching character set.
TEST(BrowseTables, EveryCodeShowsItsC64Glyph) {
  const std::string rom = trel_test::testdata_path("roms/c64/chargen");
  TREL_REQUIRE_TESTDATA(rom);
  const std::string data = trel_test::read_file(rom);
  // The size must match before the copy below, which takes its length from the file and would
  // otherwise run past the image array or leave part of it unfilled.
  ASSERT_EQ(data.size(), sizeof c64_chargen_image);
  std::memcpy(c64_chargen_image, data.data(), data.size());
  // The ROM bytes have to be in place before the character sets are prepared, and the font is
  // fetched after that, because the loop compares the font with those same bytes.
  ASSERT_EQ(tui_prepare_charsets(), 0);
  const uint8_t *font = tui_charset_font(1);
  ASSERT_NE(font, nullptr);
  const struct {
    const char *mode;
    const std::array<uint8_t, 256> &table;
    int rom_set;
  } modes[] = {{"upper case", browse_petscii_upper, 0}, {"lower case", browse_petscii_lower, 256}};
  // rom_set counts characters of 8 bytes, so the lower case set starts 256 * 8 = 2048 bytes into
  // the ROM. PETSCII 0x41 is compared with offset 8 in upper case and with (256 + 1) * 8 = 2056 in
  // lower case.
  for (const auto &m : modes) {
    for (int c = 0; c < 256; c++) {
      const uint8_t *glyph = &c64_chargen_image[(m.rom_set + screen_code(c)) * 8];
      const uint8_t *cell = &font[m.table[static_cast<size_t>(c)] * VIDEO_GLYPH_HEIGHT];
      bool same = true;
      for (int line = 0; line < VIDEO_GLYPH_HEIGHT; line++) same = same && cell[line] == glyph[line / 2];
      EXPECT_TRUE(same) << m.mode << ": PETSCII " << std::hex << c << " shown as font cell "
                        << int{m.table[static_cast<size_t>(c)]};
    }
  }
}

// Fixed cell numbers for chosen codes, which need no ROM file. The letter 0x41 moves from cell
// 0x41 to 0x61 in lower case mode, and the shifted letter 0xC1 then takes cell 0x41, while 0x20
// and 0x40 keep their cells.
TEST(BrowseTables, LettersInBothModes) {
  const struct {
    uint8_t petscii, upper, lower;
  } cases[] = {{0x41, 0x41, 0x61}, {0xC1, 0x81, 0x41}, {0x20, 0x20, 0x20}, {0x5C, 0xA9, 0xA9},
               {0xFF, 0x9E, 0xAA}, {0xA9, 0xE9, 0xAC}, {0xBA, 0xA2, 0xFB}, {0x40, 0x40, 0x40}};
  for (const auto &c : cases) {
    EXPECT_EQ(browse_petscii_upper[c.petscii], c.upper) << int{c.petscii};
    EXPECT_EQ(browse_petscii_lower[c.petscii], c.lower) << int{c.petscii};
  }
}

// What the fake listing function gives next.
std::vector<std::string> next_names;
// A negative count stands for an image without a free-blocks line, which leaves 13 lines for
// entries. Zero or more leaves 11.
int next_blocks_free = -1;
bool listing_fails = false;
std::string listed_path;

// The browser takes a plain function that receives just a file name, so the test's choices reach
// it through the variables above. They must be set before the browser is started.
dir_listing *fake_listing(const char *file_name) {
  listed_path = file_name;
  return listing_fails ? nullptr : made_listing(next_names, next_blocks_free);
}

// Tests queue their keys and dumps first and then start the browser, which works through that
// script until a key ends it. A script therefore needs a final key that leaves the window.
class Browser : public TextScreen {
 protected:
  void SetUp() override {
    TextScreen::SetUp();
    // The character mode outlives a call of the browser, so a test that ended in lower case would
    // otherwise change what the next one sees.
    browse_select_table(0);
    tui_draw_desktop();
    listing_fails = false;
    next_blocks_free = -1;
    next_names.clear();
  }
  void TearDown() override {
    browse_select_table(0);
    TextScreen::TearDown();
  }
  // Runs the browser with the fake listing; the returned name or "(none)".
  static std::string run_fake() {
    // The name is allocated for the caller, so it is copied into a string and then freed. After a
    // cancelled run it is null, which free accepts.
    char *name = browse_image_contents("image.d64", fake_listing);
    std::string s = name ? name : "(none)";
    std::free(name);
    return s;
  }
  // The cursor line's index within the page and the first line's name in a dump; -1 when none is lit.
  static int lit_line(const std::string &d, int rows) {
    for (int line = 0; line < rows; line++)
      if (dump_attr(d, LINE_X, FIRST_LINE_Y + line) == HIGHLIGHTED) return line;
    return -1;
  }
  // The name on a page line (between the quotes).
  static std::string line_name(const std::string &d, int line) {
    // The opening quote is at LINE_X + 6. Seventeen columns hold the longest name, 16 characters,
    // and its closing quote, so a full name is still cut at the right place.
    const std::string text = dump_text(d, LINE_X + 7, FIRST_LINE_Y + line, 17);
    return text.substr(0, text.find('"'));
  }
};

std::vector<std::string> numbered(int count) {
  std::vector<std::string> names;
  // Starting at 100 keeps the names equally long and lets a name tell its index: P113 is entry 13.
  for (int i = 0; i < count; i++) names.push_back("P" + std::to_string(100 + i));
  return names;
}

TEST_F(Browser, KeysMoveCursorAndPage) {
  // top and cursor count from the start of the whole list. With 13 lines, 13 times Down reaches
  // entry 13, one below the last line (index 12), so the top becomes 1. End in a list of 30 gives
  // top 30 - 13 = 17 and cursor 29.
  const struct {
    const char *what;
    int entries, blocks_free;
    std::vector<int> keys;
    int top, cursor;  // entry indices after the keys
  } cases[] = {
      {"Down within the page", 20, -1, {DOWN, DOWN}, 0, 2},
      {"Down from the last line scrolls by one", 20, -1, std::vector<int>(13, DOWN), 1, 13},
      {"a disk page has 11 lines", 20, 100, std::vector<int>(11, DOWN), 1, 11},
      {"Down stops at the last entry", 3, -1, {DOWN, DOWN, DOWN, DOWN}, 0, 2},
      {"Up at the first entry stays", 5, -1, {UP}, 0, 0},
      {"Up above the top scrolls by one", 20, -1, {PAGE_DOWN, UP}, 12, 12},
      {"PgDn moves cursor and top together", 30, -1, {PAGE_DOWN}, 13, 13},
      {"PgDn near the end moves the top as far as the cursor", 15, -1, {PAGE_DOWN}, 13, 13},
      {"PgDn from the middle of the page", 30, -1, {DOWN, DOWN, PAGE_DOWN, PAGE_DOWN}, 26, 28},
      {"PgUp with the top at the start does nothing", 20, -1, {DOWN, DOWN, PAGE_UP}, 0, 2},
      {"PgUp back by a page", 40, -1, {PAGE_DOWN, PAGE_DOWN, PAGE_UP}, 13, 13},
      {"End puts the cursor on the last line", 30, -1, {END}, 17, 29},
      {"End on a short list", 5, -1, {END}, 0, 4},
      {"Home after End", 30, -1, {END, HOME}, 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    clear_script();
    next_names = numbered(c.entries);
    next_blocks_free = c.blocks_free;
    for (int k : c.keys) press(k);
    // The dump is queued between the case's keys and Esc, since the window is gone once the
    // browser has returned.
    dump_later("page");
    press(ESC);
    EXPECT_EQ(run_fake(), "(none)");
    const std::string d = dumped("page");
    const int rows = c.blocks_free >= 0 ? 11 : 13;
    EXPECT_EQ(line_name(d, 0), "P" + std::to_string(100 + c.top));
    EXPECT_EQ(lit_line(d, rows), c.cursor - c.top);
    // After PgDn in a list of 15 the top is 13, so two lines are filled and the other 11 must be
    // blank, with nothing left over from the page before.
    const int shown = std::min(rows, c.entries - c.top);
    for (int line = shown; line < rows; line++)
      EXPECT_EQ(dump_text(d, LINE_X, FIRST_LINE_Y + line, 31), std::string(31, ' ')) << "line " << line;
  }
}

TEST_F(Browser, EnterAndRightReturnThePetsciiName) {
  // Shifted letters and a graphics code make the returned bytes differ from what is displayed. The
  // result must be the PETSCII name as listed, not the font cells or the dots of the dump.
  next_names = {"FIRST", "\xC1\xC2 \x41\xDD"};
  press(DOWN);
  dump_later("shown");
  press(ENTER);
  EXPECT_EQ(run_fake(), "\xC1\xC2 \x41\xDD");
  EXPECT_EQ(listed_path, "image.d64");
  // The seven columns are the two quotes and five characters. The dump writes a dot for the cells
  // of 0xC1, 0xC2 and 0xDD, while 0x41 shows as A.
  EXPECT_EQ(dump_text(dumped("shown"), LINE_X + 6, FIRST_LINE_Y + 1, 7), "\".. A.\"");
  clear_script();
  press(RIGHT);
  EXPECT_EQ(run_fake(), "FIRST");
  clear_script();
  press(LEFT);
  EXPECT_EQ(run_fake(), "(none)");
}

TEST_F(Browser, LeavingRestoresTheScreen) {
  const std::string before = dump();
  next_names = numbered(3);
  press(ESC);
  EXPECT_EQ(run_fake(), "(none)");
  const std::string after = dump();
  // The comparison covers the characters of rows 0 to 23. Row 24, the help line, is left out, and
  // colours are not compared.
  for (int row = 0; row < 24; row++) EXPECT_EQ(dump_text(after, 0, row, 80), dump_text(before, 0, row, 80)) << row;
}

TEST_F(Browser, ListingFailureShowsAnErrorBox) {
  listing_fails = true;
  dump_later("error");
  // This Enter answers the error box. No entry can be chosen with it, as the listing function
  // returned null.
  press(ENTER);
  EXPECT_EQ(run_fake(), "(none)");
  EXPECT_NE(dumped("error").find("Invalid image"), std::string::npos);
}

// ---- Images made by cc1541 and by the test ----

class BrowserImages : public Browser {
 protected:
  std::string payload(const std::string &name, size_t size) {
    const std::string path = dir_.file(name);
    trel_test::write_file(path, std::string(size, '\x01'));
    return path;
  }
  std::string make_d64(const std::string &name, std::vector<std::string> args) {
    const std::string image = dir_.file(name);
    args.insert(args.begin(), "cc1541");
    args.push_back(image);
    // EXPECT is used because an ASSERT can stand only in a function that returns void. After a
    // failure the path is still returned and the test goes on.
    EXPECT_EQ(zfile_test::run(args), 0);
    return image;
  }
};

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would end the helper and not the test.
#define REQUIRE_CC1541()                                                                  \
  do {                                                                                    \
    if (!zfile_test::have_program("cc1541")) GTEST_SKIP() << "cc1541 is not installed"; \
  } while (0)

// Stores the low byte first, so 0x0801 becomes 01 08. The value must fit in 16 bits and the string
// must already reach at + 1.
void put16(std::string &s, size_t at, unsigned v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}

// A T64 with the used entries named (16 PETSCII bytes, blank-padded), each
// 254 * (index + 1) bytes long.
std::string t64_image(const std::vector<std::string> &names) {
  const size_t count = names.size();
  // The header takes 64 bytes and a directory entry 32. Starting from zeros means that fields not
  // written below read as 0, including the upper half of the data offsets.
  std::string s(64 + 32 * count, '\0');
  std::memcpy(s.data(), "C64 tape image file", 19);
  put16(s, 32, 0x0100);
  put16(s, 34, static_cast<unsigned>(count));
  put16(s, 36, static_cast<unsigned>(count));
  std::memcpy(s.data() + 40, "MY TAPE                 ", 24);
  // Running offset of the next file's contents, which begin right behind the directory: for 15
  // names at 64 + 32 * 15 = 544.
  size_t data = s.size();
  for (size_t i = 0; i < count; i++) {
    const size_t at = 64 + 32 * i, length = 254 * (i + 1);
    s[at] = 1;
    s[at + 1] = static_cast<char>(0x82);
    put16(s, at + 2, 0x0801);
    put16(s, at + 4, static_cast<unsigned>(0x0801 + length));
    put16(s, at + 8, static_cast<unsigned>(data));
    // A name may have at most 16 bytes. With a longer one the unsigned subtraction would wrap
    // round to a huge count.
    const std::string name = names[i] + std::string(16 - names[i].size(), ' ');
    std::memcpy(s.data() + at + 16, name.data(), 16);
    data += length;
  }
  // The loop has only added up lengths; this one resize appends the contents of all files, as data
  // now equals the full image size.
  s.resize(data, '\x55');
  return s;
}

TEST_F(BrowserImages, D64InBothCharacterModes) {
  REQUIRE_CC1541();
  const std::string image =
      make_d64("four.d64", {"-n", "test disk", "-i", "ab 2a", "-f", "first", "-w", payload("a", 600), "-T", "SEQ",
                            "-O", "-f", "open seq", "-w", payload("b", 300), "-P", "-f", "locked", "-w",
                            payload("c", 10)});
  dump_later("upper");
  press(BACKSPACE);
  dump_later("lower");
  press(DOWN);
  press(ENTER);
  char *name = browse_image_contents(image.c_str(), dirlist_read_disk_image);
  ASSERT_NE(name, nullptr);
  // The expected name is in capitals although the window was in lower case mode when Enter came:
  // the mode changes the display, not the bytes returned.
  EXPECT_STREQ(name, "OPEN SEQ");
  std::free(name);
  expect_fixture("browse_d64_upper.txt", dumped("upper"));
  expect_fixture("browse_d64_lower.txt", dumped("lower"));
}

TEST_F(Browser, TheCharacterModeLastsAndSwitchesBack) {
  next_names = {"AB"};
  press(BACKSPACE);
  press(ESC);
  run_fake();
  // The addresses are compared, as the question is which of the two tables is in use and not
  // whether the contents agree.
  EXPECT_EQ(&browse_current_table(), &browse_petscii_lower);
  clear_script();
  dump_later("again");
  // The dump before this key shows that a new call opens in the mode the last one left; the key
  // then switches back.
  press(BACKSPACE);
  dump_later("back");
  press(ESC);
  run_fake();
  EXPECT_EQ(dump_text(dumped("again"), LINE_X + 7, FIRST_LINE_Y, 2), "ab");
  EXPECT_EQ(dump_text(dumped("back"), LINE_X + 7, FIRST_LINE_Y, 2), "AB");
  EXPECT_EQ(&browse_current_table(), &browse_petscii_upper);
}

TEST_F(BrowserImages, T64ShowsThirteenLinesAndNoFreeBlocks) {
  std::vector<std::string> names = numbered(15);
  const std::string path = dir_.file("tape.t64");
  trel_test::write_file(path, t64_image(names));
  dump_later("tape");
  press(END);
  dump_later("end");
  press(ENTER);
  char *name = browse_image_contents(path.c_str(), dirlist_read_tape_image);
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "P114            ") << "T64 names keep their padding";
  std::free(name);
  expect_fixture("browse_t64.txt", dumped("tape"));
  const std::string end = dumped("end");
  EXPECT_EQ(line_name(end, 0), "P102            ");
  EXPECT_EQ(lit_line(end, 13), 12);
}

TEST_F(BrowserImages, EmptyDiskShowsOnlyFrameAndFreeBlocks) {
  REQUIRE_CC1541();
  const std::string image = make_d64("empty.d64", {"-n", "blank"});
  dump_later("empty");
  press(ENTER);
  press(DOWN);
  // If Enter had closed the window, this dump would not show the same screen. Left then leaves
  // without a name.
  dump_later("still");
  press(LEFT);
  EXPECT_EQ(browse_image_contents(image.c_str(), dirlist_read_disk_image), nullptr);
  expect_fixture("browse_empty.txt", dumped("empty"));
  EXPECT_EQ(dumped("still"), dumped("empty")) << "Enter and Down do nothing on an empty image";
}

}  // namespace
