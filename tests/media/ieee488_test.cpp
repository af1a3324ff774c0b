// The IEEE-488 bus: edges of the lines with several sources, the data
// sources, and the bus's own device answering the cartridge's TPI driven the
// way the interface's ROM drives it: a load from unit 8 with EOI on the last
// byte, a save to unit 8, the talker waiting for ready listeners, ATN in the
// middle of a talk, a talker nobody listens to, and an absent unit.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "c64/tpi.h"
#include "media/ieee488.h"
#include "media/serial_bus.h"
#include "tests/media/ieee488_test_support.h"

namespace {

using namespace ieee488_test;

constexpr uint8_t END_OF_FILE = 0x0D;  // what a channel reads after its last byte

// A drive of our own in unit 8: channel 0 reads `file`, then END_OF_FILE with
// EOI; what is written to a channel is kept.
struct fake_drive {
  std::vector<uint8_t> file;
  std::size_t position = 0;
  std::vector<uint8_t> written[BUS_CHANNELS];
  std::vector<std::string> calls;  // "open 1 NAME", "close 1"
};
fake_drive drive;

int fake_read(void *, uint8_t *byte, unsigned) {
  if (drive.position >= drive.file.size()) {
    *byte = END_OF_FILE;
    return BUS_STATUS_EOI;
  }
  *byte = drive.file[drive.position++];
  return 0;
}
int fake_write(void *, uint8_t byte, unsigned ch) {
  drive.written[ch].push_back(byte);
  return 0;
}
int fake_open(void *, const char *name, int length, unsigned ch) {
  drive.calls.push_back("open " + std::to_string(ch) + " " + (name ? std::string(name, length) : "-"));
  drive.position = 0;
  return 0;
}
int fake_close(void *, unsigned ch) {
  drive.calls.push_back("close " + std::to_string(ch));
  return 0;
}

constexpr bus_device_ops fake_ops = {
    .read = fake_read, .write = fake_write, .open = fake_open, .close = fake_close, .flush = nullptr};

class Ieee488 : public ::testing::Test {
 protected:
  void SetUp() override {
    bus_units_setup(nullptr);
    clear_units();
    drive = fake_drive{};
    ASSERT_EQ(bus_unit_attach(UNIT, nullptr, "Fake", fake_ops), 0);
    reset_bus();
    c64.start();
  }
  void TearDown() override {
    clear_units();
    reset_bus();
  }
  // The device holds nothing on the bus.
  static void expect_device_released() {
    for (uint8_t line : {ieee_bus.atn, ieee_bus.dav, ieee_bus.eoi, ieee_bus.nrfd, ieee_bus.ndac})
      EXPECT_EQ(line & IEEE_SOURCE_DEVICE, 0);
    EXPECT_EQ(ieee_bus.data_source[IEEE_DATA_DEVICE], 0);
  }
  interface_side c64;
};

TEST_F(Ieee488, EdgesAreEventsOnlyWhenTheLastSourceChanges) {
  tpi_store(TPI_PRB, 0xFF);  // the interface puts 0 on the data lines
  ASSERT_EQ(ieee_bus.data, 0);
  set_dav(IEEE_SOURCE_DRIVE9);  // no ATN yet: ignored
  EXPECT_STREQ(state(), "WaitATN");
  set_atn(IEEE_SOURCE_TPI);
  EXPECT_STREQ(state(), "In1");
  EXPECT_EQ(ieee_bus.ndac, IEEE_SOURCE_DEVICE) << "the device listens, holding NDAC";
  EXPECT_EQ(ieee_bus.dav, IEEE_SOURCE_DRIVE9) << "the device released only its own DAV";
  set_dav(IEEE_SOURCE_DRIVE8);
  EXPECT_STREQ(state(), "In1") << "DAV was already low: no event";
  clr_dav(static_cast<uint8_t>(~IEEE_SOURCE_DRIVE9));
  clr_dav(static_cast<uint8_t>(~IEEE_SOURCE_DRIVE8));
  EXPECT_EQ(ieee_bus.dav, 0);

  set_ndac(IEEE_SOURCE_DRIVE8);
  EXPECT_EQ(ieee_bus.ndac, IEEE_SOURCE_DEVICE | IEEE_SOURCE_DRIVE8);
  ieee_data_put_drive8(UNLISTEN);  // a byte under ATN
  set_dav(IEEE_SOURCE_DRIVE8);
  EXPECT_STREQ(state(), "In2");
  EXPECT_EQ(ieee_bus.nrfd, IEEE_SOURCE_DEVICE);
  EXPECT_EQ(ieee_bus.ndac, IEEE_SOURCE_DRIVE8) << "the device let go of NDAC, the drive holds it";
  set_dav(IEEE_SOURCE_DRIVE9);
  clr_dav(static_cast<uint8_t>(~IEEE_SOURCE_DRIVE8));
  EXPECT_STREQ(state(), "In2") << "another source still holds DAV: no event";
  clr_dav(static_cast<uint8_t>(~IEEE_SOURCE_DRIVE9));
  EXPECT_STREQ(state(), "In1");
  clr_atn(static_cast<uint8_t>(~IEEE_SOURCE_TPI));
  EXPECT_STREQ(state(), "WaitATN") << "UNLISTEN: nobody addressed";
  expect_device_released();
  clr_ndac(static_cast<uint8_t>(~IEEE_SOURCE_DRIVE8));
  EXPECT_EQ(ieee_bus.data, UNLISTEN);

  // EOI sends nothing; the data lines are the OR of the four sources.
  set_eoi(IEEE_SOURCE_DRIVE9);
  EXPECT_STREQ(state(), "WaitATN");
  ieee_data_put_device(0x01);
  ieee_data_put_tpi(0x02);
  ieee_data_put_drive8(0x40);
  ieee_data_put_drive9(0x80);
  EXPECT_EQ(ieee_bus.data, 0xC3);
  ieee_data_put_drive8(0);
  EXPECT_EQ(ieee_bus.data, 0x83);
  EXPECT_EQ(ieee_bus.data_source[IEEE_DATA_DRIVE9], 0x80);
}

TEST_F(Ieee488, LoadsAFileFromUnit8WithEoiOnTheLastByte) {
  for (std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{300}}) {
    SCOPED_TRACE("file of " + std::to_string(length) + " bytes");
    drive.file.clear();
    for (std::size_t i = 0; i < length; i++) drive.file.push_back(static_cast<uint8_t>(i * 37 + 1));
    drive.calls.clear();

    c64.open(0, "PROG");
    EXPECT_STREQ(state(), "WaitATN");
    c64.talk(0);
    EXPECT_STREQ(state(), "Out1a") << "the first byte is on the bus at once";
    EXPECT_EQ(ieee_bus.dav, IEEE_SOURCE_DEVICE);
    int eois = 0;
    const std::vector<uint8_t> got = c64.receive_to_end(&eois);
    // An empty file gives the end-of-file byte with EOI at once.
    EXPECT_EQ(got, length ? drive.file : std::vector<uint8_t>{END_OF_FILE});
    EXPECT_EQ(eois, 1);
    EXPECT_STREQ(state(), "WaitATN");
    expect_device_released();
    c64.close(0);
    EXPECT_EQ(drive.calls, (std::vector<std::string>{"open 0 PROG", "close 0"}));
  }
}

