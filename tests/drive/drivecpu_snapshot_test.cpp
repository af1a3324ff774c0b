// The DRIVECPU0/DRIVECPU1 snapshot modules: sizes per drive type, a round
// trip that continues at the loaded PC and clock with nothing pending, and
// modules that are refused without touching the instance.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/snapshot.h"
#include "drivecpu_rig.h"
#include "support/log_capture.h"
#include "support/snapshot_raw.h"
#include "support/tempdir.h"

using drivecpu_test::ops;
using drivecpu_test::Rig;

namespace {

const char *const module_names[DRIVE_COUNT] = {"DRIVECPU0", "DRIVECPU1"};

// Gives the fields distinct values, so that a field left out or swapped in the module shows up.
// The RAM pattern also depends on the drive: byte 1 is 7 on drive 0 and 8 on drive 1.
void make_busy(Rig &rig, int d) {
  drivecpu_state &s = rig.state(d);
  rig.clock(d) = 123456;
  s.registers = cpu_registers{.pc = 0xC123, .a = 1, .x = 2, .y = 3, .sp = 0xF0,
                              .p = CPU_FLAG_C | CPU_FLAG_I, .n = 0x80, .z = 1};
  s.opcode_info = 0x1EA;
  s.synced_main_clock = 777;
  s.frac_accum = 4321;
  s.overshoot = 3;
  s.int_lines.irq_clk = 50;
  s.int_lines.nmi_clk = 60;
  for (uint32_t i = 0; i < DRIVECPU_RAM_SIZE; i++) s.ram[i] = static_cast<uint8_t>(i * 7 + d);
}

std::string save(const trel_test::TempDir &dir, int d) {
  std::string path = dir.file("drive.tsf");
  snap_file *f = snap_file_create(path.c_str(), 1, 0, "C64");
  EXPECT_NE(f, nullptr);
  EXPECT_EQ(ops[d].snapshot_save(f), 0);
  EXPECT_EQ(snap_file_close(f), 0);
  return path;
}

int load(const std::string &path, int d) {
  return trel_test::load_snapshot_with(path, [d](snap_file *f) { return ops[d].snapshot_load(f); });
}

// Returns 0 when the file or the module can't be opened, which matches no expected size. The
// module is ended before its file is closed.
uint32_t module_size(const std::string &path, const char *name) {
  uint8_t major, minor;
  snap_file *f = snap_file_open(path.c_str(), &major, &minor, "C64");
  snap_module *m = f ? snap_module_find(f, name, &major, &minor) : nullptr;
  const uint32_t size = m ? m->size : 0;
  if (m) snap_module_end(m);
  if (f) snap_file_close(f);
  return size;
}

TEST(DriveCpuSnapshot, ModuleSizeFollowsTheRamOfTheType) {
  // The size counts a 22-byte module header and 43 bytes of fixed fields, 65 together, plus the
  // RAM of the type: 65 + 2048 = 2113, 65 + 8192 = 8257, and no RAM without a drive type.
  const std::pair<int32_t, uint32_t> cases[] = {
      {DRIVE_TYPE_1541, 2113}, {DRIVE_TYPE_1541II, 2113}, {DRIVE_TYPE_1571, 2113},
      {DRIVE_TYPE_2031, 2113}, {DRIVE_TYPE_1581, 8257},   {DRIVE_TYPE_NONE, 65},
  };
  for (const auto &c : cases) {
    Rig rig;
    trel_test::TempDir dir;
    rig.set_type(1, c.first);
    EXPECT_EQ(module_size(save(dir, 1), "DRIVECPU1"), c.second) << "type " << c.first;
  }
}

int chip_resets = 0;
void count_reset() { chip_resets++; }

TEST(DriveCpuSnapshot, RoundTripRestoresTheInstanceWithNothingPending) {
  for (int d = 0; d < DRIVE_COUNT; d++) {
    Rig rig;
    trel_test::TempDir dir;
    rig.set_type(d, DRIVE_TYPE_1581);
    make_busy(rig, d);
    const std::string path = save(dir, d);
    // Copied now, because the RAM is wiped below before the load.
    const std::vector<uint8_t> ram(rig.state(d).ram, rig.state(d).ram + DRIVECPU_RAM_SIZE);

    // A different state, with a RESET and a monitor request pending.
    drivecpu_state &s = rig.state(d);
    rig.clock(d) = 5;
    s.registers = cpu_registers{.pc = 0x0200, .a = 9, .x = 9, .y = 9, .sp = 9, .p = 0, .n = 0, .z = 0};
    s.opcode_info = s.synced_main_clock = s.frac_accum = s.overshoot = 0;
    std::memset(s.ram, 0, sizeof s.ram);
    set_irq(&s.int_lines, DRIVECPU_SOURCE_VIA1, 1, 0);
    s.int_lines.pending |= PENDING_RESET | PENDING_MONITOR;
    // One hooked chip is enough to count that the load resets the chips once.
    drivecpu_boards[d].chips[static_cast<int>(drivecpu_chip::via2)].reset = count_reset;
    chip_resets = 0;
    trel_test::LogCapture log;

    ASSERT_EQ(load(path, d), 0);
    EXPECT_EQ(rig.clock(d), 123456u);
    EXPECT_EQ(s.registers.pc, 0xC123u);
    EXPECT_EQ(s.registers.a, 1);
    EXPECT_EQ(s.registers.x, 2);
    EXPECT_EQ(s.registers.y, 3);
    EXPECT_EQ(s.registers.sp, 0xF0);
    // N and Z are compared as flags and not as bytes, so a load may rebuild n and z with other
    // values of the same meaning.
    EXPECT_TRUE(s.registers.n & 0x80) << "N set";
    EXPECT_NE(s.registers.z, 0) << "Z clear";
    // The mask leaves out N and Z, checked above, as well as B and bit 5.
    EXPECT_EQ(s.registers.p & (CPU_FLAG_C | CPU_FLAG_I | CPU_FLAG_D | CPU_FLAG_V),
              CPU_FLAG_C | CPU_FLAG_I);
    EXPECT_EQ(s.opcode_info, 0x1EAu);
    EXPECT_EQ(s.synced_main_clock, 777u);
    EXPECT_EQ(s.frac_accum, 4321u);
    EXPECT_EQ(s.overshoot, 3u);
    EXPECT_EQ(s.int_lines.irq_clk, 50u);
    EXPECT_EQ(s.int_lines.nmi_clk, 60u);
    EXPECT_EQ(s.int_lines.pending, 0u) << "no RESET, no monitor request";
    EXPECT_EQ(s.int_lines.nirq, 0) << "the chips' modules raise their sources again";
    EXPECT_EQ(std::vector<uint8_t>(s.ram, s.ram + DRIVECPU_RAM_SIZE), ram);
    EXPECT_EQ(chip_resets, 1);
    EXPECT_NE(log.text().find("RESET (For undump)."), std::string::npos);

    // It goes on at the loaded PC and clock: a NOP of the ROM window.
    s.overshoot = 0;
    // The NOP at $C123 takes the clock from 123456 to 123458. A RESET still pending would have
    // restarted the drive elsewhere.
    rig.step(d);
    EXPECT_EQ(s.registers.pc, 0xC124u);
    EXPECT_EQ(rig.clock(d), 123458u);
  }
}


// The module's data as a valid 1541 drive saves it (43 + 2048 bytes).
std::vector<uint8_t> valid_data(const trel_test::TempDir &dir, int d) {
  std::string all = trel_test::read_file(save(dir, d));
  // The module header begins with the name, so the data starts SNAP_MODULE_HEADER bytes after the
  // match. Reading to the end of the file works because this is its one module.
  const size_t at = all.find(module_names[d]);
  EXPECT_NE(at, std::string::npos);
  return std::vector<uint8_t>(all.begin() + at + SNAP_MODULE_HEADER, all.end());
}

struct refused_case {
  const char *what;
  uint8_t major, minor;
  size_t cut;  // bytes dropped from the end
  const char *message;
};

TEST(DriveCpuSnapshot, RefusedModulesLeaveTheInstanceUnchanged) {
  // The RAM comes last in the data, so dropping one byte shortens just the RAM. The last case
  // drops the RAM, the 16 bytes after overshoot and one byte of overshoot itself, leaving 26 of
  // the 43 fixed bytes.
  const refused_case cases[] = {
      {"newer minor", 0, 1, 0, "Snapshot module version (0.1) newer than 0.0."},
      {"newer major", 1, 0, 0, "Snapshot module version (1.0) newer than 0.0."},
      {"RAM cut short", 0, 0, 1, "too short"},
      {"fixed part cut short", 0, 0, 2048 + 16 + 1, "ends before its field overshoot"},
  };
  for (const refused_case &c : cases) {
    for (int d = 0; d < DRIVE_COUNT; d++) {
      Rig rig;
      trel_test::TempDir dir;
      make_busy(rig, d);
      std::vector<uint8_t> data = valid_data(dir, d);
      ASSERT_EQ(data.size(), 43u + 2048u);
      data.resize(data.size() - c.cut);
      for (uint8_t &b : data) b ^= 0xFF;  // every field different from the instance's
      const std::string path = trel_test::write_raw_module(dir, module_names[d], c.major, c.minor, data);
      drivecpu_state &s = rig.state(d);
      // An accepted load clears the pending requests, so this one must survive to show that the
      // refused load did not touch them.
      s.int_lines.pending |= PENDING_MONITOR;
      trel_test::LogCapture log;
      EXPECT_EQ(load(path, d), -1) << c.what;
      // Checks the reason too, so that a case refused for another cause does not pass.
      EXPECT_NE(log.text().find(c.message), std::string::npos) << c.what << ": " << log.text();
      EXPECT_EQ(rig.clock(d), 123456u) << c.what;
      EXPECT_EQ(s.registers.pc, 0xC123u) << c.what;
      EXPECT_EQ(s.registers.a, 1) << c.what;
      EXPECT_EQ(s.synced_main_clock, 777u) << c.what;
      EXPECT_EQ(s.overshoot, 3u) << c.what;
      EXPECT_EQ(s.int_lines.irq_clk, 50u) << c.what;
      EXPECT_EQ(s.int_lines.pending, PENDING_MONITOR) << c.what;
      // Drive 0 holds 7 here and the inverted file $F8, so a RAM block copied before the refusal
      // would show.
      EXPECT_EQ(s.ram[1], static_cast<uint8_t>(7 + d)) << c.what;
    }
  }
}

TEST(DriveCpuSnapshot, MissingModuleFails) {
  Rig rig;
  trel_test::TempDir dir;
  // The data is valid and just carries the other drive's module name, so the load for drive 0
  // fails on the name and not on the content.
  const std::string path = trel_test::write_raw_module(dir, "DRIVECPU1", 0, 0, valid_data(dir, 1));
  EXPECT_EQ(load(path, 0), -1);
}

}  // namespace
