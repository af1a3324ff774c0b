// The TPI of the IEEE-488 interface: port A's handshake and ATN lines in talk
// and listen mode, port B's data lines, the interrupt latches with and
// without priority, CA and CB, the drives caught up before port reads, and
// the snapshot module.
#include <gtest/gtest.h>

#include <string>

#include "c64/c64io.h"
#include "c64/c64rom.h"
#include "c64/iecbus.h"
#include "c64/tpi.h"
#include "core/snapshot.h"
#include "expansion_test_support.h"
#include "media/ieee488.h"
#include "media/serial_bus.h"
#include "support/tempdir.h"

using trel_test::TempDir;

namespace {

int catch_ups = 0;
// With one enabled drive, each catch-up of the drives adds exactly one to catch_ups.
int drive_enabled(int drive) { return drive == 0; }
void drive_execute(int, uint32_t) { catch_ups++; }

class Tpi : public ::testing::Test {
 protected:
  void SetUp() override {
    expansion_test_reset();
    bus_units_setup(nullptr);  // the bus's own device answers from the unit table
    ieee_bus = ieee_lines{};
    ieee_device = ieee_device_state{};
    for (int r = 0; r < 8; r++) tpi.regs[r] = 0;
    tpi_reset();
  }
  void TearDown() override {
    // Drops the hooks a test may have installed, so that later tests do not call them.
    iecbus_drives = iecbus_drive_calls{};
    tpi_reset();
    ieee_bus = ieee_lines{};
    ieee_device = ieee_device_state{};
    c64mem_ieee488_enabled = 0;
  }
  // A bus line holds one bit per source that pulls it, so the mask picks out the TPI's own share;
  // a line is released only when the whole byte is 0.
  static bool tpi_asserts(uint8_t line) { return (line & TPI_SOURCE) != 0; }
};

TEST_F(Tpi, Pa3DrivesAtnWhilePa0IsLow) {
  tpi_store(TPI_DDRA, 0xFF);
  // 0xF6 has PA0 and PA3 both low, which asserts ATN; 0xF7 raises PA0 alone and must release it.
  tpi_store(TPI_PRA, 0xF6);
  EXPECT_TRUE(tpi_asserts(ieee_bus.atn));
  tpi_store(TPI_PRA, 0xF7);
  EXPECT_FALSE(tpi_asserts(ieee_bus.atn));
  EXPECT_EQ(ieee_bus.atn, 0);
  // PA3 high: no ATN whatever PA0 says.
  tpi_store(TPI_PRA, 0xFE);
  EXPECT_FALSE(tpi_asserts(ieee_bus.atn));
}

TEST_F(Tpi, TalkAndListenHandshakeAndData) {
  tpi_store(TPI_DDRB, 0xFF);
  tpi_store(TPI_PRB, 0x00);
  tpi_store(TPI_DDRA, 0xFF);
  // PA1 chooses the direction: it is 1 in 0xCF (talk) and 0 in 0x3D below (listen). Talking, PA4
  // and PA5 drive DAV and EOI; listening, PA6 and PA7 drive NRFD and NDAC, and the other pair is
  // let go.
  tpi_store(TPI_PRA, 0xCF);  // talk; PA4 and PA5 low
  EXPECT_EQ(ieee_bus.data, 0xFF) << "talk puts the complement of port B";
  EXPECT_TRUE(tpi_asserts(ieee_bus.dav));
  EXPECT_TRUE(tpi_asserts(ieee_bus.eoi));
  EXPECT_FALSE(tpi_asserts(ieee_bus.nrfd));
  tpi_store(TPI_PRB, 0x0F);
  EXPECT_EQ(ieee_bus.data, 0xF0);

  tpi_store(TPI_PRA, 0x3D);  // listen; PA6 and PA7 low
  EXPECT_EQ(ieee_bus.data, 0x00) << "listen puts nothing";
  EXPECT_TRUE(tpi_asserts(ieee_bus.nrfd));
  EXPECT_TRUE(tpi_asserts(ieee_bus.ndac));
  EXPECT_FALSE(tpi_asserts(ieee_bus.dav));
  EXPECT_FALSE(tpi_asserts(ieee_bus.eoi));
  tpi_store(TPI_PRA, 0xFD);
  EXPECT_EQ(ieee_bus.nrfd | ieee_bus.ndac, 0);
}

TEST_F(Tpi, PortReadsSeeTheBusAndCatchTheDrivesUp) {
  iecbus_drives.enabled = drive_enabled;
  iecbus_drives.execute = drive_execute;
  catch_ups = 0;
  tpi_store(TPI_DDRA, 0x0F);
  tpi_store(TPI_PRA, 0x0D);  // listen, PA0 high: ATN is read
  // The low four bits are outputs and return 0xD from PRA; the upper four are inputs on released
  // lines and read 1, giving 0xFD.
  EXPECT_EQ(tpi_read(TPI_PRA), 0xFD);
  set_dav(IEEE_SOURCE_DRIVE8);
  set_atn(IEEE_SOURCE_DRIVE8);
  EXPECT_EQ(tpi_read(TPI_PRA), 0xED) << "DAV on bit 4; bit 3 an output: PRA";
  // Turning bit 3 into an input exposes the ATN that the drive already holds: 0xED loses bit 3 and
  // becomes 0xE5.
  tpi_store(TPI_DDRA, 0x07);
  EXPECT_EQ(tpi_read(TPI_PRA), 0xE5) << "ATN on bit 3 as an input";
  // The clear calls take the complement of the source bit, in contrast to the set calls above.
  clr_dav(static_cast<uint8_t>(~IEEE_SOURCE_DRIVE8));
  clr_atn(static_cast<uint8_t>(~IEEE_SOURCE_DRIVE8));
  EXPECT_EQ(tpi_read(TPI_PRA), 0xFD);
  // One catch-up for each of the four PRA reads so far; the three PRB reads below bring it to 7.
  EXPECT_EQ(catch_ups, 4);

  tpi_store(TPI_DDRB, 0x00);
  ieee_data_put_drive8(0x5A);
  EXPECT_EQ(tpi_read(TPI_PRB), 0x5A) << "listening: the bus byte";
  tpi_store(TPI_DDRB, 0x0F);
  tpi_store(TPI_PRB, 0x03);
  ieee_data_put_drive9(0x50);  // another source's byte, ORed in
  ieee_data_put_drive8(0x0A);
  // The bus carries 0x50 | 0x0A = 0x5A. Only the upper four bits are inputs, so 5 comes from the
  // bus and 3 from PRB.
  EXPECT_EQ(tpi_read(TPI_PRB), 0x53);
  tpi_store(TPI_DDRA, 0x0F);
  tpi_store(TPI_PRA, 0x0F);  // talk
  // While talking, the input bits read 1 instead of the bus byte, so the upper half changes from 5
  // to F.
  EXPECT_EQ(tpi_read(TPI_PRB), 0xF3);
  EXPECT_EQ(catch_ups, 7);
}

TEST_F(Tpi, InterruptLatchesWithoutAndWithPriority) {
  // Bit 0 of CR selects interrupt mode and bit 1, set further down, adds priority. In this mode
  // DDRC enables the inputs: 0x07 lets 0 to 2 through.
  tpi_store(TPI_CR, 0x01);
  tpi_store(TPI_DDRC, 0x07);
  for (int input : {0, 1}) {
    tpi_set_int(input, 0);
    tpi_set_int(input, 1);
  }
  // The low five bits are the latches, here inputs 0 and 1. Bit 5 is set while an interrupt is
  // outstanding and is gone in the 0xC0 read after AIR has been emptied.
  EXPECT_EQ(tpi_read(TPI_PRC), 0xE3);
  EXPECT_EQ(tpi_read(TPI_AIR), 0x01);
  EXPECT_EQ(tpi_read(TPI_AIR), 0x02) << "the rest of the stack became active";
  EXPECT_EQ(tpi_read(TPI_AIR), 0x00);
  EXPECT_EQ(tpi_read(TPI_PRC), 0xC0);

  tpi_store(TPI_CR, 0x03);
  for (int input : {0, 2}) {
    tpi_set_int(input, 0);
    tpi_set_int(input, 1);
  }
  EXPECT_EQ(tpi_read(TPI_AIR), 0x04) << "the highest first";
  // Input 0 is still latched, but it is held back while the higher input 2 is in service. The
  // store to AIR ends that service, and the next read delivers 0x01.
  EXPECT_EQ(tpi_read(TPI_AIR), 0x00);
  tpi_store(TPI_AIR, 0x00);
  EXPECT_EQ(tpi_read(TPI_AIR), 0x01);
  // A store to PRC clears the latches that are 0 in the value.
  tpi_set_int(1, 0);
  tpi_set_int(1, 1);
  EXPECT_EQ(tpi_read(TPI_PRC) & 0x1F, 0x02);
  // 0xFD has only bit 1 clear, so just the latch of input 1 is dropped.
  tpi_store(TPI_PRC, 0xFD);
  EXPECT_EQ(tpi_read(TPI_PRC) & 0x1F, 0x00);
  // Outside interrupt mode port C is a plain port.
  tpi_store(TPI_CR, 0x00);
  tpi_store(TPI_DDRC, 0x0F);
  tpi_store(TPI_PRC, 0x05);
  // The four output bits return 0x5 and the four input bits read 1.
  EXPECT_EQ(tpi_read(TPI_PRC), 0xF5);
}

TEST_F(Tpi, CaAndCbOutputs) {
  // CR bits 4 and 5 control CA, bits 6 and 7 CB. With the upper bit of a pair set, the lower one
  // gives the level directly; with it clear, CA answers PRA reads and CB answers PRB stores.
  tpi_store(TPI_CR, 0x20);
  EXPECT_EQ(tpi.ca, 0);
  tpi_store(TPI_CR, 0x30);
  EXPECT_NE(tpi.ca, 0);
  tpi_store(TPI_CR, 0x00);
  tpi_read(TPI_PRA);
  EXPECT_EQ(tpi.ca, 0);
  tpi_store(TPI_CR, 0x10);
  EXPECT_EQ(tpi.ca, 1) << "a pulse";
  // In pulse mode the line is back at 1 when the access returns, unlike mode 0x00, where the read
  // leaves it at 0.
  tpi_read(TPI_PRA);
  EXPECT_EQ(tpi.ca, 1);
  tpi_store(TPI_CR, 0x80);
  EXPECT_EQ(tpi.cb, 0);
  tpi_store(TPI_CR, 0xC0);
  EXPECT_NE(tpi.cb, 0);
  tpi_store(TPI_CR, 0x00);
  tpi_store(TPI_PRB, 0x12);
  EXPECT_EQ(tpi.cb, 0);
  tpi_store(TPI_CR, 0x40);
  tpi_store(TPI_PRB, 0x13);
  EXPECT_EQ(tpi.cb, 1);
}

TEST_F(Tpi, RegistersThroughTheIo2Page) {
  c64mem_ieee488_enabled = 1;
  // The eight registers repeat through the page, so the low three address bits select one: 0xDF0B
  // and 0xDFF3 are register 3, 0xDF08 and 0xDF00 register 0.
  c64io2_store(0xDF0B, 0xFF);  // DDRA, mirrored
  c64io2_store(0xDF08, 0xF6);
  EXPECT_TRUE(tpi_asserts(ieee_bus.atn));
  EXPECT_EQ(c64io2_read(0xDFF3), 0xFF);
  EXPECT_EQ(c64io2_read(0xDF00), 0xF6);
}

TEST_F(Tpi, SnapshotRestoresRegistersAndLines) {
  TempDir dir;
  const std::string path = dir.file("tpi.tsf");
  tpi_store(TPI_DDRA, 0xFF);
  tpi_store(TPI_PRA, 0xE6);  // talk, DAV, ATN
  tpi_store(TPI_DDRB, 0xFF);
  tpi_store(TPI_PRB, 0x81);
  tpi_store(TPI_CR, 0x30);
  snap_file *f = snap_file_create(path.c_str(), 1, 0, "C64");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(tpi_snapshot_save(f), 0);
  // Puts another module behind the TPI's, so the TPI data does not end the file.
  snap_module *m = snap_module_begin(f, "OTHER", 1, 0);
  snap_module_end(m);
  snap_file_close(f);

  tpi_reset();
  tpi_store(TPI_CR, 0x00);
  // Shows the line is really released first, so that ATN found asserted after the load must come
  // from the snapshot.
  ASSERT_EQ(ieee_bus.atn, 0);
  uint8_t major = 0, minor = 0;
  f = snap_file_open(path.c_str(), &major, &minor, "C64");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(tpi_snapshot_load(f), 0);
  snap_file_close(f);
  EXPECT_EQ(tpi.regs[TPI_PRA], 0xE6);
  EXPECT_EQ(tpi.regs[TPI_CR], 0x30);
  EXPECT_NE(tpi.ca, 0);
  EXPECT_TRUE(tpi_asserts(ieee_bus.atn));
  EXPECT_TRUE(tpi_asserts(ieee_bus.dav));
  // The data lines are rebuilt from the restored registers: the complement of 0x81 is 0x7E.
  EXPECT_EQ(ieee_bus.data, 0x7E);

  // Another major version is refused and changes nothing.
  f = snap_file_create(path.c_str(), 1, 0, "C64");
  m = snap_module_begin(f, "TPI", 2, 0);
  // All-zero data would be noticed if it were loaded, since PRA still holds 0xE6.
  uint8_t zeros[10] = {};
  snap_module_put_bytes(m, zeros, sizeof zeros);
  snap_module_end(m);
  snap_file_close(f);
  f = snap_file_open(path.c_str(), &major, &minor, "C64");
  EXPECT_EQ(tpi_snapshot_load(f), -1);
  snap_file_close(f);
  EXPECT_EQ(tpi.regs[TPI_PRA], 0xE6);
}

}  // namespace
