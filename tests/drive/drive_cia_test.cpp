// The CIAs of the 1571 and 1581 on the drive CPUs: reached at $4000 through
// the drive map of their type, the port wiring of both models (LED, unit
// switch, the serial bus with the 1581's ATN acknowledge rule), the 1581's
// FLAG from the C64's ATN, IRQ source 2, the serial register's queueing and
// the snapshot reader's port and LED restore.
#include "drive/drive_cia.h"

#include <gtest/gtest.h>

#include "drive/bus_links.h"

#include <string>

#include "c64/iecbus.h"
#include "chips/ciatimer.h"
#include "core/snapshot.h"
#include "drivecpu_rig.h"
#include "support/tempdir.h"

using drivecpu_test::ops;
using drivecpu_test::Rig;

namespace {

constexpr uint32_t CIA_BASE = 0x4000;
constexpr uint32_t START_CLOCK = 100;
// The bus record's line bits (1 = released).
constexpr uint8_t LINE_CLK = 0x40, LINE_DATA = 0x80;
// iecbus_c64_load_lines values: CLK and DATA released, ATN asserted or released.
constexpr uint8_t C64_ATN_ASSERTED = 0x30, C64_ALL_RELEASED = 0x38;

cia_instance *const instances_1571[DRIVE_COUNT] = {&cia1571d0, &cia1571d1};
cia_instance *const instances_1581[DRIVE_COUNT] = {&cia1581d0, &cia1581d1};

struct DriveCiaTest : ::testing::Test {
  Rig rig;

  void SetUp() override {
    link_drives_to_the_c64_bus();
    ciatimer_build_table();
    iecbus_reset_lines();
    drive_cia_install_chips();
  }
  void TearDown() override { iecbus_reset_lines(); }

