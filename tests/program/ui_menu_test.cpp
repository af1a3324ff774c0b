// The menu in the whole program: Esc opens the main menu through the CPU's
// trap, the script's lines answer its key reads while no frames pass, Esc
// closes it and the emulation goes on; a run whose menu waits for keys the
// script never sends ends with exit code 3. Under Xvfb the keys reach the
// window and the menu is drawn there in the C64-look font.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "boot_dir.h"
#include "support/tempdir.h"
#include "support/testdata.h"
#include "window_shot.h"

using trel_test::read_file;
using trel_test::TempDir;
using trel_test::write_file;

namespace {

class MenuProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = program_test::prepare_boot_dir(dir_, &exe_);
    if (!missing.empty()) GTEST_SKIP() << "test data missing: " << missing;
  }
  int run(const std::string &script, const std::vector<std::string> &args = {}) {
    write_file(dir_.file("script"), script);
    std::vector<std::string> argv = {"timeout", "120", exe_};
    argv.insert(argv.end(), args.begin(), args.end());
    return program_test::spawn_in(dir_, argv, {"TREL_HOST=headless", "TREL_SCRIPT=" + dir_.file("script")});
  }
  std::string row(const std::string &dump, int r) const { return dump.substr(static_cast<size_t>(r) * 81, 80); }
  std::string attributes(const std::string &dump, int r) const {
    return dump.substr(25 * 81 + static_cast<size_t>(r) * 161, 160);
  }

  TempDir dir_;
  std::string exe_;
};

// The lines at frames 200 and 201 run while the menu that opened after frame
// 150 waits for keys; the emulation then counts frames again and types.
TEST_F(MenuProgram, EscOpensTheMainMenuAndClosesIt) {
  const int rc = run(
      "150 key 01 81\n"
      "200 text " + dir_.file("menu.txt") + "\n"
      "201 key 01 81\n"
      "250 type PRINT 6*7\\n\n"
      "320 screen " + dir_.file("screen.txt") + "\n"
      "320 quit 0\n");
  ASSERT_EQ(rc, 0) << read_file(dir_.file("stderr"));
  const std::string menu = read_file(dir_.file("menu.txt"));
  ASSERT_EQ(menu.size(), 25u * 81 + 25u * 161);
  EXPECT_EQ(row(menu, 0).substr(0, 20), "TREL version 1.0a   ");
  EXPECT_EQ(row(menu, 0).substr(68), "C64 emulator");
  // The empty main menu: a window of 4 x 2 in the middle, its shadow below
  // and to the right, the desktop around it and the help line at the bottom.
  EXPECT_EQ(row(menu, 11).substr(36, 8), "  +--+  ");
  EXPECT_EQ(row(menu, 12).substr(36, 8), "  +--+  ");
  EXPECT_EQ(attributes(menu, 11).substr(2 * 36, 16), "17177F7F7F7F1717");
  EXPECT_EQ(attributes(menu, 12).substr(2 * 36, 16), "17177F7F7F7F0808");
  EXPECT_EQ(attributes(menu, 13).substr(2 * 36, 16), "1717171708080808");
  std::string help_line;
  for (int i = 0; i < 80; i++) help_line += "70";
  EXPECT_EQ(attributes(menu, 24), help_line) << "the empty help line";
  const std::string screen = read_file(dir_.file("screen.txt"));
  EXPECT_NE(screen.find("PRINT 6*7"), std::string::npos) << screen;
  EXPECT_NE(screen.find(" 42"), std::string::npos) << screen;
}

TEST_F(MenuProgram, AMenuWaitingForKeysNeverSentEndsWith3) {
  const int rc = run("150 key 01 81\n151 text " + dir_.file("menu.txt") + "\n");
  EXPECT_EQ(rc, 3);
  EXPECT_NE(read_file(dir_.file("stderr")).find("waits for a key that the script does not send"), std::string::npos)
      << read_file(dir_.file("stderr"));
}

// A snapshot is taken between two instructions, so the menu cannot wait for
// the script's keys behind it: the menu closes, the snapshot is written and
// the script goes on.
TEST_F(MenuProgram, AMachineCommandBehindTheMenuClosesIt) {
  const int rc = run("150 key 01 81\n151 snapshot " + dir_.file("s.tsf") + "\n200 quit 0\n");
  EXPECT_EQ(rc, 0) << read_file(dir_.file("stderr"));
  EXPECT_FALSE(read_file(dir_.file("s.tsf")).empty());
}

