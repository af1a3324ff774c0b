// The whole machine in this process with drive 8 a hardware-level 1541-II
// (without idle traps and with trap idle) or 1571 on its real DOS ROM. The machine's ROMs and the drive's ROM come from
// the test-data folder and are copied into the test's own ROM folder. The
// machine is set up once in a process, as the program does (ctest runs each
// test in its own).
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "app/startup.h"
#include "c64/c64.h"
#include "c64/iecbus.h"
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
// The DOS's error buffer, where it puts its power-on status line.
constexpr uint16_t ERROR_BUFFER = 0x02D5;
// The DOS's job queue: one command byte per buffer in zero page; bit 7 set
// while a job waits for the controller.
constexpr uint16_t JOB_QUEUE = 0x0000;
constexpr int JOB_SLOTS = 6;

// With trap idle the 1541-II's DOS sleeps in its idle loop until the next
// alarm, at most one period of its job interrupt (VIA 2 timer 1, latch $3A00)
// ahead: so far the drive's clock may run past the frame's catch-up.
constexpr uint32_t JOB_IRQ_PERIOD = 0x3A00 + 2;
// The jump that ends the DOS's idle loop, where trap idle puts its BRK.
constexpr uint16_t IDLE_LOOP_JUMP = 0xEC9B;
constexpr uint8_t OPCODE_BRK = 0x00, OPCODE_JMP = 0x4C;

// A drive model, the test-data ROM and the name the drive core looks for,
// the status line its DOS puts up after a reset, and its idle method.
struct dos_case {
  const char *name;
  int32_t type;
  const char *testdata_rom;
  const char *rom_name;
  const char *power_on_status;
  bool stays_at_1mhz;  // a 1571's DOS switches itself to 2 MHz for a while
  int32_t idle_method;
  uint32_t may_run_ahead;  // drive cycles past the catch-up that trap idle may sleep
};
constexpr dos_case dos_cases[] = {
    {"dos1541ii", DRIVE_TYPE_1541II, "dos1541ii", "d1541II", "73,CBM DOS V2.6 1541,00,00", true,
     DRIVE_IDLE_NONE, 0},
    {"dos1541ii_trap_idle", DRIVE_TYPE_1541II, "dos1541ii", "d1541II", "73,CBM DOS V2.6 1541,00,00", true,
     DRIVE_IDLE_TRAP_IDLE, JOB_IRQ_PERIOD},
    {"dos1571", DRIVE_TYPE_1571, "dos1571", "dos1571", "73,CBM DOS V3.0 1571,00,00", false,
     DRIVE_IDLE_TRAP_IDLE, 0},
};

std::string palette_folder() {
  const std::string here = __FILE__;
  return here.substr(0, here.find_last_of('/')) + "/../../data/C64";
}

class DriveMachineTest : public ::testing::TestWithParam<dos_case> {
 protected:
  void SetUp() override {
    const dos_case &c = GetParam();
    const std::pair<const char *, const char *> roms[] = {
        {"kernal", "kernal"}, {"basic", "basic"}, {"chargen", "chargen"}, {c.testdata_rom, c.rom_name}};
    for (const auto &[from, to] : roms) {
      const std::string path = trel_test::testdata_path(std::string("roms/c64/") + from);
      if (!trel_test::file_readable(path)) GTEST_SKIP() << "test data missing: " << path;
      trel_test::write_file(roms_.file(to), trel_test::read_file(path));
    }
    ASSERT_EQ(resource_registry_init("C64"), 0);
    ASSERT_EQ(system_file_set_machine("C64"), 0);
    ASSERT_EQ(system_file_register_settings(), 0);
    ASSERT_EQ(app_register_machine_settings(), 0);
    resource_apply_defaults();
    const std::string path = roms_.path() + ";" + palette_folder();
    ASSERT_EQ(resource_assign_string("Directory", path.c_str()), 0);
    // As -truedrive -drive8type N on the command line: before set-up.
    ASSERT_EQ(resource_assign_int("Drive8Type", c.type), 0);
    ASSERT_EQ(resource_assign_int("Drive8IdleMethod", c.idle_method), 0);
    ASSERT_EQ(resource_assign_int("DriveTrueEmulation", 1), 0);
    trel_test::LogCapture log;
    ASSERT_EQ(app_setup_machine(), 0) << log.text();
    ASSERT_TRUE(drive_is_enabled(0)) << log.text();
    maincpu_start(0);
  }