  // The drive takes the type's map and its CIA is reset, past clock 0 (a
  // store takes effect in the cycle before the clock).
  void use(int drive, int32_t type) {
    rig.set_type(drive, type);
    rig.clock(drive) = START_CLOCK;
    rig.state(drive).synced_main_clock = START_CLOCK;
    drivecpu_chip_slot &slot =
        drivecpu_boards[drive].chips[static_cast<int>(type == DRIVE_TYPE_1581 ? drivecpu_chip::cia1581
                                                                               : drivecpu_chip::cia1571)];
    slot.reset();
  }
  void store(int drive, int reg, uint8_t value) { ops[drive].mem_store(CIA_BASE + reg, value); }
  uint8_t read(int drive, int reg) { return ops[drive].mem_read(CIA_BASE + reg); }
  static iecbus_lines &bus() { return *iecbus_state_ptr(); }
  static uint8_t drive_lines(int drive) { return drive == 0 ? bus().drive0_lines : bus().drive1_lines; }
  static void c64_atn(uint8_t port_value) {
    iecbus_c64_load_lines(port_value);
    iecbus_merge_lines();
  }
};

// Reads of both models' ports on both drives, through the page at $4000 (the
// registers repeat every 16 bytes).
TEST_F(DriveCiaTest, PortReadsOfBothModels) {
  struct row {
    int32_t type;
    int drive;
    uint8_t ddr, pr;
    int reg;
    uint8_t expected;
  };
  const row rows[] = {
      // 1571: nothing wired, undriven inputs read 1.
      {DRIVE_TYPE_1571, 0, 0x00, 0x00, CIA_PRB, 0xFF},
      {DRIVE_TYPE_1571, 1, 0x00, 0x00, CIA_PRA, 0xFF},
      {DRIVE_TYPE_1571, 0, 0xF0, 0x30, CIA_PRA, 0x3F},
      {DRIVE_TYPE_1571, 1, 0x0F, 0x05, CIA_PRB, 0xF5},
      // 1581 port A: inputs read 0, but the unit switch of unit 9.
      {DRIVE_TYPE_1581, 0, 0x00, 0xFF, CIA_PRA, 0x00},
      {DRIVE_TYPE_1581, 1, 0x00, 0xFF, CIA_PRA, 0x08},
      {DRIVE_TYPE_1581, 1, 0x08, 0x00, CIA_PRA, 0x00},
      {DRIVE_TYPE_1581, 0, 0x41, 0x41, CIA_PRA, 0x41},
      // 1581 port B with every line released: bits 1, 3, 4 from the latch,
      // ATN in (bit 7) reads 0 while released, DATA and CLK in read 0.
      {DRIVE_TYPE_1581, 0, 0x00, 0x00, CIA_PRB, 0x00},
      {DRIVE_TYPE_1581, 1, 0x00, 0xFF, CIA_PRB, 0x1A},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(testing::Message() << r.type << " drive " << r.drive << " reg " << r.reg);
    use(r.drive, r.type);
    c64_atn(C64_ALL_RELEASED);
    store(r.drive, r.reg + CIA_DDRA, r.ddr);
    store(r.drive, r.reg, r.pr);
    EXPECT_EQ(read(r.drive, r.reg), r.expected);
    EXPECT_EQ(ops[r.drive].mem_read(CIA_BASE + 0x3F0 + r.reg), r.expected);
  }
}

// The 1581's bus port sees the combined lines: DATA and CLK low, ATN asserted.
TEST_F(DriveCiaTest, Cia1581ReadsTheBusInverted) {
  for (int d = 0; d < DRIVE_COUNT; d++) {
    use(d, DRIVE_TYPE_1581);
    c64_atn(C64_ATN_ASSERTED);
    EXPECT_EQ(read(d, CIA_PRB), 0x80);
    // The other drive pulls CLK and DATA low.
    uint8_t &other = d == 0 ? bus().drive1_lines : bus().drive0_lines;
    other = 0x3F;
    iecbus_merge_lines();
    EXPECT_EQ(read(d, CIA_PRB), 0x85);
    other = 0xFF;
    c64_atn(C64_ALL_RELEASED);
    EXPECT_EQ(read(d, CIA_PRB), 0x00);
  }
}

// DATA low while bit 1 is set or while bit 4 (ATN acknowledge) is set and the
// C64 asserts ATN; CLK low while bit 3 is set.
TEST_F(DriveCiaTest, Cia1581DrivesTheBusWithItsAtnRule) {
  struct row {
    uint8_t prb;
    bool atn;
    uint8_t lines;  // the drive's CLK and DATA (1 = released)
  };
  const row rows[] = {
      {0x10, true, LINE_CLK},              // acknowledge with ATN: DATA low
      {0x00, true, LINE_CLK | LINE_DATA},  // no acknowledge: released (a bus VIA would pull)
      {0x10, false, LINE_CLK | LINE_DATA},
      {0x02, false, LINE_CLK},
      {0x08, false, LINE_DATA},
      {0x0A, true, 0x00},
  };
  for (int d = 0; d < DRIVE_COUNT; d++) {
    iecbus_reset_lines();
    use(d, DRIVE_TYPE_1581);
    store(d, CIA_DDRB, 0x1A);
    for (const row &r : rows) {
      SCOPED_TRACE(testing::Message() << "drive " << d << " PRB " << int(r.prb) << " ATN " << r.atn);
      c64_atn(r.atn ? C64_ATN_ASSERTED : C64_ALL_RELEASED);
      store(d, CIA_PRB, r.prb);
      EXPECT_EQ(drive_lines(d) & (LINE_CLK | LINE_DATA), r.lines);
      EXPECT_EQ(bus().combined & LINE_DATA, r.lines & LINE_DATA);
      const uint8_t p = static_cast<uint8_t>(r.prb | ~0x1A);
      EXPECT_EQ(d == 0 ? bus().drive0_output : bus().drive1_output, static_cast<uint8_t>(~p));
    }
  }
}

// Port A bit 6 lights the LED when the output changes; the 1571's port does nothing.
TEST_F(DriveCiaTest, Cia1581PortALightsTheLed) {
  for (int d = 0; d < DRIVE_COUNT; d++) {
    use(d, DRIVE_TYPE_1581);
    rig.context(d).led = 0;
    store(d, CIA_DDRA, 0x40);
    store(d, CIA_PRA, 0x40);
    EXPECT_NE(rig.context(d).led, 0);
    store(d, CIA_PRA, 0x00);
    EXPECT_EQ(rig.context(d).led, 0);
    use(d, DRIVE_TYPE_1571);
    store(d, CIA_DDRA, 0x40);
    store(d, CIA_PRA, 0x40);
    EXPECT_EQ(rig.context(d).led, 0);
  }
}

// An ATN edge of the C64 reaches the 1581's FLAG through the bus glue, and an
// enabled timer A underflow of either model raises IRQ source 2.
TEST_F(DriveCiaTest, FlagAndTimerInterruptsRaiseSourceTwo) {
  for (int d = 0; d < DRIVE_COUNT; d++) {
    use(d, DRIVE_TYPE_1581);
    store(d, CIA_ICR, 0x90);
    ASSERT_NE(iecbus_drives.cia1581_pulse_flag, nullptr);
    iecbus_drives.cia1581_pulse_flag(d);
    EXPECT_TRUE(interrupt_source_irq(&rig.state(d).int_lines, DRIVECPU_SOURCE_CIA));
    EXPECT_EQ(read(d, CIA_ICR), CIA_IM_SET | CIA_IM_FLAG);
    EXPECT_FALSE(interrupt_source_irq(&rig.state(d).int_lines, DRIVECPU_SOURCE_CIA));

    for (int32_t type : {DRIVE_TYPE_1571, DRIVE_TYPE_1581}) {
      SCOPED_TRACE(testing::Message() << "drive " << d << " type " << type);
      use(d, type);
      store(d, CIA_TAL, 20);
      store(d, CIA_TAH, 0);
      store(d, CIA_ICR, 0x81);
      store(d, CIA_CRA, 0x19);  // one shot, forced load, start
      for (int i = 0; i < 40; i++) rig.step(d);  // NOPs; the CPU loop runs the timer's alarm
      EXPECT_TRUE(interrupt_source_irq(&rig.state(d).int_lines, DRIVECPU_SOURCE_CIA));
      EXPECT_EQ(read(d, CIA_ICR) & 0x81, 0x81);
    }
  }
}

// The 1581's serial-register interrupts, a byte received and a byte shifted
// out, raise source 2 and read back with bit 7 set, as a handler's BIT / BPL
// needs.
TEST_F(DriveCiaTest, Cia1581SerialRegisterInterruptSetsBit7) {
  for (int d = 0; d < DRIVE_COUNT; d++) {
    SCOPED_TRACE(testing::Message() << "drive " << d);
    use(d, DRIVE_TYPE_1581);
    store(d, CIA_ICR, 0x88);
    cia_receive_serial_byte(instances_1581[d], 0xA5);
    EXPECT_TRUE(interrupt_source_irq(&rig.state(d).int_lines, DRIVECPU_SOURCE_CIA));
    EXPECT_EQ(read(d, CIA_SDR), 0xA5);
    EXPECT_EQ(read(d, CIA_ICR), CIA_IM_SET | CIA_IM_SDR);
    EXPECT_FALSE(interrupt_source_irq(&rig.state(d).int_lines, DRIVECPU_SOURCE_CIA));

    store(d, CIA_TAL, 2);
    store(d, CIA_TAH, 0);
    store(d, CIA_CRA, 0x51);  // serial output, forced load, continuous, start
    store(d, CIA_SDR, 0x3C);
    for (int i = 0; i < 100; i++) rig.step(d);  // 16 underflows of 3 cycles each
    EXPECT_TRUE(interrupt_source_irq(&rig.state(d).int_lines, DRIVECPU_SOURCE_CIA));
    EXPECT_EQ(read(d, CIA_ICR) & 0x88, 0x88);
  }
}

// With serial output on, the first SDR write goes out at once and a second is
// queued behind it; a third only replaces the register.
TEST_F(DriveCiaTest, SerialRegisterQueuesOneByte) {
  for (int d = 0; d < DRIVE_COUNT; d++) {
    cia_instance *cia = instances_1571[d];
    use(d, DRIVE_TYPE_1571);
    store(d, CIA_CRA, 0x40);
    store(d, CIA_SDR, 0x11);
    EXPECT_EQ(cia->shift_count, 16u);
    store(d, CIA_SDR, 0x22);
    EXPECT_EQ(cia->shift_count, 32u);
    store(d, CIA_SDR, 0x33);
    EXPECT_EQ(cia->shift_count, 32u);
    EXPECT_EQ(read(d, CIA_SDR), 0x33);
  }
}

// Every instance exists on its own: a store to one drive's CIA leaves the other's alone.
TEST_F(DriveCiaTest, FourInstancesWithTheirNames) {
  const char *const names[] = {"CIA1571D0", "CIA1571D1", "CIA1581D0", "CIA1581D1"};
  cia_instance *const all[] = {&cia1571d0, &cia1571d1, &cia1581d0, &cia1581d1};
  for (int i = 0; i < 4; i++) {
    ASSERT_NE(all[i]->wiring, nullptr);
    EXPECT_STREQ(all[i]->wiring->name, names[i]);
    EXPECT_EQ(all[i]->wiring->int_source, DRIVECPU_SOURCE_CIA);
    EXPECT_FALSE(all[i]->wiring->nmi);
  }
  use(0, DRIVE_TYPE_1581);
  use(1, DRIVE_TYPE_1581);
  store(0, CIA_DDRA, 0x5A);
  EXPECT_EQ(instances_1581[0]->regs[CIA_DDRA], 0x5A);
  EXPECT_EQ(instances_1581[1]->regs[CIA_DDRA], 0x00);
  EXPECT_EQ(instances_1571[0]->regs[CIA_DDRA], 0x00);
}

// The reader puts the ports back as saved without touching the bus, and the
// LED follows port A.
TEST_F(DriveCiaTest, SnapshotRestoresPortsAndLedWithoutTheBus) {
  trel_test::TempDir dir;
  const std::string path = dir.file("cia.tsf");
  for (int d = 0; d < DRIVE_COUNT; d++) {
    use(d, DRIVE_TYPE_1581);
    store(d, CIA_DDRA, 0x40);
    store(d, CIA_PRA, 0x40);
    store(d, CIA_DDRB, 0x1A);
    store(d, CIA_PRB, 0x02);
    snap_file *f = snap_file_create(path.c_str(), 1, 0, "C64");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(d == 0 ? cia1581d0_snapshot_save(f) : cia1581d1_snapshot_save(f), 0);
    ASSERT_EQ(snap_file_close(f), 0);

    use(d, DRIVE_TYPE_1581);
    iecbus_release_drive(d);
    rig.context(d).led = 0;
    uint8_t major, minor;
    f = snap_file_open(path.c_str(), &major, &minor, "C64");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(d == 0 ? cia1581d0_snapshot_load(f) : cia1581d1_snapshot_load(f), 0);
    snap_file_close(f);
    EXPECT_NE(rig.context(d).led, 0);
    EXPECT_EQ(instances_1581[d]->port_b_out, 0xE7);
    EXPECT_EQ(drive_lines(d), 0xFF);  // the bus as it was
  }
}

}  // namespace
