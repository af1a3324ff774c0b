// The "MAINCPU" snapshot module and the main CPU's set-up and clock rebase.
#include <gtest/gtest.h>

#include <string>

#include "c64/maincpu.h"
#include "core/snapshot.h"
#include "cpu_test_support.h"
#include "flat_bus.h"
#include "support/tempdir.h"

namespace {

using trel_test::TempDir;

// Checks that the main CPU's state survives a trip through a snapshot file and that its clock
// rebase keeps the related clocks in step. The fixture installs the flat bus and picks one path in
// a temporary directory, so a test writes with create(), closes the file, then reads it back
// through open(). One test saves with the CPU's own code, while the others build the module by
// hand to give the loader chosen bytes. The last test uses no file and works on the global clock,
// alarms and interrupt lines directly.
class MainCpuSnapshot : public testing::Test {
 protected:
  void SetUp() override {
    flat_bus_install();
    path_ = dir_.file("cpu.tsf");
  }
  snap_file *create() { return snap_file_create(path_.c_str(), 1, 0, "C64"); }
  snap_file *open() {
    uint8_t major, minor;
    return snap_file_open(path_.c_str(), &major, &minor, "C64");
  }
  TempDir dir_;
  std::string path_;
  LogCapture log_;
};

TEST_F(MainCpuSnapshot, RoundTripRestoresEveryField) {
  maincpu_clock = 0x12345678;
  maincpu_last_opcode = 0x2D8;
  // The N and Z flags live outside p, in the last two values. Bit 7 of n stands for N, and a z of
  // 0 means Z is set, so both flags are on here although p names neither.
  maincpu_registers = {0x1234, 0x11, 0x22, 0x33, 0xF7, CPU_FLAG_C | CPU_FLAG_D | CPU_FLAG_B,
                       0x80,   0};
  set_irq(&maincpu_int_lines, 2, 1, 1000);
  maincpu_int_lines.nmi_clk = 2000;
  maincpu_int_lines.stolen_cycles = 3;
  maincpu_int_lines.stolen_until_clk = 4000;
  snap_file *f = create();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(maincpu_snapshot_save(f), 0);
  ASSERT_EQ(snap_file_close(f), 0);

  // The module body is 31 bytes; the status byte (offset 10) has bit 5 and B set.
  std::string bytes = trel_test::read_file(path_);
  size_t at = bytes.find("MAINCPU");
  ASSERT_NE(at, std::string::npos);
  // 22 header bytes, starting with the name, plus the 31-byte body make 53. The sum holds because
  // this module runs to the end of the file.
  ASSERT_EQ(bytes.size() - at, 53u);
  const uint8_t *body = reinterpret_cast<const uint8_t *>(bytes.data()) + at + 22;
  EXPECT_EQ(body[0], 0x78);
  EXPECT_EQ(body[3], 0x12);
  EXPECT_EQ(body[8], 0x34);
  EXPECT_EQ(body[9], 0x12);
  // Saving folds n and z back into one status byte: 0x39 from p and bit 5, plus 0x80 for N and
  // 0x02 for Z, gives 0xBB.
  EXPECT_EQ(body[10], 0x80 | 0x20 | CPU_FLAG_C | CPU_FLAG_D | CPU_FLAG_B | CPU_FLAG_Z);

  // Cleared so that the values compared below can only come from the load.
  maincpu_clock = 0;
  maincpu_last_opcode = 0;
  maincpu_registers = cpu_registers{};
  f = open();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(maincpu_snapshot_load(f), 0);
  snap_file_close(f);
  EXPECT_EQ(maincpu_clock, 0x12345678u);
  EXPECT_EQ(maincpu_last_opcode, 0x2D8u);
  const cpu_registers &r = maincpu_registers;
  EXPECT_EQ(r.pc, 0x1234u);
  EXPECT_EQ(r.a, 0x11);
  EXPECT_EQ(r.x, 0x22);
  EXPECT_EQ(r.y, 0x33);
  EXPECT_EQ(r.sp, 0xF7);
  // Loading splits the byte again: 0xBB without N and Z leaves 0x39 in p.
  EXPECT_EQ(r.p, CPU_FLAG_C | CPU_FLAG_D | CPU_FLAG_B | 0x20);
  EXPECT_EQ(r.n & 0x80, 0x80);
  EXPECT_EQ(r.z, 0);
  EXPECT_EQ(maincpu_int_lines.irq_clk, 1000u);
  EXPECT_EQ(maincpu_int_lines.nmi_clk, 2000u);
  EXPECT_EQ(maincpu_int_lines.stolen_cycles, 3u);
  EXPECT_EQ(maincpu_int_lines.stolen_until_clk, 4000u);
  EXPECT_EQ(maincpu_int_lines.pending, 0u) << "the chips raise their lines again";
  EXPECT_EQ(maincpu_int_lines.nirq, 0);
}

TEST_F(MainCpuSnapshot, StatusFFUnfolds) {
  snap_file *f = create();
  snap_module *m = snap_module_begin(f, "MAINCPU", 1, 0);
  // Bytes 8 and 9 hold the PC, low byte first, and byte 10 the status. The initializer fills the
  // remaining 20 bytes with zeros.
  const uint8_t body[31] = {0, 0, 0, 0, 1, 2, 3, 4, 0x00, 0x10, 0xFF};
  ASSERT_EQ(snap_module_put_bytes(m, body, sizeof body), 0);
  snap_module_end(m);
  snap_file_close(f);
  f = open();
  ASSERT_EQ(maincpu_snapshot_load(f), 0);
  snap_file_close(f);
  // 0xFF less 0x80 (N) and 0x02 (Z) is 0x7D.
  EXPECT_EQ(maincpu_registers.p, 0x7D);
  EXPECT_EQ(maincpu_registers.n & 0x80, 0x80);
  EXPECT_EQ(maincpu_registers.z, 0);
  EXPECT_EQ(maincpu_registers.pc, 0x1000u);
}

TEST_F(MainCpuSnapshot, VersionsAndShortModules) {
  struct version_case {
    uint8_t major, minor;
    size_t body;
    int result;
    bool message;
  };
  const version_case cases[] = {
      {1, 0, 31, 0, false},   // as written
      {1, 7, 31, 0, false},   // a newer minor version: same layout
      {0, 9, 31, 0, false},   // an older one too
      {2, 0, 31, -1, true},   // a newer major version is refused
      {1, 0, 30, -1, false},  // cut inside the interrupt clocks
      {1, 0, 10, -1, false},  // cut inside the registers
      {1, 0, 0, -1, false},
  };
  for (const version_case &c : cases) {
    snap_file *f = create();
    snap_module *m = snap_module_begin(f, "MAINCPU", c.major, c.minor);
    uint8_t body[31] = {};
    if (c.body) {
      ASSERT_EQ(snap_module_put_bytes(m, body, c.body), 0);
    }
    snap_module_end(m);
    snap_file_close(f);
    // The log grows over the whole loop, so its length before the load marks where this case's own
    // text begins.
    size_t before = log_.text().size();
    f = open();
    EXPECT_EQ(maincpu_snapshot_load(f), c.result)
        << int(c.major) << "." << int(c.minor) << " " << c.body;
    snap_file_close(f);
    std::string added = log_.text().substr(before);
    if (c.message) {
      EXPECT_EQ(added, "Error: Snapshot module version (2.0) newer than 1.0.\n");
    } else {
      EXPECT_EQ(added, "");
    }
  }
  // No module at all.
  snap_file *f = create();
  snap_file_close(f);
  f = open();
  EXPECT_EQ(maincpu_snapshot_load(f), -1);
  snap_file_close(f);
}

alarm_entry rebase_alarm;
void rebase_alarm_cb(uint32_t) { alarm_cancel(&rebase_alarm); }

TEST(MainCpuSetup, GuardRebasesClockAlarmsAndInterruptClocks) {
  flat_bus_install();  // runs maincpu_setup once
  EXPECT_STREQ(maincpu_alarms.name, "MainCPU");
  EXPECT_EQ(maincpu_clock_guard.limit, 0xFFEFFFFFu);
  EXPECT_EQ(maincpu_int_lines.clk, &maincpu_clock);
  static bool made = false;
  // The entry and the alarm context are globals that outlive the test, so the static flag keeps a
  // repeated run in the same process from setting the entry up twice.
  if (!made) alarm_entry_setup(&rebase_alarm, &maincpu_alarms, "Rebase", rebase_alarm_cb);
  made = true;
  bool hooked = false;
  for (clock_guard_hook *h = maincpu_clock_guard.hooks; h; h = h->next)
    hooked = hooked || h->callback == maincpu_rebase_clocks;
  EXPECT_TRUE(hooked);

  // The hook alone (chips add hooks of their own to the same guard).
  maincpu_clock = 0xFFF00000u;
  alarm_set(&rebase_alarm, 0xFFF00100u);
  maincpu_int_lines.irq_clk = 5;
  maincpu_int_lines.nmi_clk = 0xFFEFFF00u;
  const uint32_t amount = 0xFFD00000u;
  // The clock is lowered here because the hook leaves it alone and moves only what is measured
  // against it. 0xFFF00000 - 0xFFD00000 gives 0x00200000.
  maincpu_clock -= amount;
  maincpu_rebase_clocks(amount, nullptr);
  // The alarm moves from 0xFFF00100 to 0x00200100, still 0x100 cycles ahead. This needs it to be
  // the earliest alarm in the context.
  EXPECT_EQ(maincpu_alarms.next_clk - maincpu_clock, 0x100u);
  EXPECT_EQ(maincpu_int_lines.irq_clk, 0u) << "clamped at 0";
  EXPECT_EQ(maincpu_int_lines.nmi_clk, 0xFFEFFF00u - amount);
  alarm_cancel(&rebase_alarm);
}

}  // namespace
