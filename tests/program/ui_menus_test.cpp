// The menu tree in the whole program, driven by the script's `key` lines: a
// toggle changes its setting and value column, the configuration is written
// through the menu (the video mode chosen in it too), a D64 is attached
// through the file selector and listed by the C64 (and one whose name differs
// from the attached one only in case replaces it), the disk selector offers
// packed images and archives, a program picked in the
// selector's preview is autostarted, the about box, a snapshot written and loaded, the monitor,
// quit and the hard reset.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "boot_dir.h"
#include "support/tempdir.h"
#include "support/testdata.h"
#include "tests/media/zfile_test_support.h"

using trel_test::read_file;
using trel_test::TempDir;
using trel_test::write_file;

namespace {

constexpr int ESC = 0x01, ENTER = 0x1C, TAB = 0x0F, SPACE = 0x39;
constexpr int EXTENDED = 0x100, UP = EXTENDED | 0x48, END = EXTENDED | 0x4F, DOWN = EXTENDED | 0x50;

std::string hex(int byte) {
  static const char digits[] = "0123456789ABCDEF";
  return std::string{digits[(byte >> 4) & 0xF], digits[byte & 0xF]};
}

// The set-1 make code of a lower-case letter or digit; 0 for none.
int letter_code(char c) {
  const char *rows[] = {"1234567890", "qwertyuiop", "asdfghjkl", "zxcvbnm"};
  const int starts[] = {0x02, 0x10, 0x1E, 0x2C};
  for (int r = 0; r < 4; r++)
    for (int i = 0; rows[r][i]; i++)
      if (rows[r][i] == c) return starts[r] + i;
  return 0;
}

class MenusProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = program_test::prepare_boot_dir(dir_, &exe_);
    if (!missing.empty()) GTEST_SKIP() << "test data missing: " << missing;
  }
  // Lines of the script, all at the frame given (the menu's key reads take
  // them in order while it is open).
  void at(int frame, const std::string &command) { script_ += std::to_string(frame) + " " + command + "\n"; }
  void press(int frame, int code) {
    const std::string prefix = (code & EXTENDED) ? "E0 " : "";
    at(frame, "key " + prefix + hex(code & 0x7F) + " " + prefix + hex((code & 0x7F) | 0x80));
  }
  void keys(int frame, const std::string &letters) {
    for (char c : letters) {
      const int code = letter_code(c);
      ASSERT_NE(code, 0) << c;
      press(frame, code);
    }
  }
  void dump(int frame, const std::string &name) { at(frame, "text " + dir_.file(name)); }
  int run(const std::string &stdin_file = "") {
    write_file(dir_.file("script"), script_);
    return program_test::spawn_in(dir_, {"timeout", "120", exe_},
                                  {"TREL_HOST=headless", "TREL_SCRIPT=" + dir_.file("script")}, stdin_file);
  }
  // The characters of the dump, 25 lines.
  std::string characters(const std::string &name) const { return read_file(dir_.file(name)).substr(0, 25 * 81); }

  TempDir dir_;
  std::string exe_;
  std::string script_;
};

// "Enable _Warp Mode:" flips WarpMode and shows On; "_Write Configuration"
// saves it in the configuration file beside the program.
TEST_F(MenusProgram, AToggleChangesItsSettingAndTheConfigurationIsWritten) {
  press(150, ESC);
  keys(151, "ow");
  dump(151, "toggled.txt");
  press(151, ESC);
  keys(151, "cw");
  dump(151, "saved.txt");
  press(151, SPACE);
  press(151, TAB);
  at(200, "quit 0");
  ASSERT_EQ(run(), 0) << read_file(dir_.file("stderr"));
  EXPECT_NE(characters("toggled.txt").find("| Enable Warp Mode:                 On |"), std::string::npos)
      << characters("toggled.txt");
  EXPECT_NE(characters("saved.txt").find("Settings saved successfully."), std::string::npos) << characters("saved.txt");
  const std::string config = read_file(dir_.file("trelrc"));
  EXPECT_NE(config.find("[C64]\n"), std::string::npos) << config;
  EXPECT_NE(config.find("\nWarpMode=1\n"), std::string::npos) << config;
}

