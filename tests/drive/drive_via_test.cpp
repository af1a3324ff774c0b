// The drives' VIAs on their wiring: the bus VIA's port B on the serial bus
// (the C64's ATN with its acknowledge, CLK and DATA both ways, the unit
// number), its port A on the parallel cable and the 1571's lines, the 2031's
// IEEE-488 lines; the disk-controller VIA's LED, motor, zone, PCR and GCR
// byte; and the instances on the drive CPUs' pages and interrupt sources.
#include <gtest/gtest.h>

#include "drive/bus_links.h"

#include "c64/cia_c64.h"
#include "c64/iecbus.h"
#include "chips/cia.h"
#include "core/snapshot.h"
#include "drive/drive.h"
#include "drive/drive_via.h"
#include "drive/rotation.h"
#include "drivecpu_rig.h"
#include "media/ieee488.h"
#include "support/tempdir.h"

using drivecpu_test::Rig;

namespace {

// The C64's serial outputs as its bus writer takes them (1 = released).
constexpr uint8_t C64_ATN = 0x08, C64_CLK = 0x10, C64_DATA = 0x20;
constexpr uint8_t C64_RELEASED = C64_ATN | C64_CLK | C64_DATA;
// What the C64 reads back (iecbus_c64_read): 1 = released.
constexpr uint8_t BUS_CLK = 0x40, BUS_DATA = 0x80;

constexpr uint32_t VIA1_BASE = 0x1800, VIA2_BASE = 0x1C00;

struct instance_ops {
  void (*store)(uint32_t addr, uint8_t value);
  uint8_t (*read)(uint32_t addr);
  void (*reset)();
};
const instance_ops bus_via[DRIVE_COUNT] = {
    {via1d0_register_store, via1d0_register_read, via1d0_reset_state},
    {via1d1_register_store, via1d1_register_read, via1d1_reset_state},
};
const instance_ops disk_via[DRIVE_COUNT] = {
    {via2d0_register_store, via2d0_register_read, via2d0_reset_state},
    {via2d1_register_store, via2d1_register_read, via2d1_reset_state},
};

class DriveVia : public ::testing::Test {
 protected:
  void SetUp() override {
    link_drives_to_the_c64_bus();
    drive_vias_setup();
    iecbus_reset_lines();
    iecbus_writer_index = 3;
    parcable_reset();
    ieee_bus = ieee_lines{};
    ieee_device = ieee_device_state{};
    for (int d = 0; d < DRIVE_COUNT; d++) {
      drive_units[d].clk = &drivecpu_clock[d];
      drive_units[d].parallel_cable = 0;
      drive_units[d].attach_clk = drive_units[d].reattach_clk = 0;
      drive_units[d].half_track = 36;
      set_type(d, DRIVE_TYPE_1541);
    }
  }
  void TearDown() override {
    drive_units[0].parallel_cable = drive_units[1].parallel_cable = 0;
    iecbus_reset_lines();
  }

  // The drive's model, its memory map and both VIAs reset as at a drive RESET.
  void set_type(int drive, int32_t type) {
    rig_.set_type(drive, type);
    bus_via[drive].reset();
    disk_via[drive].reset();
  }
  static void serial_ddr(int drive) { bus_via[drive].store(VIA_DDRB, 0x1A); }