TEST_F(Ieee488, SavesBytesToAListeningUnit) {
  c64.open(1, "DATA,S,W");
  const std::vector<uint8_t> bytes = {0x00, 0xFF, 0x41, 0x0D, 0x80};
  c64.command({LISTEN + UNIT, DATA + 1});
  c64.attention_off();
  EXPECT_STREQ(state(), "In1") << "the device stays listener for the data";
  c64.send_all(bytes);
  c64.command({UNLISTEN});
  c64.attention_off();
  EXPECT_STREQ(state(), "WaitATN");
  expect_device_released();
  c64.close(1);
  EXPECT_EQ(drive.written[1], bytes);
  EXPECT_EQ(drive.calls, (std::vector<std::string>{"open 1 DATA,S,W", "close 1"}));
}

TEST_F(Ieee488, TalkerWaitsForReadyListenersAndYieldsToAttention) {
  drive.file = {0x11, 0x22, 0x33};
  c64.open(0, "F");
  c64.command({TALK + UNIT, DATA});
  c64.turn_around();
  set_nrfd(IEEE_SOURCE_DRIVE9);  // another listener is not ready yet
  c64.attention_off();
  EXPECT_STREQ(state(), "Out1");
  EXPECT_EQ(ieee_bus.dav, 0);
  clr_nrfd(static_cast<uint8_t>(~IEEE_SOURCE_DRIVE9));
  EXPECT_STREQ(state(), "Out1a");
  EXPECT_EQ(ieee_bus.data, static_cast<uint8_t>(~0x11));
  EXPECT_EQ(ieee_bus.eoi, 0);

  uint8_t b = 0;
  bool eoi = false;
  ASSERT_EQ(c64.receive(&b, &eoi), 0);
  EXPECT_EQ(b, 0x11);
  EXPECT_FALSE(eoi);
  // The interface is ready for the next byte, then asserts ATN instead of taking it.
  c64.ready();
  ASSERT_STREQ(state(), "Out1a");
  EXPECT_EQ(ieee_bus.data, static_cast<uint8_t>(~0x22));
  c64.attention_on();
  EXPECT_STREQ(state(), "In1");
  EXPECT_EQ(ieee_bus.dav | ieee_bus.eoi | ieee_bus.data_source[IEEE_DATA_DEVICE], 0);
  EXPECT_EQ(ieee_bus.ndac, IEEE_SOURCE_DEVICE) << "listening for the command";
  c64.send(UNTALK, false);
  c64.attention_off();
  EXPECT_STREQ(state(), "WaitATN");
  expect_device_released();

  // Back in the middle of the file: the byte offered when ATN came is read again.
  c64.talk(0);
  int eois = 0;
  EXPECT_EQ(c64.receive_to_end(&eois), (std::vector<uint8_t>{0x22, 0x33}));
  EXPECT_EQ(eois, 1);
}

TEST_F(Ieee488, TalkerDropsOutWhenNobodyTakesTheByte) {
  drive.file = {0x11, 0x22};
  c64.open(0, "F");
  c64.talk(0);
  ASSERT_STREQ(state(), "Out1a");
  // NDAC released without NRFD going low first: no listener took the byte.
  clr_ndac(static_cast<uint8_t>(~TPI_SOURCE));
  EXPECT_STREQ(state(), "WaitATN");
  expect_device_released();
}

TEST_F(Ieee488, AbsentUnitGivesNoHandshakeAfterItsCommand) {
  c64.command({LISTEN + 9, DATA + 1});
  c64.attention_off();
  EXPECT_STREQ(state(), "WaitATN");
  expect_device_released();
  EXPECT_EQ(c64.send('A', true), -1) << "device not present";
  c64.command({UNLISTEN});
  c64.attention_off();
  EXPECT_TRUE(drive.written[1].empty());
}

}  // namespace