// "Drive #_8:" opens the selector in the working directory; typing the
// name's start and Enter attaches the image, which the entry then shows and
// LOAD"$",8 lists.
TEST_F(MenusProgram, ADiskImageAttachedThroughTheSelectorIsListed) {
  const std::string image = trel_test::testdata_path("images/d64/testdisk.d64");
  if (!trel_test::file_readable(image)) GTEST_SKIP() << "test data missing: " << image;
  std::filesystem::copy_file(image, dir_.file("testdisk.d64"));
  press(150, ESC);
  keys(151, "a8");
  dump(151, "selector.txt");
  keys(151, "tes");
  press(151, ENTER);
  dump(151, "attached.txt");
  press(151, TAB);
  at(200, "type LOAD\"$\",8\\n");
  at(400, "type LIST\\n");
  at(500, "screen " + dir_.file("screen.txt"));
  at(500, "quit 0");
  ASSERT_EQ(run(), 0) << read_file(dir_.file("stderr"));
  EXPECT_NE(characters("selector.txt").find("testdisk.d64"), std::string::npos) << characters("selector.txt");
  EXPECT_NE(characters("attached.txt").find("testdisk.d64 |"), std::string::npos) << characters("attached.txt");
  const std::string screen = read_file(dir_.file("screen.txt"));
  EXPECT_NE(screen.find("BLOCKS FREE."), std::string::npos) << screen;
}

// Names that differ only in case are different files on this host: with
// game.d64 attached, choosing Game.d64 attaches it.
TEST_F(MenusProgram, AnImageWhoseNameDiffersOnlyInCaseIsAttached) {
  const std::string image = trel_test::testdata_path("images/d64/testdisk.d64");
  if (!trel_test::file_readable(image)) GTEST_SKIP() << "test data missing: " << image;
  std::filesystem::copy_file(image, dir_.file("game.d64"));
  std::filesystem::copy_file(image, dir_.file("Game.d64"));
  press(150, ESC);
  keys(151, "a8");
  keys(151, "g");  // the type-ahead search keeps the case: game.d64
  press(151, ENTER);
  dump(151, "first.txt");
  keys(151, "8");
  press(151, END);  // the files in byte order: Game.d64, game.d64
  press(151, UP);
  press(151, ENTER);
  dump(151, "second.txt");
  press(151, TAB);
  at(200, "quit 0");
  ASSERT_EQ(run(), 0) << read_file(dir_.file("stderr"));
  EXPECT_NE(characters("first.txt").find("game.d64 |"), std::string::npos) << characters("first.txt");
  EXPECT_NE(characters("second.txt").find("Game.d64 |"), std::string::npos) << characters("second.txt");
}

// The disk selector offers what attach takes besides the plain images: packed
// ones, lynx archives and zipcode sets; a packed one chosen is attached.
TEST_F(MenusProgram, TheDiskSelectorOffersPackedImagesAndArchives) {
  const std::string image = trel_test::testdata_path("images/d64/testdisk.d64");
  if (!trel_test::file_readable(image)) GTEST_SKIP() << "test data missing: " << image;
  if (!zfile_test::have_program("gzip")) GTEST_SKIP() << "program missing: gzip";
  std::filesystem::copy_file(image, dir_.file("packed.d64"));
  ASSERT_EQ(zfile_test::run({"gzip", dir_.file("packed.d64")}), 0);
  const char *offered[] = {"packed.d64.gz", "other.bz2", "old.z", "games.lnx", "1!set", "4!set"};
  for (const char *name : offered)
    if (!std::filesystem::exists(dir_.file(name))) write_file(dir_.file(name), "x");
  write_file(dir_.file("notes.txt"), "x");
  write_file(dir_.file("5!set"), "x");
  press(150, ESC);
  keys(151, "a8");
  dump(151, "selector.txt");
  keys(151, "pa");
  press(151, ENTER);
  dump(151, "attached.txt");
  press(151, TAB);
  at(200, "quit 0");
  ASSERT_EQ(run(), 0) << read_file(dir_.file("stderr"));
  const std::string selector = characters("selector.txt");
  for (const char *name : offered) EXPECT_NE(selector.find(std::string(" ") + name + " "), std::string::npos) << name;
  for (const char *name : {"notes.txt", "5!set"}) EXPECT_EQ(selector.find(name), std::string::npos) << name;
  EXPECT_NE(characters("attached.txt").find("packed.d64.gz |"), std::string::npos) << characters("attached.txt");
}