  Rig rig_;
};

// Port B of a 1541 on the serial bus: what each drive reads and what the C64
// sees for the outputs of drive 0 and the C64.
TEST_F(DriveVia, SerialPortBLines) {
  struct row {
    const char *what;
    uint8_t orb0;        // drive 0's ORB (DDRB 0x1A)
    uint8_t c64;         // the C64's outputs
    uint8_t drive0_pb;   // drive 0's port B read
    uint8_t drive1_pb;   // drive 1's port B read (its ORB 0)
    uint8_t c64_reads;   // CLK and DATA as the C64 reads them
  };
  const row rows[] = {
      {"all released", 0x00, C64_RELEASED, 0x00, 0x20, BUS_CLK | BUS_DATA},
      {"drive pulls CLK", 0x08, C64_RELEASED, 0x0C, 0x24, BUS_DATA},
      {"drive pulls DATA", 0x02, C64_RELEASED, 0x03, 0x21, BUS_CLK},
      {"C64 pulls CLK", 0x00, C64_ATN | C64_DATA, 0x04, 0x24, BUS_DATA},
      {"C64 pulls DATA", 0x00, C64_ATN | C64_CLK, 0x01, 0x21, BUS_CLK},
      // ATN unanswered: both drives pull DATA until their PB4 answers it.
      {"ATN, no answer", 0x00, C64_CLK | C64_DATA, 0x81, 0xA1, BUS_CLK},
      {"ATN answered by drive 0", 0x10, C64_CLK | C64_DATA, 0x91, 0xA1, BUS_CLK},
      // The acknowledge set with ATN released pulls DATA just the same.
      {"answer without ATN", 0x10, C64_RELEASED, 0x11, 0x21, BUS_CLK},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.what);
    SetUp();
    serial_ddr(0);
    serial_ddr(1);
    bus_via[1].store(VIA_PRB, 0x00);
    bus_via[0].store(VIA_PRB, r.orb0);
    iecbus_c64_write_both(r.c64);
    EXPECT_EQ(bus_via[0].read(VIA_PRB), r.drive0_pb);
    EXPECT_EQ(bus_via[1].read(VIA_PRB), r.drive1_pb);
    EXPECT_EQ(iecbus_c64_read() & (BUS_CLK | BUS_DATA), r.c64_reads);
  }
}

TEST_F(DriveVia, AtnReachesCa1WithLevelOneAsserted) {
  for (int d = 0; d < DRIVE_COUNT; d++) {
    SCOPED_TRACE(d);
    SetUp();
    bus_via[d].store(VIA_PCR, VIA_PCR_CA1_RISING);
    bus_via[d].store(VIA_IER, VIA_IM_SET | VIA_IM_CA1);
    iecbus_c64_write_both(C64_CLK | C64_DATA);
    EXPECT_EQ(bus_via[d].read(VIA_IFR), VIA_IM_SET | VIA_IM_CA1);
    EXPECT_EQ(interrupt_source_irq(&drivecpu_states[d].int_lines, DRIVECPU_SOURCE_VIA1), SOURCE_IRQ);
    bus_via[d].store(VIA_IFR, VIA_IM_ALL);
    iecbus_c64_write_both(C64_RELEASED);  // the falling edge is not the active one
    EXPECT_EQ(bus_via[d].read(VIA_IFR), 0);
  }
}

// An unchanged output value leaves the serial record alone.
TEST_F(DriveVia, UnchangedPortBTouchesNoLine) {
  iecbus_c64_write_both(C64_RELEASED);
  serial_ddr(0);
  bus_via[0].store(VIA_PRB, 0x08);
  iecbus_lines *lines = iecbus_state_ptr();
  lines->drive0_lines = 0x5A;
  bus_via[0].store(VIA_PRB, 0x08);
  bus_via[0].store(VIA_DDRB, 0x1A);
  EXPECT_EQ(lines->drive0_lines, 0x5A);
  bus_via[0].store(VIA_PRB, 0x00);
  EXPECT_EQ(lines->drive0_lines, 0xC0);
}

// The VIAs answer on their drive's pages, with the mirrors of the page.
TEST_F(DriveVia, InstancesOnTheirPagesAndSources) {
  for (int d = 0; d < DRIVE_COUNT; d++) {
    SCOPED_TRACE(d);
    const drivecpu_test::instance_ops &cpu = drivecpu_test::ops[d];
    drivecpu_clock[d] = 100;
    cpu.mem_store(VIA1_BASE + VIA_DDRA, 0x5A);
    EXPECT_EQ(bus_via[d].read(VIA_DDRA), 0x5A);
    EXPECT_EQ(cpu.mem_read(VIA1_BASE + 0x10 + VIA_DDRA), 0x5A);
    cpu.mem_store(VIA2_BASE + 0x3F0 + VIA_DDRA, 0xA5);
    EXPECT_EQ(disk_via[d].read(VIA_DDRA), 0xA5);
    disk_via[d].store(VIA_IER, VIA_IM_SET | VIA_IM_T2);
    disk_via[d].store(VIA_T2CL, 0);
    disk_via[d].store(VIA_T2CH, 0);
    drivecpu_clock[d] += 4;
    EXPECT_EQ(disk_via[d].read(VIA_IFR) & VIA_IM_T2, VIA_IM_T2);
    EXPECT_EQ(interrupt_source_irq(&drivecpu_states[d].int_lines, DRIVECPU_SOURCE_VIA2), SOURCE_IRQ);
  }
  EXPECT_EQ(via1d0_state.wiring->int_source, DRIVECPU_SOURCE_VIA1);
  EXPECT_STREQ(via2d1_state.wiring->module_name, "VIA2D1");
}