// Esc sent to the window opens the menu: the desktop in the text colours,
// the version line in the character ROM's glyphs (font 2: rows 2-13 of the
// cell), the framed menu window with its double lines; Esc closes it and the
// emulation goes on; a termination signal while the menu is open again ends
// the program through the normal exit path.
TEST_F(MenuProgram, TheMenuInTheWindow) {
  using window_shot::image;
  using window_shot::rgb;
  if (!window_shot::on_path("xvfb-run") || !window_shot::on_path("xwd") || !window_shot::on_path("xdotool"))
    GTEST_SKIP() << "xvfb-run, xwd or xdotool missing (packages xvfb, xauth, x11-apps, xdotool)";
  write_file(dir_.file("script"), "4000 quit 0\n");
  const std::string inner =
      "timeout 90 \"" + exe_ + "\" & P=$!; sleep 5; W=$(xdotool search --name TREL | head -1); "
      "xdotool mousemove --window \"$W\" 100 100; sleep 0.5; xdotool key Escape; sleep 1.5; "
      "xwd -root -silent > \"" + dir_.file("menu.xwd") + "\"; xdotool key Escape; sleep 1.5; "
      "xwd -root -silent > \"" + dir_.file("after.xwd") + "\"; xdotool key Escape; sleep 1; "
      "kill -TERM $P; wait $P";
  const int rc = program_test::spawn_in(dir_, {"xvfb-run", "-a", "-s", "-screen 0 800x600x24", "sh", "-c", inner},
                                        {"TREL_HOST=allegro", "TREL_SCRIPT=" + dir_.file("script"),
                                         "LSAN_OPTIONS=suppressions=" TREL_ALSA_LSAN_SUPPRESSIONS
                                         ":fast_unwind_on_malloc=0"});
  ASSERT_EQ(rc, 128 + 15) << read_file(dir_.file("stderr")) << read_file(dir_.file("trel.log"));
  EXPECT_NE(read_file(dir_.file("trel.log")).find("Received signal 15."), std::string::npos);
  image shot;
  ASSERT_TRUE(window_shot::read_xwd(dir_.file("menu.xwd"), &shot));
  ASSERT_GE(shot.width, 640);
  ASSERT_GE(shot.height, 400);
  auto same = [](rgb a, rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
  const rgb black{0, 0, 0}, grey{170, 170, 170}, white{255, 255, 255}, blue{0, 0, 170};
  EXPECT_TRUE(same(shot.at(300, 100), blue)) << "the desktop";
  // "T" of the version line, glyph 0x14 of the character ROM, black on light grey.
  const std::string chargen = read_file(dir_.file("C64/chargen"));
  ASSERT_GE(chargen.size(), 4096u);
  int wrong = 0;
  for (int line = 0; line < 16; line++) {
    const int rom_row = line >= 2 && line < 14 ? (line - 2) * 8 / 12 : -1;
    const int bits = rom_row < 0 ? 0 : static_cast<uint8_t>(chargen[0x14 * 8 + rom_row]);
    for (int x = 0; x < 8; x++)
      if (!same(shot.at(x, line), (bits & (0x80 >> x)) ? black : grey)) wrong++;
  }
  EXPECT_EQ(wrong, 0) << "pixels of the T that differ from the character ROM";
  // The menu window at cell (38, 11): the top-left corner's outer strokes
  // (scan line 6 from pixel column 2, pixel column 2 from line 6 down) in
  // white on light grey, and the shadow's cell (42, 13) black.
  const int cx = 38 * 8, cy = 11 * 16;
  EXPECT_TRUE(same(shot.at(cx + 2, cy + 6), white));
  EXPECT_TRUE(same(shot.at(cx + 7, cy + 6), white));
  EXPECT_TRUE(same(shot.at(cx + 2, cy + 15), white));
  EXPECT_TRUE(same(shot.at(cx + 0, cy + 6), grey));
  EXPECT_TRUE(same(shot.at(cx + 3, cy + 3), grey));
  EXPECT_TRUE(same(shot.at(42 * 8 + 3, 13 * 16 + 8), black));
  // Back in graphics: the 320 x 200 mode's window shows the C64's border again.
  image after;
  ASSERT_TRUE(window_shot::read_xwd(dir_.file("after.xwd"), &after));
  const std::vector<rgb> palette = window_shot::default_palette();
  ASSERT_GE(palette.size(), 16u);
  const rgb border = after.at(2, 2);
  const rgb want{(palette[14].r >> 2) * 255 / 63, (palette[14].g >> 2) * 255 / 63, (palette[14].b >> 2) * 255 / 63};
  EXPECT_TRUE(same(border, want)) << border.r << "," << border.g << "," << border.b;
  EXPECT_NE(read_file(dir_.file("trel.log")).find("Prepared custom CBM character sets."), std::string::npos);
}

}  // namespace
