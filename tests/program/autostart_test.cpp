// Autostart from the command line with the machine's own Kernal and BASIC: a
// disk image made by cc1541, a program file through the host folder as drive
// 8, a snapshot and a T64 image each reach their program, which leaves a
// marker byte in RAM.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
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

namespace fs = std::filesystem;

// Autostart waits three seconds (about 150 frames) before it looks at the
// screen; by this frame every medium here has been loaded and run.
constexpr int CHECK_FRAME = 600;
// The Kernal waits a while after "FOUND" on tape before it loads.
constexpr int TAPE_CHECK_FRAME = 1500;
constexpr size_t MARKER_ADDRESS = 0xC000;
constexpr char MARKER = 42;

// 10 POKE 49152,42 at $0801.
const std::string marker_prg("\x01\x08\x0f\x08\x0a\x00\x97" "49152,42\x00\x00\x00", 17);

// A T64 image holding one program at $0801.
std::string make_t64(const char *name, const std::string &bytes) {
  constexpr size_t HEADER = 64;
  constexpr size_t ENTRY = 32;
  constexpr uint16_t START = 0x0801;
  std::string image(HEADER + ENTRY, '\0');
  std::memcpy(image.data(), "C64S tape image file", 20);
  auto put16 = [&](size_t at, uint32_t v) {
    image[at] = static_cast<char>(v & 0xFF);
    image[at + 1] = static_cast<char>((v >> 8) & 0xFF);
  };
  put16(32, 0x0101);
  put16(34, 1);
  put16(36, 1);
  std::memset(image.data() + 40, ' ', 24);
  image[HEADER] = 1;
  image[HEADER + 1] = static_cast<char>(0x82);
  put16(HEADER + 2, START);
  put16(HEADER + 4, static_cast<uint32_t>(START + bytes.size()));
  put16(HEADER + 8, HEADER + ENTRY);
  std::memset(image.data() + HEADER + 16, ' ', 16);
  std::memcpy(image.data() + HEADER + 16, name, std::strlen(name));
  return image + bytes;
}

class AutostartProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = program_test::prepare_boot_dir(dir_, &exe_);
    if (!missing.empty()) GTEST_SKIP() << "test data missing: " << missing;
  }

  // Runs a program with its arguments in the test folder; the exit code, or -1.
  int spawn(const std::vector<std::string> &args, const std::vector<std::string> &env_extra = {}) {
    return program_test::spawn_in(dir_, args, env_extra);
  }

  // trel headless with the arguments and the script.
  int run(const std::vector<std::string> &args, const std::string &script) {
    write_file(dir_.file("script"), script);
    std::vector<std::string> all = {exe_};
    all.insert(all.end(), args.begin(), args.end());
    return spawn(all, {"TREL_HOST=headless", "TREL_SCRIPT=" + dir_.file("script")});
  }

  // Runs trel with the arguments, dumps the RAM at the frame and expects the marker.
  void expect_marker_after(const std::vector<std::string> &args, int frame = CHECK_FRAME) {
    const std::string f = std::to_string(frame);
    ASSERT_EQ(run(args, f + " ram ram.bin\n" + f + " screen screen.txt\n" + f + " quit 0\n"), 0)
        << read_file(dir_.file("stderr"));
    const std::string ram = read_file(dir_.file("ram.bin"));
    ASSERT_EQ(ram.size(), 65536u);
    EXPECT_EQ(ram[MARKER_ADDRESS], MARKER) << read_file(dir_.file("screen.txt")) << log_text();
  }

  std::string log_text() const { return read_file(dir_.file("trel.log")); }

  TempDir dir_;
  std::string exe_;
};

TEST_F(AutostartProgram, DiskImageMadeByCc1541) {
  if (!zfile_test::have_program("cc1541")) GTEST_SKIP() << "program missing: cc1541";
  write_file(dir_.file("prog.prg"), marker_prg);
  ASSERT_EQ(spawn({"cc1541", "-n", "auto", "-f", "marker", "-w", "prog.prg", "disk.d64"}), 0)
      << read_file(dir_.file("stderr"));
  expect_marker_after({"-autostart", "disk.d64"});
  EXPECT_NE(log_text().find("Starting program."), std::string::npos) << log_text();
}

// A remaining argument: the program file is loaded by its name from its own
// folder through the host folder as drive 8.
TEST_F(AutostartProgram, ProgramFileInAFolder) {
  fs::create_directory(dir_.file("sub"));
  write_file(dir_.file("sub/marker.prg"), marker_prg);
  expect_marker_after({"sub/marker.prg"});
  EXPECT_NE(log_text().find("Preparing to load PRG file `sub/marker.prg'."), std::string::npos) << log_text();
}

TEST_F(AutostartProgram, SnapshotOfAMachineHoldingTheMarker) {
  ASSERT_EQ(run({}, "150 type POKE 49152,42\\n\n250 snapshot snap.tsf\n260 quit 0\n"), 0)
      << read_file(dir_.file("stderr"));
  ASSERT_TRUE(fs::exists(dir_.file("snap.tsf"))) << log_text();
  expect_marker_after({"-autostart", "snap.tsf"});
  EXPECT_NE(log_text().find("Restoring snapshot."), std::string::npos) << log_text();
}

// A snapshot whose layout is sound but whose MAINCPU module has a version
// from the future passes the first look and fails when it is loaded: the
// user reads why on the standard error (and in the window's error box).
TEST_F(AutostartProgram, ASnapshotThatFailsToLoadIsSaidOnTheStandardError) {
  ASSERT_EQ(run({}, "250 snapshot snap.tsf\n260 quit 0\n"), 0) << read_file(dir_.file("stderr"));
  std::string snapshot = read_file(dir_.file("snap.tsf"));
  const size_t module = snapshot.find(std::string("MAINCPU\0", 8));
  ASSERT_NE(module, std::string::npos);
  constexpr size_t MODULE_NAME_SIZE = 16;  // the module's major version follows its name
  snapshot[module + MODULE_NAME_SIZE] = 0x7F;
  write_file(dir_.file("future.tsf"), snapshot);
  ASSERT_EQ(run({"-autostart", "future.tsf"}, "400 quit 0\n"), 0) << read_file(dir_.file("stderr"));
  EXPECT_NE(read_file(dir_.file("stderr")).find("Cannot load snapshot file.\n"), std::string::npos)
      << read_file(dir_.file("stderr")) << log_text();
  EXPECT_NE(log_text().find("module MAINCPU could not be read."), std::string::npos) << log_text();
}

TEST_F(AutostartProgram, T64Image) {
  write_file(dir_.file("tape.t64"), make_t64("MARKER", marker_prg.substr(2)));
  expect_marker_after({"-autostart", "tape.t64"}, TAPE_CHECK_FRAME);
  EXPECT_NE(log_text().find("Starting program."), std::string::npos) << log_text();
}

}  // namespace