  TempDir roms_;
};

// After 100 frames the drive's clock has followed the main clock at the sync
// factor, and the DOS has come through its reset, RAM and ROM tests and
// initialisation: its status line is up, its job queue idle and its LED off.
TEST_P(DriveMachineTest, DriveBootsItsDosAtTheSyncFactor) {
  const dos_case &c = GetParam();
  c64_cold_start();
  maincpu_step();  // the machine's RESET, which resets both drives too
  const uint32_t main_start = drivecpu_states[0].synced_main_clock;
  for (int f = 0; f < FRAMES; f++) maincpu_execute(maincpu_clock + C64_CYCLES_PER_FRAME);
  const uint32_t synced = drivecpu_states[0].synced_main_clock;
  EXPECT_GE(synced - main_start, static_cast<uint32_t>((FRAMES - 1) * C64_CYCLES_PER_FRAME))
      << "the drive is caught up at every frame end";
  const uint64_t expected = (static_cast<uint64_t>(synced - main_start) * PAL_FACTOR) >> 16;
  const uint32_t drive_clock = drivecpu_clock[0];
  if (c.stays_at_1mhz) {
    EXPECT_GE(static_cast<double>(drive_clock), static_cast<double>(expected) - 16.0)
        << "main cycles " << synced - main_start;
    EXPECT_LE(static_cast<double>(drive_clock), static_cast<double>(expected + c.may_run_ahead) + 16.0)
        << "main cycles " << synced - main_start;
  } else {
    EXPECT_GT(drive_clock, expected) << "part of the time at 2 MHz";
    EXPECT_LE(drive_clock, 2 * expected + 16);
  }
  EXPECT_EQ(drivecpu_clock[1], 0u) << "drive 9 has no model and does not run";
  const drivecpu_state &cpu = drivecpu_states[0];
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(cpu.ram + ERROR_BUFFER), std::strlen(c.power_on_status)),
            c.power_on_status);
  for (int slot = 0; slot < JOB_SLOTS; slot++)
    EXPECT_EQ(cpu.ram[JOB_QUEUE + slot] & 0x80, 0) << "job slot " << slot << " waits";
  EXPECT_EQ(drive_contexts[0].led, 0) << "the LED is off";
  EXPECT_GE(cpu.registers.pc, 0xC000u) << "the drive runs in its ROM";
  // Trap idle's BRK went into the 1541-II's idle loop; the 1571's ROM, which
  // differs at the checksum branches, keeps its jump.
  const bool patched = c.type == DRIVE_TYPE_1541II && c.idle_method == DRIVE_IDLE_TRAP_IDLE;
  EXPECT_EQ(drive_contexts[0].rom[IDLE_LOOP_JUMP - DRIVE_ROM_START], patched ? OPCODE_BRK : OPCODE_JMP);
}

// The C64's serial port runs drive 8's own CPU instance straight, up to the
// main clock at each read, and leaves it alone while it is caught up.
TEST_P(DriveMachineTest, SerialPortRunsTheDriveCpuStraight) {
  c64_cold_start();
  maincpu_step();
  ASSERT_EQ(iecbus_writer_index, 1);
  ASSERT_EQ(iecbus_runs.direct, 1);
  ASSERT_EQ(iecbus_runs.count, 1) << "drive 9 is off";
  EXPECT_EQ(iecbus_runs.run[0].execute, drivecpu0_execute);
  EXPECT_EQ(iecbus_runs.run[0].caught_up, &drivecpu_states[0].synced_main_clock);
  maincpu_execute(maincpu_clock + C64_CYCLES_PER_FRAME / 2);
  ASSERT_NE(drivecpu_states[0].synced_main_clock, maincpu_clock) << "the frame end is still ahead";
  iecbus_c64_read();
  EXPECT_EQ(drivecpu_states[0].synced_main_clock, maincpu_clock);
  const uint32_t drive_clock = drivecpu_clock[0];
  const cpu_registers registers = drivecpu_states[0].registers;
  iecbus_c64_read();
  EXPECT_EQ(drivecpu_clock[0], drive_clock) << "caught up: the drive does not run";
  EXPECT_EQ(drivecpu_states[0].registers.pc, registers.pc);
}

INSTANTIATE_TEST_SUITE_P(Models, DriveMachineTest, ::testing::ValuesIn(dos_cases),
                         [](const ::testing::TestParamInfo<dos_case> &info) {
                           return std::string(info.param.name);
                         });

}  // namespace
