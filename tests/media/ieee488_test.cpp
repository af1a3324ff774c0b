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

namespace {

constexpr int UNIT = 8;
constexpr uint8_t LISTEN = 0x20, TALK = 0x40, UNLISTEN = 0x3F, UNTALK = 0x5F;
constexpr uint8_t DATA = 0x60, CLOSE = 0xE0, OPEN = 0xF0;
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

// Port A of the interface's TPI: PA0 low lets PA3 drive ATN, PA1 high talks;
// the handshake pins are low while asserted.
constexpr uint8_t PA_ATN_CONTROL = 0x01;
constexpr uint8_t PA_TALK = 0x02;
constexpr uint8_t PA_ATN = 0x08;
constexpr uint8_t PA_DAV = 0x10;
constexpr uint8_t PA_EOI = 0x20;
constexpr uint8_t PA_NDAC = 0x40;
constexpr uint8_t PA_NRFD = 0x80;
constexpr uint8_t TALK_OUTPUTS = 0x3F;    // NDAC and NRFD are read
constexpr uint8_t LISTEN_OUTPUTS = 0xCF;  // DAV and EOI are read
constexpr int MAX_BYTES = 4096;

// The C64's side as the interface ROM runs it, through the TPI's registers only.
class interface_side {
 public:
  void start() {
    talking_ = true;
    atn_ = false;
    low_ = 0;
    apply();
  }
  void attention_on() {
    talking_ = true;
    atn_ = true;
    low_ = 0;
    apply();
  }
  void attention_off() {
    atn_ = false;
    apply();
  }
  // One byte as talker; -1 when no listener is there or none accepts it.
  int send(uint8_t byte, bool eoi) {
    const uint8_t pa = tpi_read(TPI_PRA);
    if ((pa & PA_NRFD) && (pa & PA_NDAC)) return -1;  // "device not present"
    if (!(pa & PA_NRFD)) return -1;                   // nobody ready
    tpi_store(TPI_PRB, static_cast<uint8_t>(~byte));
    if (eoi) set_low(PA_EOI);
    set_low(low_ | PA_DAV);
    const bool accepted = (tpi_read(TPI_PRA) & PA_NDAC) != 0;
    set_low(0);
    return accepted ? 0 : -1;
  }
  void send_all(const std::vector<uint8_t> &bytes) {
    for (std::size_t i = 0; i < bytes.size(); i++)
      ASSERT_EQ(send(bytes[i], i + 1 == bytes.size()), 0) << "byte " << i;
  }
  void command(std::initializer_list<uint8_t> bytes) {
    attention_on();
    for (uint8_t b : bytes) ASSERT_EQ(send(b, false), 0) << "attention byte " << int(b);
  }
  // Turn round to listener under ATN, holding NDAC, ready for data.
  void turn_around() {
    talking_ = false;
    low_ = PA_NDAC;
    apply();
  }
  // As listener: hold NDAC, release NRFD.
  void ready() { set_low(PA_NDAC); }
  // One byte as listener; -1 when no byte is on offer.
  int receive(uint8_t *byte, bool *eoi) {
    ready();
    uint8_t pa = tpi_read(TPI_PRA);
    if (pa & PA_DAV) return -1;
    set_low(PA_NDAC | PA_NRFD);  // not ready while the byte is taken
    *byte = static_cast<uint8_t>(~tpi_read(TPI_PRB));
    *eoi = (tpi_read(TPI_PRA) & PA_EOI) == 0;
    set_low(PA_NRFD);  // accepted
    pa = tpi_read(TPI_PRA);
    set_low(PA_NDAC | PA_NRFD);
    return (pa & PA_DAV) ? 0 : -1;
  }
  void stop_listening() {
    talking_ = true;
    low_ = 0;
    apply();
  }

  void open(uint8_t channel, const std::string &name) {
    command({static_cast<uint8_t>(LISTEN + UNIT), static_cast<uint8_t>(OPEN + channel)});
    attention_off();
    send_all(std::vector<uint8_t>(name.begin(), name.end()));
    command({UNLISTEN});
    attention_off();
  }
  void close(uint8_t channel) {
    command({static_cast<uint8_t>(LISTEN + UNIT), static_cast<uint8_t>(CLOSE + channel), UNLISTEN});
    attention_off();
  }
  // TALK and the channel, then ATN high with this side listening.
  void talk(uint8_t channel) {
    command({static_cast<uint8_t>(TALK + UNIT), static_cast<uint8_t>(DATA + channel)});
    turn_around();
    attention_off();
  }
  // The bytes up to the one with EOI; eoi_count counts the bytes that had it.
  std::vector<uint8_t> receive_to_end(int *eoi_count) {
    std::vector<uint8_t> bytes;
    *eoi_count = 0;
    for (int i = 0; i < MAX_BYTES; i++) {
      uint8_t b = 0;
      bool eoi = false;
      if (receive(&b, &eoi) < 0) break;
      bytes.push_back(b);
      if (eoi) {
        ++*eoi_count;
        break;
      }
    }
    stop_listening();
    command({UNTALK});
    attention_off();
    return bytes;
  }

 private:
  void set_low(uint8_t low) {
    low_ = low;
    apply();
  }
  void apply() {
    uint8_t pa = static_cast<uint8_t>(0xFF & ~PA_ATN_CONTROL & ~low_);
    if (!talking_) pa &= static_cast<uint8_t>(~PA_TALK);
    if (atn_) pa &= static_cast<uint8_t>(~PA_ATN);
    tpi_store(TPI_DDRA, talking_ ? TALK_OUTPUTS : LISTEN_OUTPUTS);
    tpi_store(TPI_DDRB, talking_ ? 0xFF : 0x00);  // port B reads the lines while listening
    tpi_store(TPI_PRA, pa);
  }
  bool talking_ = true;
  bool atn_ = false;
  uint8_t low_ = 0;
};

class Ieee488 : public ::testing::Test {
 protected:
  void SetUp() override {
    bus_units_setup(nullptr);
    for (int unit = 0; unit < BUS_UNITS; unit++) bus_unit_get(unit)->in_use = 0;
    drive = fake_drive{};
    ASSERT_EQ(bus_unit_attach(UNIT, nullptr, "Fake", fake_ops), 0);
    ieee_bus = ieee_lines{};
    ieee_device = ieee_device_state{};
    for (uint8_t &r : tpi.regs) r = 0;
    tpi_reset();
    c64.start();
  }
  void TearDown() override {
    tpi_reset();
    for (int unit = 0; unit < BUS_UNITS; unit++) bus_unit_get(unit)->in_use = 0;
    ieee_bus = ieee_lines{};
    ieee_device = ieee_device_state{};
  }
  static const char *state() {
    return ieee_state_table[static_cast<std::size_t>(ieee_device.state)].name;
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