// The parallel cable on port A: the strobe only from ORA with CA2 a pulse output.
TEST_F(DriveVia, ParallelCableOnPortA) {
  struct row {
    const char *what;
    uint8_t pcr;
    int reg;
    bool flag;
  };
  const row rows[] = {
      {"ORA, pulse output", VIA_PCR_CA2_PULSE, VIA_PRA, true},
      {"ORA without handshake", VIA_PCR_CA2_PULSE, VIA_PRA_NHS, false},
      {"ORA, handshake output", VIA_PCR_CA2_HANDSHAKE, VIA_PRA, false},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.what);
    SetUp();
    drive_units[0].parallel_cable = 1;
    bus_via[0].store(VIA_PCR, r.pcr);
    bus_via[0].store(VIA_DDRA, 0xFF);
    cia2.icr_flags = 0;
    bus_via[0].store(static_cast<uint32_t>(r.reg), 0x3C);
    EXPECT_EQ(parcable_bytes(1), 0x3C);
    EXPECT_EQ((cia2.icr_flags & CIA_IM_FLAG) != 0, r.flag);
    // A read gives the C64's byte AND both drives', not merged with DDRA.
    parcable_c64_load(0xF3);
    cia2.icr_flags = 0;
    EXPECT_EQ(bus_via[0].read(static_cast<uint32_t>(r.reg)), 0x30);
    EXPECT_EQ((cia2.icr_flags & CIA_IM_FLAG) != 0, r.flag);
  }
  // Without the cable port A is free.
  SetUp();
  bus_via[0].store(VIA_DDRA, 0x0F);
  bus_via[0].store(VIA_PRA, 0x05);
  EXPECT_EQ(parcable_bytes(1), 0xFF);
  EXPECT_EQ(bus_via[0].read(VIA_PRA), 0xF5);
}

// The 1571's port A inputs: PA7 byte ready (low), PA0 track 0 (low on track 1).
TEST_F(DriveVia, Port1571Inputs) {
  set_type(0, DRIVE_TYPE_1571);
  drive_context &ctx = drive_contexts[0];
  struct row {
    int32_t half_track;
    int32_t byte_ready;
    uint8_t pa;
  };
  const row rows[] = {{36, 1, 0x01}, {36, 0, 0x81}, {2, 1, 0x00}, {3, 0, 0x81}};
  drive_place_head(36, &drive_units[0]);
  bus_via[0].store(VIA_DDRA, 0x24);
  bus_via[0].store(VIA_PRA, 0x04);  // PA2: side 1
  EXPECT_EQ(drive_units[0].side, 1);
  EXPECT_EQ(drive_units[0].half_track, 36 + 70);
  bus_via[0].store(VIA_PRA, 0x00);
  EXPECT_EQ(drive_units[0].side, 0);
  bus_via[0].store(VIA_DDRA, 0x24);
  bus_via[0].store(VIA_PRA, 0x00);
  for (const row &r : rows) {
    SCOPED_TRACE(r.half_track);
    drive_units[0].half_track = r.half_track;
    ctx.byte_ready = r.byte_ready;
    EXPECT_EQ(bus_via[0].read(VIA_PRA), r.pa);
    EXPECT_EQ(ctx.byte_ready, r.byte_ready);  // reading does not clear it
  }
}

