// The hardware-level drives from the command line: the machine boots to READY
// with no drive ROM at all (the log says which are missing), and with the
// 1541-II ROM alone and that model chosen for drive 8; with that drive on, the
// Kernal's serial traps are out and its own bus routines run.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "boot_dir.h"
#include "support/tempdir.h"
#include "support/testdata.h"

using trel_test::read_file;
using trel_test::TempDir;
using trel_test::write_file;

namespace {

constexpr int BOOT_FRAMES = 200;

class DriveProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = program_test::prepare_boot_dir(dir_, &exe_);
    if (!missing.empty()) GTEST_SKIP() << "test data missing: " << missing;
  }

  // trel headless with the options, the screen written at BOOT_FRAMES.
  int boot(const std::vector<std::string> &options) {
    return run(options, std::to_string(BOOT_FRAMES) + " screen screen.txt\n" + std::to_string(BOOT_FRAMES) +
                            " quit 0\n");
  }
  int run(const std::vector<std::string> &options, const std::string &script) {
    write_file(dir_.file("script"), script);
    std::vector<std::string> args = {exe_};
    args.insert(args.end(), options.begin(), options.end());
    return program_test::spawn_in(dir_, args, {"TREL_HOST=headless", "TREL_SCRIPT=" + dir_.file("script")});
  }
  bool ready_on_screen() const { return read_file(dir_.file("screen.txt")).find("READY.") != std::string::npos; }
  std::string log_text() const { return read_file(dir_.file("trel.log")); }
  bool logged(const std::string &line) const { return log_text().find(line) != std::string::npos; }

  TempDir dir_;
  std::string exe_;
};

const char *const missing_lines[] = {
    "1541 ROM image not found.  Hardware-level 1541 emulation is not available.",
    "1541-II ROM image not found.  Hardware-level 1541-II emulation is not available.",
    "1571 ROM image not found.  Hardware-level 1571 emulation is not available.",
    "1581 ROM image not found.  Hardware-level 1581 emulation is not available.",
    "2031 ROM image not found.  Hardware-level 2031 emulation is not available.",
};

TEST_F(DriveProgram, BootsToReadyWithoutAnyDriveRom) {
  ASSERT_EQ(boot({"-truedrive"}), 0) << read_file(dir_.file("stderr"));
  EXPECT_TRUE(ready_on_screen()) << read_file(dir_.file("screen.txt"));
  for (const char *line : missing_lines) EXPECT_TRUE(logged(line)) << line << "\n" << log_text();
  EXPECT_TRUE(logged("Drive: Error: No ROM image found at all!  Hardware-level emulation is not available."))
      << log_text();
}

TEST_F(DriveProgram, BootsToReadyWithThe1541IIRomOnDrive8) {
  const std::string rom = trel_test::testdata_path("roms/c64/dos1541ii");
  TREL_REQUIRE_TESTDATA(rom);
  write_file(dir_.file("C64/d1541II"), read_file(rom));
  ASSERT_EQ(boot({"-truedrive", "-drive8type", "1542"}), 0) << read_file(dir_.file("stderr"));
  EXPECT_TRUE(ready_on_screen()) << read_file(dir_.file("screen.txt"));
  EXPECT_TRUE(logged("Drive: Finished loading ROM images.")) << log_text();
  EXPECT_FALSE(logged(missing_lines[1])) << log_text();
  EXPECT_TRUE(logged(missing_lines[0])) << log_text();
  EXPECT_FALSE(logged("is not available: its DOS ROM is missing")) << log_text();
  EXPECT_FALSE(logged("the drive stays off")) << log_text();
}

// Unit 8 is the host-folder drive while the traps are in; with drive 8 at
// hardware level the Kernal asks the bus itself and the host folder's
// directory never loads.
TEST_F(DriveProgram, HardwareLevelDriveTakesTheSerialTrapsOut) {
  const std::string rom = trel_test::testdata_path("roms/c64/dos1541ii");
  TREL_REQUIRE_TESTDATA(rom);
  write_file(dir_.file("C64/d1541II"), read_file(rom));
  const std::string script = std::to_string(BOOT_FRAMES) + " type LOAD\"$\",8\\n\n"
                             "450 screen screen.txt\n450 quit 0\n";
  ASSERT_EQ(run({"-drive8type", "1542"}, script), 0) << read_file(dir_.file("stderr"));
  const std::string traps_in = read_file(dir_.file("screen.txt"));
  EXPECT_EQ(traps_in.find("?DEVICE NOT PRESENT"), std::string::npos) << traps_in;
  EXPECT_NE(traps_in.find("LOADING"), std::string::npos) << traps_in;
  ASSERT_EQ(run({"-truedrive", "-drive8type", "1542"}, script), 0) << read_file(dir_.file("stderr"));
  const std::string traps_out = read_file(dir_.file("screen.txt"));
  EXPECT_EQ(traps_out.find("LOADING"), std::string::npos) << traps_out;
}

// The default model (1541) has no ROM here: its drive stays off, the others'
// ROMs are still offered, and the machine starts.
TEST_F(DriveProgram, DriveWhoseModelLacksItsRomStaysOff) {
  const std::string rom = trel_test::testdata_path("roms/c64/dos1571");
  TREL_REQUIRE_TESTDATA(rom);
  write_file(dir_.file("C64/dos1571"), read_file(rom));
  ASSERT_EQ(boot({"-truedrive"}), 0) << read_file(dir_.file("stderr"));
  EXPECT_TRUE(ready_on_screen()) << read_file(dir_.file("screen.txt"));
  EXPECT_TRUE(logged("Drive 8: Error: The DOS ROM of this drive's model is missing; the drive stays off."))
      << log_text();
}

}  // namespace
