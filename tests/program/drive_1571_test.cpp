// The hardware-level 1571 on the serial bus with its own DOS and a D71 made
// by cc1541: once put into 1571 mode it lists the directory of both sides and
// loads a program from the second side byte for byte.
#include <string>
#include <utility>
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

constexpr int MODE_FRAME = 200;     // BASIC is ready: the drive is put into 1571 mode
constexpr int TYPE_FRAME = 400;
constexpr int LOADED_FRAME = 1700;  // a directory or a four-block load has come through

// 1000 bytes at $3000; a filler file before it takes the first side's blocks
// so the program lies on the second side (tracks 36 to 70).
constexpr size_t PROGRAM_START = 0x3000;
constexpr size_t PROGRAM_BYTES = 1000;

std::string program_file() {
  std::string prg = {0x00, 0x30};
  uint32_t x = 0x1571D71u;
  for (size_t i = 0; i < PROGRAM_BYTES; i++) {
    x = x * 1103515245u + 12345u;
    prg += static_cast<char>(x >> 16);
  }
  return prg;
}

class Drive1571Program : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = program_test::prepare_boot_dir(dir_, &exe_);
    if (!missing.empty()) GTEST_SKIP() << "test data missing: " << missing;
    const std::string rom = trel_test::testdata_path("roms/c64/dos1571");
    if (!trel_test::file_readable(rom)) GTEST_SKIP() << "test data missing: " << rom;
    write_file(dir_.file("C64/dos1571"), read_file(rom));
    if (!zfile_test::have_program("cc1541")) GTEST_SKIP() << "program missing: cc1541";
    write_file(dir_.file("prog.prg"), program_file());
    // 670 blocks: more than the 664 free on the first side.
    write_file(dir_.file("filler.prg"), std::string(670 * 254, '\x5A'));
    ASSERT_EQ(program_test::spawn_in(dir_, {"cc1541", "-n", "two sides", "-i", "71 2a", "-f", "filler", "-w",
                                            "filler.prg", "-f", "prog", "-w", "prog.prg", "disk.d71"}),
              0)
        << read_file(dir_.file("stderr"));
  }

  // trel headless with drive 8 a 1571 (hardware-level or virtual) on disk.d71.
  int run(bool true_drive, const std::vector<std::pair<int, std::string>> &typed, int last_frame) {
    // At power-up a 1571 on a C64 works as a 1541, on the first side only.
    std::string script = std::to_string(MODE_FRAME) + " type OPEN1,8,15,\"U0>M1\":CLOSE1\\n\n";
    for (const auto &[frame, text] : typed) script += std::to_string(frame) + " type " + text + "\\n\n";
    const std::string f = std::to_string(last_frame);
    script += f + " screen screen.txt\n" + f + " ram ram.bin\n" + f + " quit 0\n";
    write_file(dir_.file("script"), script);
    std::vector<std::string> args = {exe_, "-drive8type", "1571", "-8", "disk.d71"};
    if (true_drive) args.insert(args.begin() + 1, "-truedrive");
    return program_test::spawn_in(dir_, args, {"TREL_HOST=headless", "TREL_SCRIPT=" + dir_.file("script")});
  }
  std::string screen() const { return read_file(dir_.file("screen.txt")); }

  TempDir dir_;
  std::string exe_;
};

// The entries as the virtual drive lists them; the blocks free of both sides
// as cc1541 counted them when it wrote the image.
TEST_F(Drive1571Program, ListsTheDirectoryOfBothSides) {
  // cc1541 ends with "N blocks free."
  const std::string made = read_file(dir_.file("stdout"));
  const size_t free_at = made.find(" blocks free.");
  ASSERT_NE(free_at, std::string::npos) << made;
  const size_t count_at = made.find_last_not_of("0123456789", free_at - 1) + 1;
  const std::string blocks_free = made.substr(count_at, free_at - count_at);
  const std::vector<std::pair<int, std::string>> typed = {{TYPE_FRAME, "LOAD\"$\",8"}, {LOADED_FRAME, "LIST"}};
  ASSERT_EQ(run(false, typed, LOADED_FRAME + 100), 0) << read_file(dir_.file("stderr"));
  const std::string virtual_listing = program_test::screen_after(screen(), "LIST");
  const size_t entries_end = virtual_listing.find("BLOCKS FREE.");
  ASSERT_NE(entries_end, std::string::npos) << screen();
  const std::string entries = virtual_listing.substr(0, virtual_listing.rfind('\n', entries_end) + 1);
  ASSERT_EQ(run(true, typed, LOADED_FRAME + 100), 0) << read_file(dir_.file("stderr"));
  const std::string listing = program_test::screen_after(screen(), "LIST");
  EXPECT_EQ(listing.substr(0, entries.size()), entries) << screen();
  const std::string free_line = blocks_free + " BLOCKS FREE.";
  EXPECT_EQ(listing.substr(entries.size(), free_line.size()), free_line) << screen();
}

TEST_F(Drive1571Program, LoadsAProgramFromTheSecondSideByteForByte) {
  // The program's first block is on the second side.
  const std::string image = read_file(dir_.file("disk.d71"));
  constexpr size_t SIDE_BYTES = 174848;
  ASSERT_EQ(image.size(), 2 * SIDE_BYTES);
  EXPECT_NE(image.find(program_file().substr(0, 254), SIDE_BYTES), std::string::npos);

  ASSERT_EQ(run(true, {{TYPE_FRAME, "LOAD\"PROG\",8,1"}}, LOADED_FRAME), 0) << read_file(dir_.file("stderr"));
  EXPECT_NE(screen().find("LOADING"), std::string::npos) << screen();
  const std::string ram = read_file(dir_.file("ram.bin"));
  ASSERT_EQ(ram.size(), 65536u);
  EXPECT_EQ(ram.substr(PROGRAM_START, PROGRAM_BYTES), program_file().substr(2)) << screen();
}

}  // namespace
