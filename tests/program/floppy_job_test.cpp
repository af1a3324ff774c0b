// A hardware-level 1581 on unit 8 running a small ROM of the test's own
// (tests/program/floppy_job_rom.s; there is no real 1581 ROM here): its job
// reaches the job trap, which reads the header sector of a D81 made by
// cc1541, and the ROM answers through its CIA on the serial bus, which the C64
// reads at $DD00 (bit 7: DATA, 0 while a device holds it low; the C64
// itself holds CLK low while idle, so that line tells nothing).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "boot_dir.h"
#include "floppy_job_rom.h"
#include "media/zfile_test_support.h"
#include "support/tempdir.h"

using trel_test::read_file;
using trel_test::TempDir;
using trel_test::write_file;

namespace {

constexpr int BOOT_FRAMES = 200;
constexpr int SCREEN_FRAME = 450;

class FloppyJobProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = program_test::prepare_boot_dir(dir_, &exe_);
    if (!missing.empty()) GTEST_SKIP() << "test data missing: " << missing;
    write_file(dir_.file("C64/dos1581"),
               std::string(reinterpret_cast<const char *>(floppy_job_rom_bin), floppy_job_rom_bin_size));
  }

  // The screen after the C64 printed what it reads of DATA, each line without
  // its trailing spaces.
  std::string clk_seen(const std::vector<std::string> &extra) {
    write_file(dir_.file("script"), std::to_string(BOOT_FRAMES) + " type PRINT PEEK(56576) AND 128\\n\n" +
                                        std::to_string(SCREEN_FRAME) + " screen screen.txt\n" +
                                        std::to_string(SCREEN_FRAME) + " quit 0\n");
    std::vector<std::string> args = {exe_, "-truedrive", "-drive8type", "1581"};
    args.insert(args.end(), extra.begin(), extra.end());
    EXPECT_EQ(program_test::spawn_in(dir_, args, {"TREL_HOST=headless", "TREL_SCRIPT=" + dir_.file("script")}),
              0)
        << read_file(dir_.file("stderr"));
    std::string screen;
    for (const std::string &line : program_test::screen_lines(read_file(dir_.file("screen.txt"))))
      screen += line + "\n";
    return screen;
  }


  TempDir dir_;
  std::string exe_;
};

// With the D81 the job succeeds and the drive holds DATA low (the C64 reads
// 0); without a disk the job answers 2 and DATA stays released (128).
TEST_F(FloppyJobProgram, JobTrapReadsTheD81AndTheCiaAnswersOnTheBus) {
  if (!zfile_test::have_program("cc1541")) GTEST_SKIP() << "cc1541 is not installed";
  const std::string payload = dir_.file("payload");
  write_file(payload, std::string(500, '\x01'));
  ASSERT_EQ(zfile_test::run({"cc1541", "-n", "jobs", "-i", "jt", "-f", "one", "-w", payload, dir_.file("jobs.d81")},
                            "/dev/null"),
            0);
  const std::string with_disk = clk_seen({"-8", "jobs.d81"});
  EXPECT_NE(with_disk.find("PEEK(56576) AND 128\n 0\n"), std::string::npos) << with_disk;
  const std::string log = read_file(dir_.file("trel.log"));
  EXPECT_EQ(log.find("1581 ROM image not found"), std::string::npos) << log;

  const std::string without = clk_seen({});
  EXPECT_NE(without.find("PEEK(56576) AND 128\n 128\n"), std::string::npos) << without;
}

}  // namespace