// The 2031's port B on the IEEE-488 lines (drive 8's source bit 0x04).
TEST_F(DriveVia, Ieee2031Lines) {
  set_type(0, DRIVE_TYPE_2031);
  const uint8_t me = IEEE_SOURCE_DRIVE8;
  bus_via[0].store(VIA_DDRB, 0x5F);
  // Listening: NRFD and NDAC follow PB1 and PB2; EOI and DAV stay released.
  bus_via[0].store(VIA_PRB, 0x01 | 0x04);  // PB0 = 1 without ATN: unanswered
  EXPECT_EQ(ieee_bus.nrfd & me, me);
  EXPECT_EQ(ieee_bus.ndac & me, me);
  bus_via[0].store(VIA_PRB, 0x04);
  EXPECT_EQ(ieee_bus.nrfd & me, me);
  EXPECT_EQ(ieee_bus.ndac & me, 0);
  bus_via[0].store(VIA_PRB, 0x06);
  EXPECT_EQ(ieee_bus.nrfd & me, 0);
  EXPECT_EQ(ieee_bus.eoi & me, 0);
  // ATN asserted and PB0 = 0: both held whatever PB1 and PB2 say; CA1 sees it.
  bus_via[0].store(VIA_PCR, VIA_PCR_CA1_RISING);
  set_atn(IEEE_SOURCE_TPI);
  EXPECT_EQ(ieee_bus.nrfd & me, me);
  EXPECT_EQ(ieee_bus.ndac & me, me);
  EXPECT_EQ(bus_via[0].read(VIA_IFR) & VIA_IM_CA1, VIA_IM_CA1);
  EXPECT_EQ(bus_via[0].read(VIA_PRB) & 0x80, 0x80);
  bus_via[0].store(VIA_PRB, 0x07);  // answered
  EXPECT_EQ(ieee_bus.nrfd & me, 0);
  EXPECT_EQ(ieee_bus.ndac & me, 0);
  clr_atn(static_cast<uint8_t>(~IEEE_SOURCE_TPI));
  // Talking: the data byte, EOI on PB3 = 0, DAV on PB6 = 0.
  bus_via[0].store(VIA_DDRA, 0xFF);
  bus_via[0].store(VIA_PRA, 0x42);
  bus_via[0].store(VIA_PRB, 0x10 | 0x01);
  EXPECT_EQ(ieee_bus.data_source[IEEE_DATA_DRIVE8], 0x42);
  EXPECT_EQ(ieee_bus.eoi & me, me);
  EXPECT_EQ(ieee_bus.dav & me, me);
  bus_via[0].store(VIA_PRB, 0x10 | 0x08 | 0x40 | 0x01);
  EXPECT_EQ(ieee_bus.eoi & me, 0);
  EXPECT_EQ(ieee_bus.dav & me, 0);
  // A reset lets go of everything.
  bus_via[0].store(VIA_PRB, 0x10);
  bus_via[0].reset();
  EXPECT_EQ(ieee_bus.eoi | ieee_bus.dav | ieee_bus.nrfd | ieee_bus.ndac, 0);
  EXPECT_EQ(ieee_bus.data_source[IEEE_DATA_DRIVE8], 0);
}

// With CA2 a manual low output the 2031's device-number bits read 0.
// (ATN asserted and answered; the bus's own device holds NDAC, PB2 = 0.)
TEST_F(DriveVia, Ieee2031DeviceNumber) {
  const uint8_t expected[DRIVE_COUNT] = {0xF8, 0xF9};
  set_atn(IEEE_SOURCE_TPI);
  for (int d = 0; d < DRIVE_COUNT; d++) {
    SCOPED_TRACE(d);
    set_type(d, DRIVE_TYPE_2031);
    bus_via[d].store(VIA_DDRB, 0x00);
    EXPECT_EQ(bus_via[d].read(VIA_PRB), 0xFB);
    bus_via[d].store(VIA_PCR, VIA_PCR_CA2_LOW);
    EXPECT_EQ(bus_via[d].read(VIA_PRB), expected[d]);
  }
}

