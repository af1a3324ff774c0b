// A G64 image on unit 8, driven by the machine's own Kernal and BASIC
// through the virtual drive: the directory, a program loaded to its place
// and one saved into the GCR tracks, which a second run, with no model for
// drive 8, finds in the file.
// The image is a D64 made by cc1541, encoded into GCR tracks here.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "boot_dir.h"
#include "drive/g64_fixture.h"
#include "support/tempdir.h"
#include "tests/media/zfile_test_support.h"

using trel_test::read_file;
using trel_test::TempDir;
using trel_test::write_file;

namespace {

constexpr int BOOT_FRAMES = 150;

// 10 PRINT"HI" at $0801.
const std::string hello_prg("\x01\x08\x0b\x08\x0a\x00\x99\x22\x48\x49\x22\x00\x00\x00", 14);

class G64Program : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = program_test::prepare_boot_dir(dir_, &exe_);
    if (!missing.empty()) GTEST_SKIP() << "test data missing: " << missing;
    if (!zfile_test::have_program("cc1541")) GTEST_SKIP() << "program missing: cc1541";
  }

  // trel headless with the image on unit 8, the options and the script.
  int run(const std::string &script, std::vector<std::string> options = {}) {
    write_file(dir_.file("script"), script);
    options.insert(options.begin(), {exe_, "-8", "disk.g64"});
    return program_test::spawn_in(dir_, options,
                                  {"TREL_HOST=headless", "TREL_SCRIPT=" + dir_.file("script")});
  }

  // The screen lines after the last one holding the text, up to READY., blanks removed.
  std::vector<std::string> after(const std::string &screen_file, const std::string &what) const {
    const std::vector<std::string> lines = program_test::screen_lines(read_file(dir_.file(screen_file)));
    std::vector<std::string> out;
    size_t i = lines.size();
    while (i > 0 && lines[i - 1].find(what) == std::string::npos) i--;
    for (; i < lines.size() && lines[i] != "READY."; i++)
      if (!lines[i].empty()) out.push_back(lines[i]);
    return out;
  }
  std::string log_text() const { return read_file(dir_.file("trel.log")); }

  TempDir dir_;
  std::string exe_;
};

TEST_F(G64Program, ListsLoadsAndSavesThroughGcrTracks) {
  write_file(dir_.file("prog.prg"), hello_prg);
  ASSERT_EQ(program_test::spawn_in(dir_, {"cc1541", "-q", "-n", "gcr disk", "-i", "g6", "-f", "prog", "-w",
                                          "prog.prg", "disk.d64"}),
            0);
  const std::string d64 = read_file(dir_.file("disk.d64"));
  ASSERT_EQ(d64.size(), 174848u);
  write_file(dir_.file("disk.g64"), g64_test::g64_file(g64_test::tracks_of_d64(d64, 35), 84));
  const std::string f = std::to_string(BOOT_FRAMES);
  ASSERT_EQ(run(f + " type LOAD\"$\",8\\n\n"
                "300 type LIST\\n\n"
                "400 screen list.txt\n"
                "400 type LOAD\"PROG\",8,1\\n\n"
                "600 ram ram.bin\n"
                "600 type SAVE\"SAVED\",8\\n\n"
                "800 screen save.txt\n"
                "800 quit 0\n"),
            0)
      << read_file(dir_.file("stderr"));
  const std::vector<std::string> expected = {
      "0 \"GCR DISK        \" G6",
      "1    \"PROG\"             PRG",
      "663 BLOCKS FREE.",
  };
  EXPECT_EQ(after("list.txt", "LIST"), expected) << log_text();
  const std::string ram = read_file(dir_.file("ram.bin"));
  ASSERT_EQ(ram.size(), 65536u);
  EXPECT_EQ(ram.substr(0x0801, hello_prg.size() - 2), hello_prg.substr(2));
  EXPECT_EQ(after("save.txt", "SAVE\"SAVED\"").size(), 1u) << read_file(dir_.file("save.txt"));

  // A second run reads the saved file from the image's tracks, with no
  // hardware-level drive 8 at all: the tracks serve the virtual drive.
  ASSERT_EQ(run(f + " type LOAD\"SAVED\",8\\n\n"
                "350 type LIST\\n\n"
                "450 screen load.txt\n"
                "450 type LOAD\"$\",8\\n\n"
                "650 type LIST\\n\n"
                "750 screen list2.txt\n"
                "750 quit 0\n",
                {"-drive8type", "0"}),
            0)
      << read_file(dir_.file("stderr"));
  const std::vector<std::string> loaded = after("load.txt", "LIST");
  ASSERT_FALSE(loaded.empty()) << read_file(dir_.file("load.txt"));
  EXPECT_EQ(loaded[0], "10 PRINT\"HI\"") << read_file(dir_.file("load.txt"));
  const std::vector<std::string> listing = after("list2.txt", "LIST");
  ASSERT_EQ(listing.size(), 4u) << read_file(dir_.file("list2.txt"));
  EXPECT_EQ(listing[2], "1    \"SAVED\"            PRG");
  EXPECT_EQ(listing[3], "662 BLOCKS FREE.");
}

}  // namespace