// "_VGA Resolution:" then "Mode _3" and Tab close the menus; opened again,
// "_Write Configuration" saves the mode chosen.
TEST_F(MenusProgram, TheVideoModeChosenIsInTheConfigurationWritten) {
  press(150, ESC);
  keys(151, "vv3");
  dump(151, "video.txt");
  press(151, TAB);
  press(160, ESC);
  keys(161, "cw");
  press(161, SPACE);
  press(161, TAB);
  at(200, "quit 0");
  ASSERT_EQ(run(), 0) << read_file(dir_.file("stderr"));
  EXPECT_NE(characters("video.txt").find("| VGA Resolution:           376x282 |"), std::string::npos)
      << characters("video.txt");
  const std::string config = read_file(dir_.file("trelrc"));
  EXPECT_NE(config.find("\nVGAMode=3\n"), std::string::npos) << config;
}

// A D64 of two programs: Space on it in the selector of "Drive #_8:" shows
// its contents, Down and Enter pick the second, which is autostarted from
// drive 8 and writes its marker byte, the first one's never written.
TEST_F(MenusProgram, AProgramPickedInTheSelectorsPreviewIsAutostarted) {
  if (!zfile_test::have_program("cc1541")) GTEST_SKIP() << "program missing: cc1541";
  constexpr size_t MARKER_ADDRESS = 0xC000;
  constexpr char MARKER = 42;
  // 10 POKE 49152,7 and 10 POKE 49152,42 at $0801.
  write_file(dir_.file("decoy.prg"), std::string("\x01\x08\x0e\x08\x0a\x00\x97" "49152,7\x00\x00\x00", 16));
  write_file(dir_.file("marker.prg"), std::string("\x01\x08\x0f\x08\x0a\x00\x97" "49152,42\x00\x00\x00", 17));
  ASSERT_EQ(program_test::spawn_in(dir_, {"cc1541", "-n", "pick", "-f", "decoy", "-w", "decoy.prg", "-f", "marker",
                                          "-w", "marker.prg", "pick.d64"}),
            0)
      << read_file(dir_.file("stderr"));
  press(150, ESC);
  keys(151, "a8");
  keys(151, "pi");
  press(151, SPACE);
  dump(151, "preview.txt");
  press(151, DOWN);
  press(151, ENTER);
  dump(151, "attached.txt");
  press(151, TAB);
  at(800, "ram " + dir_.file("ram.bin"));
  at(800, "screen " + dir_.file("screen.txt"));
  at(800, "quit 0");
  ASSERT_EQ(run(), 0) << read_file(dir_.file("stderr"));
  const std::string preview = characters("preview.txt");
  EXPECT_NE(preview.find("\"MARKER\""), std::string::npos) << preview;
  const std::string ram = read_file(dir_.file("ram.bin"));
  ASSERT_EQ(ram.size(), 65536u);
  EXPECT_EQ(ram[MARKER_ADDRESS], MARKER) << characters("attached.txt") << read_file(dir_.file("screen.txt"));
}

TEST_F(MenusProgram, TheAboutBox) {
  press(150, ESC);
  keys(151, "ic");
  dump(151, "about.txt");
  press(151, SPACE);
  press(151, TAB);
  at(200, "quit 0");
  ASSERT_EQ(run(), 0) << read_file(dir_.file("stderr"));
  const std::string about = characters("about.txt");
  EXPECT_NE(about.find(". About TREL ."), std::string::npos) << about;
  EXPECT_NE(about.find("A cycle-based Commodore 64 emulator"), std::string::npos) << about;
}

