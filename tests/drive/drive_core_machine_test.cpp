// The whole machine in this process with drive 8 a hardware-level 1541-II on
// its real DOS ROM: over 100 frames the drive's clock follows the main clock
// at the PAL sync factor, and the DOS has come through its reset, RAM and ROM
// tests and initialisation far enough to have put its power-on status line
// into its error buffer. The machine's ROMs and the 1541-II ROM come from the test-data
// folder and are copied into the test's own ROM folder. The machine is set up
// once in a process, as the program does (ctest runs each test in its own).
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "c64/c64.h"
#include "c64/maincpu.h"
#include "core/log.h"
#include "core/resources.h"
#include "core/sysfile.h"
#include "drive/drive.h"
#include "drive/drivecpu.h"
#include "support/log_capture.h"
#include "support/tempdir.h"
#include "support/testdata.h"

using trel_test::TempDir;

namespace {

constexpr int FRAMES = 100;
constexpr uint64_t PAL_FACTOR = 66517;  // drive cycles per main cycle, 16.16
// The DOS's error buffer and the status line it puts there after a reset.
constexpr uint16_t ERROR_BUFFER = 0x02D5;
const std::string power_on_status = "73,CBM DOS V2.6 1541,00,00";

std::string palette_folder() {
  const std::string here = __FILE__;
  return here.substr(0, here.find_last_of('/')) + "/../../data/C64";
}

class DriveMachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char *rom : {"kernal", "basic", "chargen", "dos1541ii"}) {
      const std::string path = trel_test::testdata_path(std::string("roms/c64/") + rom);
      if (!trel_test::file_readable(path)) GTEST_SKIP() << "test data missing: " << path;
      // The drive core looks for the 1541-II ROM by its own name.
      const std::string name = std::strcmp(rom, "dos1541ii") == 0 ? "d1541II" : rom;
      trel_test::write_file(roms_.file(name), trel_test::read_file(path));
    }
    ASSERT_EQ(resource_registry_init("C64"), 0);
    ASSERT_EQ(system_file_set_machine("C64"), 0);
    ASSERT_EQ(system_file_register_settings(), 0);
    ASSERT_EQ(c64_register_all_resources(), 0);
    resource_apply_defaults();
    const std::string path = roms_.path() + ";" + palette_folder();
    ASSERT_EQ(resource_assign_string("Directory", path.c_str()), 0);
    // As -truedrive -drive8type 1542 on the command line: before set-up.
    ASSERT_EQ(resource_assign_int("Drive8Type", DRIVE_TYPE_1541II), 0);
    ASSERT_EQ(resource_assign_int("DriveTrueEmulation", 1), 0);
    trel_test::LogCapture log;
    ASSERT_EQ(c64_setup_machine(), 0) << log.text();
    ASSERT_TRUE(drive_is_enabled(0)) << log.text();
    maincpu_start(0);
  }

  TempDir roms_;
};

TEST_F(DriveMachineTest, Drive8RunsItsDosAtTheSyncFactor) {
  c64_cold_start();
  maincpu_step();  // the machine's RESET, which resets both drives too
  const uint32_t main_start = drivecpu_states[0].synced_main_clock;
  for (int f = 0; f < FRAMES; f++) maincpu_execute(maincpu_clock + C64_CYCLES_PER_FRAME);
  const uint32_t synced = drivecpu_states[0].synced_main_clock;
  EXPECT_GE(synced - main_start, static_cast<uint32_t>((FRAMES - 1) * C64_CYCLES_PER_FRAME))
      << "the drive is caught up at every frame end";
  const uint64_t expected = (static_cast<uint64_t>(synced - main_start) * PAL_FACTOR) >> 16;
  const uint32_t drive_clock = drivecpu_clock[0];
  EXPECT_NEAR(static_cast<double>(drive_clock), static_cast<double>(expected), 16.0)
      << "main cycles " << synced - main_start;
  EXPECT_EQ(drivecpu_clock[1], 0u) << "drive 9 has no model and does not run";
  const drivecpu_state &cpu = drivecpu_states[0];
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(cpu.ram + ERROR_BUFFER), power_on_status.size()),
            power_on_status);
  EXPECT_GE(cpu.registers.pc, 0xC000u) << "the drive runs in its ROM";
}

}  // namespace
