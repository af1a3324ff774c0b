// The hardware-level 1541-II on the serial bus with its own DOS: on a disk
// image made by cc1541 it lists the directory as the virtual drive does,
// loads a program byte for byte, and saves one that cbmconvert then extracts
// from the image unchanged.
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

constexpr int TYPE_FRAME = 200;     // BASIC is ready
constexpr int LOADED_FRAME = 1500;  // a directory or a six-block load has come through
constexpr int SAVED_FRAME = 4500;   // and a six-block save after it

// The program on the disk: 1500 bytes at $2000, below BASIC's end of memory.
constexpr size_t PROGRAM_START = 0x2000;
constexpr size_t PROGRAM_BYTES = 1500;

std::string program_file() { return program_test::random_program(PROGRAM_START, PROGRAM_BYTES, 0x2545F491); }

class TrueDriveProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = program_test::prepare_boot_dir(dir_, &exe_);
    if (!missing.empty()) GTEST_SKIP() << "test data missing: " << missing;
    const std::string rom = trel_test::testdata_path("roms/c64/dos1541ii");
    if (!trel_test::file_readable(rom)) GTEST_SKIP() << "test data missing: " << rom;
    write_file(dir_.file("C64/d1541II"), read_file(rom));
    for (const char *tool : {"cc1541", "cbmconvert"})
      if (!zfile_test::have_program(tool)) GTEST_SKIP() << "program missing: " << tool;
    write_file(dir_.file("prog.prg"), program_file());
    write_file(dir_.file("other.prg"), std::string("\x01\x08\x00\x00", 4));
    ASSERT_EQ(spawn({"cc1541", "-n", "true drive", "-i", "td 2a", "-f", "prog", "-w", "prog.prg", "-f",
                     "other", "-w", "other.prg", "disk.d64"}),
              0)
        << read_file(dir_.file("stderr"));
  }

  int spawn(const std::vector<std::string> &args) { return program_test::spawn_in(dir_, args); }

  // trel headless on drive 8 with disk.d64, typing each line at its frame;
  // the screen and the RAM are written at the last frame.
  int run(bool true_drive, const std::vector<std::pair<int, std::string>> &typed, int last_frame) {
    std::string script;
    for (const auto &[frame, text] : typed) script += std::to_string(frame) + " type " + text + "\\n\n";
    const std::string f = std::to_string(last_frame);
    script += f + " screen screen.txt\n" + f + " ram ram.bin\n" + f + " quit 0\n";
    write_file(dir_.file("script"), script);
    std::vector<std::string> args = {exe_, "-drive8type", "1542", "-8", "disk.d64"};
    if (true_drive) args.insert(args.begin() + 1, "-truedrive");
    return program_test::spawn_in(dir_, args, {"TREL_HOST=headless", "TREL_SCRIPT=" + dir_.file("script")});
  }
  std::string screen() const { return read_file(dir_.file("screen.txt")); }

  TempDir dir_;
  std::string exe_;
};

TEST_F(TrueDriveProgram, ListsTheDirectoryAsTheVirtualDrive) {
  const std::vector<std::pair<int, std::string>> typed = {{TYPE_FRAME, "LOAD\"$\",8"}, {LOADED_FRAME, "LIST"}};
  ASSERT_EQ(run(false, typed, LOADED_FRAME + 100), 0) << read_file(dir_.file("stderr"));
  const std::string virtual_listing = program_test::screen_after(screen(), "LIST");
  ASSERT_NE(virtual_listing.find("BLOCKS FREE."), std::string::npos) << screen();
  ASSERT_EQ(run(true, typed, LOADED_FRAME + 100), 0) << read_file(dir_.file("stderr"));
  EXPECT_EQ(program_test::screen_after(screen(), "LIST"), virtual_listing) << screen();
}

TEST_F(TrueDriveProgram, LoadsAProgramByteForByte) {
  ASSERT_EQ(run(true, {{TYPE_FRAME, "LOAD\"PROG\",8,1"}}, LOADED_FRAME), 0) << read_file(dir_.file("stderr"));
  EXPECT_NE(screen().find("LOADING"), std::string::npos) << screen();
  const std::string ram = read_file(dir_.file("ram.bin"));
  ASSERT_EQ(ram.size(), 65536u);
  EXPECT_EQ(ram.substr(PROGRAM_START, PROGRAM_BYTES), program_file().substr(2)) << screen();
}

// BASIC's start and end pointers put around the loaded bytes: SAVE writes them.
TEST_F(TrueDriveProgram, SavesAProgramThatExtractsUnchanged) {
  const std::vector<std::pair<int, std::string>> typed = {
      {TYPE_FRAME, "LOAD\"PROG\",8,1"},
      {LOADED_FRAME, "POKE43,0:POKE44,32:POKE45,220:POKE46,37:SAVE\"COPY\",8"},
  };
  ASSERT_EQ(run(true, typed, SAVED_FRAME), 0) << read_file(dir_.file("stderr"));
  EXPECT_NE(screen().find("SAVING COPY"), std::string::npos) << screen();
  TempDir out;
  ASSERT_EQ(program_test::spawn_in(out, {"cbmconvert", "-N", "-d", dir_.file("disk.d64")}), 0)
      << read_file(out.file("stderr"));
  EXPECT_EQ(read_file(out.file("copy.prg")), program_file()) << read_file(out.file("stdout"));
  EXPECT_EQ(read_file(out.file("prog.prg")), program_file());
}

}  // namespace