// A snapshot written through "_Write Snapshot" with the name "snap" goes to
// snap.tsf; after the screen changed, "_Load Snapshot" picks it in the
// selector and the machine is back as it was.
TEST_F(MenusProgram, ASnapshotWrittenAndLoadedThroughTheMenu) {
  at(150, "type PRINT \"SAVED\"\\n");
  press(200, ESC);
  keys(201, "fwf");
  keys(201, "snap");
  press(201, ENTER);
  press(201, END);
  press(201, ENTER);
  dump(201, "written.txt");
  press(201, SPACE);
  press(201, TAB);
  at(250, "type PRINT \"LATER\"\\n");
  at(299, "screen " + dir_.file("later.txt"));
  press(300, ESC);
  keys(301, "fl");
  keys(301, "sn");
  press(301, ENTER);
  at(350, "screen " + dir_.file("screen.txt"));
  at(350, "quit 0");
  ASSERT_EQ(run(), 0) << read_file(dir_.file("stderr"));
  EXPECT_NE(characters("written.txt").find("Snapshot saved successfully."), std::string::npos)
      << characters("written.txt");
  EXPECT_FALSE(read_file(dir_.file("snap.tsf")).empty());
  EXPECT_NE(read_file(dir_.file("later.txt")).find("LATER"), std::string::npos);
  const std::string screen = read_file(dir_.file("screen.txt"));
  EXPECT_NE(screen.find("SAVED"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("LATER"), std::string::npos) << screen;
}

// "_Monitor" opens the monitor on the computer's space with its console on
// the standard input and output; when it closes, all menus close and the
// emulation goes on.
TEST_F(MenusProgram, TheMonitorEntryOpensTheMonitorAndClosesTheMenus) {
  write_file(dir_.file("commands"), "r\nx\n");
  press(150, ESC);
  keys(151, "m");
  at(200, "type PRINT 6*7\\n");
  at(250, "screen " + dir_.file("screen.txt"));
  at(250, "quit 0");
  ASSERT_EQ(run(dir_.file("commands")), 0) << read_file(dir_.file("stderr"));
  const std::string out = read_file(dir_.file("stdout"));
  EXPECT_NE(out.find("ADDR AC XR YR SP"), std::string::npos) << out;
  EXPECT_NE(read_file(dir_.file("screen.txt")).find(" 42"), std::string::npos) << read_file(dir_.file("screen.txt"));
}

// "_Yes, exit emulator" ends the program with exit code 0 at once.
TEST_F(MenusProgram, QuitEndsTheProgram) {
  press(150, ESC);
  keys(151, "qn");
  dump(151, "still.txt");
  keys(151, "qy");
  at(400, "quit 5");
  EXPECT_EQ(run(), 0) << read_file(dir_.file("stderr"));
  EXPECT_NE(characters("still.txt").find("| Quit "), std::string::npos) << "\"_Not really!\" goes back to the menu";
}

// "Reset?": "_Not Really!" goes back to the main menu; "Do a _Hard Reset"
// starts the machine afresh, so what was printed before is gone.
TEST_F(MenusProgram, TheHardResetEntryStartsTheMachineAfresh) {
  at(150, "type PRINT \"BEFORE\"\\n");
  at(199, "screen " + dir_.file("before.txt"));
  press(200, ESC);
  keys(201, "rn");
  dump(201, "back.txt");
  keys(201, "rh");
  at(400, "screen " + dir_.file("screen.txt"));
  at(400, "quit 0");
  ASSERT_EQ(run(), 0) << read_file(dir_.file("stderr"));
  EXPECT_NE(characters("back.txt").find("| Reset "), std::string::npos) << characters("back.txt");
  EXPECT_NE(read_file(dir_.file("before.txt")).find("BEFORE"), std::string::npos);
  const std::string screen = read_file(dir_.file("screen.txt"));
  EXPECT_NE(screen.find("READY."), std::string::npos) << screen;
  EXPECT_EQ(screen.find("BEFORE"), std::string::npos) << screen;
}

}  // namespace