// A 2031 keeps off the serial bus: its serial outputs read released.
TEST_F(DriveVia, Ieee2031LeavesTheSerialBus) {
  iecbus_c64_write_both(C64_RELEASED);
  serial_ddr(0);
  bus_via[0].store(VIA_PRB, 0x08);
  EXPECT_EQ(iecbus_c64_read() & BUS_CLK, 0);
  set_type(0, DRIVE_TYPE_2031);
  EXPECT_EQ(iecbus_c64_read() & BUS_CLK, BUS_CLK);
  bus_via[0].store(VIA_DDRB, 0xFF);
  bus_via[0].store(VIA_PRB, 0x00);
  EXPECT_EQ(iecbus_state_ptr()->drive0_lines, 0xFF);
}

// A bus VIA module loaded into a 2031 re-drives the IEEE-488 lines and keeps
// port B on them; loaded into a 1541 it puts the outputs on the serial bus.
TEST_F(DriveVia, SnapshotLoadKeepsTheBusOfTheModel) {
  trel_test::TempDir dir;
  const std::string path = dir.file("via.tsf");
  iecbus_c64_write_both(C64_RELEASED);
  set_type(0, DRIVE_TYPE_2031);
  bus_via[0].store(VIA_DDRB, 0x1F);
  bus_via[0].store(VIA_PRB, 0x00);  // listening, NRFD and NDAC held
  snap_file *f = snap_file_create(path.c_str(), 1, 0, "C64");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(via1d0_snapshot_save(f), 0);
  ASSERT_EQ(snap_file_close(f), 0);
  auto load = [&] {
    uint8_t major = 0, minor = 0;
    snap_file *in = snap_file_open(path.c_str(), &major, &minor, "C64");
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(via1d0_snapshot_load(in), 0);
    snap_file_close(in);
  };
  bus_via[0].reset();
  EXPECT_EQ(ieee_bus.nrfd, 0);
  load();
  EXPECT_EQ(ieee_bus.nrfd, IEEE_SOURCE_DRIVE8);
  EXPECT_EQ(ieee_bus.ndac, IEEE_SOURCE_DRIVE8);
  bus_via[0].store(VIA_PRB, 0x06);
  EXPECT_EQ(ieee_bus.nrfd | ieee_bus.ndac, 0);
  EXPECT_EQ(iecbus_state_ptr()->drive0_lines, 0xFF);
  // The same module in a 1541: PB3 and PB1 (stored as 0) leave the lines
  // released, PB4 = 0 without ATN releases DATA too.
  set_type(0, DRIVE_TYPE_1541);
  load();
  EXPECT_EQ(iecbus_state_ptr()->drive0_lines, 0xC0);
  bus_via[0].store(VIA_PRB, 0x08);
  EXPECT_EQ(iecbus_c64_read() & BUS_CLK, 0);
}

// The disk-controller VIA's port B: LED, motor, zone.
TEST_F(DriveVia, DiskPortBOutputs) {
  drive_context &ctx = drive_contexts[0];
  drive_unit &unit = drive_units[0];
  EXPECT_NE(ctx.led, 0);  // on after reset
  ctx.byte_ready_bits = DRIVE_BYTE_READY_OUTPUT;
  disk_via[0].store(VIA_DDRB, 0x6F);
  struct row {
    uint8_t orb;
    int32_t led;
    int32_t bits;
    int zone;
  };
  const row rows[] = {
      {0x00, 0, DRIVE_BYTE_READY_OUTPUT, 0},
      {0x0C, 8, DRIVE_BYTE_READY_ACTIVE, 0},
      {0x6C, 8, DRIVE_BYTE_READY_ACTIVE, 3},
      {0x24, 0, DRIVE_BYTE_READY_ACTIVE, 1},
      {0x40, 0, DRIVE_BYTE_READY_OUTPUT, 2},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(static_cast<int>(r.orb));
    disk_via[0].store(VIA_PRB, r.orb);
    EXPECT_EQ(ctx.led, r.led);
    EXPECT_EQ(ctx.byte_ready_bits, r.bits);
    EXPECT_EQ(unit.rot_table, unit.rot_tables[r.zone]);
  }
  // The same value again stores the LED bit and nothing else.
  unit.rot_table = unit.rot_tables[0];
  ctx.led = 1;
  disk_via[0].store(VIA_PRB, 0x40);
  EXPECT_EQ(ctx.led, 0);
  EXPECT_EQ(unit.rot_table, unit.rot_tables[0]);
}

// With the motor on, each phase step moves the head by a half-track.
TEST_F(DriveVia, DiskStepperMovesTheHead) {
  drive_unit &unit = drive_units[0];
  drive_contexts[0].byte_ready_bits = 0;
  disk_via[0].store(VIA_DDRB, 0x07);
  disk_via[0].store(VIA_PRB, 0x04);  // motor on, phase 0
  drive_place_head(36, &unit);
  struct row {
    uint8_t phase;
    int32_t half_track;
  };
  const row rows[] = {{1, 37}, {2, 38}, {3, 39}, {0, 40}, {3, 39}, {2, 38}, {0, 38}, {1, 39}};
  for (const row &r : rows) {
    SCOPED_TRACE(static_cast<int>(r.phase));
    disk_via[0].store(VIA_PRB, static_cast<uint8_t>(0x04 | r.phase));
    EXPECT_EQ(unit.half_track, r.half_track);
  }
  disk_via[0].store(VIA_PRB, 0x01);  // motor off
  disk_via[0].store(VIA_PRB, 0x02);
  EXPECT_EQ(unit.half_track, 39);
}

TEST_F(DriveVia, DiskPcrSelectsByteReadyAndMode) {
  drive_unit &unit = drive_units[0];
  unit.mode_change_pending = 0;
  disk_via[0].store(VIA_PCR, 0x00);  // equal to the reset value: nothing
  EXPECT_EQ(disk_via[0].read(VIA_PCR), 0x00);
  EXPECT_EQ(unit.mode_change_pending, 0);
  disk_via[0].store(VIA_PCR, 0xEE);
  EXPECT_EQ(disk_via[0].read(VIA_PCR), 0xEE);
  unit.mode_change_pending = 0;
  disk_via[0].store(VIA_PCR, 0xCE);  // CB2 manual low: write mode
  EXPECT_EQ(disk_via[0].read(VIA_PCR), 0xCE);
  EXPECT_EQ(unit.mode_change_pending, 1);
  disk_via[0].store(VIA_PCR, 0x00);
  EXPECT_EQ(disk_via[0].read(VIA_PCR), 0x22);
}

// Port A: the GCR byte written, and 0 read for a while after an insertion.
TEST_F(DriveVia, DiskPortA) {
  drive_unit &unit = drive_units[0];
  drive_context &ctx = drive_contexts[0];
  ctx.byte_ready_bits = 0;
  disk_via[0].store(VIA_DDRA, 0xFF);
  disk_via[0].store(VIA_PRA, 0x5A);
  EXPECT_EQ(unit.write_byte, 0x5A);
  disk_via[0].store(VIA_DDRA, 0x00);
  unit.last_read_byte = 0x77;
  drivecpu_clock[0] = 1000;
  unit.attach_clk = 1000;
  drivecpu_clock[0] = 1000 + 1199999;
  EXPECT_EQ(disk_via[0].read(VIA_PRA), 0x00);
  unit.last_read_byte = 0x77;
  drivecpu_clock[0]++;
  EXPECT_EQ(disk_via[0].read(VIA_PRA), 0x77);  // the window is over
  EXPECT_EQ(unit.attach_clk, 0u);
  unit.reattach_clk = drivecpu_clock[0];
  drivecpu_clock[0] += 799999;
  EXPECT_EQ(disk_via[0].read(VIA_PRA), 0x00);
  // A 1571 clears byte ready with the read; a 1541 does not.
  unit.reattach_clk = 0;
  ctx.byte_ready = 1;
  disk_via[0].read(VIA_PRA);
  EXPECT_EQ(ctx.byte_ready, 1);
  set_type(0, DRIVE_TYPE_1571);
  ctx.byte_ready_bits = 0;
  ctx.byte_ready = 1;
  disk_via[0].read(VIA_PRA);
  EXPECT_EQ(ctx.byte_ready, 0);
}

}  // namespace
