// The serial bus unit table and the Kernal serial trap routines against a
// device of our own: the end-of-data rule, names, channel 15, the CLOSE
// quirks, absent units, reset, detaching, and the IEEE-488 entry points.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "c64/c64mem.h"
#include "c64/maincpu.h"
#include "core/cpu_registers.h"
#include "media/serial_bus.h"
#include "support/log_capture.h"
#include "tests/media/machine_links.h"

namespace {

// Zero-page cells the Kernal's serial routines use: the status ST, the byte to send and the byte
// received.
constexpr uint16_t STATUS = 0x90, BYTE_OUT = 0x95, BYTE_IN = 0xA4;
// What the device hands out once its data has run out. Its bit 7 is set, which the flag test
// relies on.
constexpr uint8_t NO_MORE_DATA = 199;

// A device with one file per channel: n bytes 1, 2, 3, ... and then 199 with EOI.
struct fake_device {
  int length = 0;
  int position[16] = {};
  int open_result = 0;
  std::vector<std::string> calls;  // "open 15 I", "close 15", "write 1 41", "flush 15"
};
// The callbacks ignore their context pointer and work on this one device; SetUp replaces it with a
// fresh one for each test.
fake_device dev;

int fake_read(void *, uint8_t *byte, unsigned ch) {
  // EOI comes with the read after the last byte, not with the last byte itself. The serial code
  // has to read one byte ahead to put EOI where the C64 expects it.
  if (dev.position[ch] >= dev.length) {
    *byte = NO_MORE_DATA;
    return BUS_STATUS_EOI;
  }
  *byte = static_cast<uint8_t>(++dev.position[ch]);
  return 0;
}
int fake_write(void *, uint8_t byte, unsigned ch) {
  dev.calls.push_back("write " + std::to_string(ch) + " " + std::to_string(byte));
  return 0;
}
int fake_open(void *, const char *name, int length, unsigned ch) {
  // A null name is recorded as "-" and an empty one as "/0", since the tests tell the two apart.
  dev.calls.push_back("open " + std::to_string(ch) + " " +
                      (name ? std::string(name) + "/" + std::to_string(length) : std::string("-")));
  // Opening rewinds the channel, so a reopened file starts with byte 1 again.
  dev.position[ch] = 0;
  return dev.open_result;
}
int fake_close(void *, unsigned ch) {
  dev.calls.push_back("close " + std::to_string(ch));
  return 0;
}
void fake_flush(void *, unsigned ch) { dev.calls.push_back("flush " + std::to_string(ch)); }

constexpr bus_device_ops fake_ops = {
    .read = fake_read, .write = fake_write, .open = fake_open, .close = fake_close, .flush = fake_flush};

// Counts the calls of the end-of-data hook, which takes a plain function and so needs a global.
int eoi_hook_calls = 0;
void count_eoi() { eoi_hook_calls++; }

class SerialBusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    link_media_to_the_machine();
    c64mem_video = c64mem_video_defaults;
    c64mem_build_tables();
    bus_units_setup(nullptr);
    // The unit table is global. Marking all units free leaves unit 8, attached below, as the only
    // one present.
    for (int unit = 0; unit < BUS_UNITS; unit++) bus_unit_get(unit)->in_use = 0;
    dev = fake_device{};
    ASSERT_EQ(bus_unit_attach(8, nullptr, "Fake", fake_ops), 0);
    eoi_hook_calls = 0;
    bus_hook_eoi(count_eoi);
  }
  void TearDown() override {
    // The hook and the units are dropped so that no later test finds this device on the bus.
    bus_hook_eoi(nullptr);
    for (int unit = 0; unit < BUS_UNITS; unit++) bus_unit_get(unit)->in_use = 0;
  }

  // The Kernal puts the byte in $95 and calls its LISTEN/SECOND or CIOUT.
  void attention(uint8_t byte) {
    // The trap takes its byte from memory and not from a register, so it has to be stored first.
    c64mem_cpu_write(BYTE_OUT, byte);
    trap_serial_listen();
  }
  void send(uint8_t byte) {
    c64mem_cpu_write(BYTE_OUT, byte);
    trap_serial_send_byte();
  }
  void send_text(const std::string &text) {
    for (char c : text) send(static_cast<uint8_t>(c));
  }
  uint8_t status() const { return c64mem_cpu_read(STATUS); }
  void clear_status() { c64mem_cpu_write(STATUS, 0); }
  // OPEN on a unit: LISTEN, SECOND $F0+channel, the name, UNLISTEN.
  void open(int unit, int channel, const std::string &name) {
    // LISTEN is $20 plus the unit, the OPEN secondary address $F0 plus the channel, and $3F is
    // UNLISTEN. The name travels between them as ordinary bytes.
    attention(static_cast<uint8_t>(0x20 + unit));
    attention(static_cast<uint8_t>(0xF0 + channel));
    send_text(name);
    attention(0x3F);
  }
  void talk(int unit, int channel) {
    // TALK is $40 plus the unit, and $60 plus the channel picks what is to be read.
    attention(static_cast<uint8_t>(0x40 + unit));
    attention(static_cast<uint8_t>(0x60 + channel));
  }
  // ACPTR: the byte, with the status ORed in since the last clear.
  uint8_t receive() {
    // The trap ORs into the status, so without clearing it first an EOI from an earlier byte would
    // still be seen.
    clear_status();
    trap_serial_receive_byte();
    EXPECT_EQ(c64mem_cpu_read(BYTE_IN), maincpu_registers.a);
    return maincpu_registers.a;
  }
};

TEST_F(SerialBusTest, EndOfDataComesWithTheLastByteExactly) {
  // Besides the smallest files, the sizes lie on both sides of 256, where a count kept in 8 bits
  // would go wrong.
  for (int n : {0, 1, 2, 254, 255, 256}) {
    SCOPED_TRACE("file of " + std::to_string(n) + " bytes");
    dev.length = n;
    open(8, 0, "X");
    talk(8, 0);
    eoi_hook_calls = 0;
    const int expected = n == 0 ? 1 : n;  // an empty file gives 199 with EOI at once
    for (int i = 1; i <= expected; i++) {
      const uint8_t byte = receive();
      EXPECT_EQ(byte, n == 0 ? NO_MORE_DATA : static_cast<uint8_t>(i));
      EXPECT_EQ(status(), i == expected ? BUS_STATUS_EOI : 0) << "byte " << i;
      // The hook must fire once, together with the last byte, and not at the look-ahead read that
      // found the end.
      EXPECT_EQ(eoi_hook_calls, i == expected ? 1 : 0) << "byte " << i;
    }
    // Reading on gives 199 with EOI again.
    EXPECT_EQ(receive(), NO_MORE_DATA);
    EXPECT_EQ(status(), BUS_STATUS_EOI);
    // UNTALK, then LISTEN, CLOSE 0 and UNLISTEN, so that the next size starts with a closed
    // channel.
    attention(0x5F);
    attention(0x28);
    attention(0xE0);
    attention(0x3F);
  }
}

TEST_F(SerialBusTest, ReceivedByteSetsTheFlagsLikeALoad) {
  struct {
    int length;
    uint8_t a;
    bool n_flag, z_flag;
  } const cases[] = {{1, 0x01, false, false}, {0, NO_MORE_DATA, true, false}};
  // 199 is $C7, so the empty file sets N, while a 1 leaves N and Z clear.
  for (const auto &c : cases) {
    dev.length = c.length;
    open(8, 2, "F");
    talk(8, 2);
    maincpu_registers.p = CPU_FLAG_C | CPU_FLAG_I | CPU_FLAG_D;
    EXPECT_EQ(receive(), c.a);
    const uint8_t p = cpu_status_fold(maincpu_registers);
    EXPECT_EQ((p & CPU_FLAG_N) != 0, c.n_flag);
    EXPECT_EQ((p & CPU_FLAG_Z) != 0, c.z_flag);
    EXPECT_EQ(p & (CPU_FLAG_C | CPU_FLAG_I), 0) << "carry and interrupt-disable are cleared";
    EXPECT_EQ(p & CPU_FLAG_D, CPU_FLAG_D);
  }
  // The ready check always answers with 1 in A, and its flags follow that value.
  trap_serial_ready();
  EXPECT_EQ(maincpu_registers.a, 1);
  EXPECT_EQ(cpu_status_fold(maincpu_registers) & (CPU_FLAG_Z | CPU_FLAG_N), 0);
}

// A longer name is shortened, not refused: the device still gets its open, with the length already
// cut.
TEST_F(SerialBusTest, NamesAreCutAt255Bytes) {
  open(8, 2, std::string(300, 'N'));
  ASSERT_FALSE(dev.calls.empty());
  EXPECT_EQ(dev.calls.front(), "open 2 " + std::string(255, 'N') + "/255");
}

TEST_F(SerialBusTest, CommandChannelRunsAtUnlisten) {
  open(8, 15, "I");
  // The name is only collected while it arrives; the device's open runs at UNLISTEN and is
  // followed by a flush.
  EXPECT_EQ(dev.calls, (std::vector<std::string>{"open 15 I/1", "flush 15"}));
  dev.calls.clear();
  // PRINT#15,"UI": LISTEN, DATA 15, the bytes, UNLISTEN.
  attention(0x28);
  attention(0x6F);
  send_text("UI");
  attention(0x3F);
  // The secondary address flushes too, before the first byte. 85 and 73 are the codes of "U" and
  // "I".
  EXPECT_EQ(dev.calls,
            (std::vector<std::string>{"flush 15", "write 15 85", "write 15 73", "flush 15"}));
  dev.calls.clear();
  // CLOSE 15: the device's close runs at the CLOSE byte and again at UNLISTEN.
  attention(0x28);
  attention(0xEF);
  attention(0x3F);
  EXPECT_EQ(dev.calls, (std::vector<std::string>{"close 15", "close 15"}));
}

TEST_F(SerialBusTest, OpenOnAnOpenChannelClosesItFirst) {
  open(8, 3, "A");
  dev.calls.clear();
  open(8, 3, "B");
  // The open with the new name runs only after the old file on that channel has been closed.
  EXPECT_EQ(dev.calls, (std::vector<std::string>{"close 3", "open 3 B/1", "flush 3"}));
}

TEST_F(SerialBusTest, UnlistenAfterAnOpenThatRanIsABogusClose) {
  open(8, 3, "A");
  dev.calls.clear();
  // Set only now, so the first open succeeded and channel 3 counts as open.
  dev.open_result = BUS_STATUS_NOT_PRESENT;  // a drive refuses an empty name
  trel_test::LogCapture log;
  clear_status();
  attention(0x28);
  // No secondary address was sent, so UNLISTEN goes back to channel 3 and repeats the open with an
  // empty name. The device refuses it, and the channel is closed once more.
  attention(0x3F);
  EXPECT_EQ(dev.calls, (std::vector<std::string>{"close 3", "open 3 /0", "close 3", "flush 3"}));
  EXPECT_NE(log.text().find("Serial: Warning: Bogus close?"), std::string::npos);
  EXPECT_NE(log.text().find("Serial: Error: Cannot open file. Status $80."), std::string::npos);
  EXPECT_EQ(bus_unit_get(8)->channel_state[3], BUS_CHANNEL_CLOSED);
  EXPECT_EQ(status() & BUS_STATUS_NOT_PRESENT, BUS_STATUS_NOT_PRESENT);
}

TEST_F(SerialBusTest, DataSecondaryAddressOpensANamelessChannelAndSendsTheName) {
  // SAVE-like: LISTEN, OPEN 1 (name collected), then DATA 1 before any UNLISTEN.
  attention(0x28);
  attention(0xF1);
  send_text("P");
  attention(0x61);
  // The channel is opened with a null name, and the collected "P" follows as data, 80 being its
  // code.
  EXPECT_EQ(dev.calls, (std::vector<std::string>{"open 1 -", "write 1 80", "flush 1"}));
}

TEST_F(SerialBusTest, AbsentUnitIsNotPresent) {
  clear_status();
  attention(0x29);  // LISTEN 9: nothing registered there
  EXPECT_EQ(status(), BUS_STATUS_NOT_PRESENT);
  clear_status();
  // Sending to the missing unit gives a different status from the LISTEN before it, hence the
  // clearing in between.
  send('A');
  EXPECT_EQ(status(), BUS_STATUS_ABSENT);
  clear_status();
  trap_serial_receive_byte();
  EXPECT_EQ(status() & BUS_STATUS_NOT_PRESENT, BUS_STATUS_NOT_PRESENT);
}

TEST_F(SerialBusTest, ResetClosesEveryOpenChannelAndDropsTheLookAhead) {
  dev.length = 5;
  open(8, 0, "X");
  open(8, 15, "");
  talk(8, 0);
  EXPECT_EQ(receive(), 1);  // byte 2 is now read ahead
  dev.calls.clear();
  bus_units_close_channels();
  // Channel 15 is closed along with the file, in channel order.
  EXPECT_EQ(dev.calls, (std::vector<std::string>{"close 0", "close 15"}));
  EXPECT_EQ(bus_unit_get(8)->channel_state[0], BUS_CHANNEL_CLOSED);
  open(8, 0, "X");
  talk(8, 0);
  // The device rewinds on open, so a 2 here could only be the byte left over from the look-ahead.
  EXPECT_EQ(receive(), 1) << "no byte of the file read before the reset comes out";
}

TEST_F(SerialBusTest, AttachDetachAndImages) {
  trel_test::LogCapture log;
  // Attaching gives 1 both for a unit in use and for a number off the table; the device already on
  // unit 8 stays.
  EXPECT_EQ(bus_unit_attach(8, nullptr, "Other", fake_ops), 1);
  EXPECT_EQ(bus_unit_attach(16, nullptr, "Other", fake_ops), 1);
  EXPECT_NE(log.text().find("Serial: Warning: Serial device 8 (Other) in use."), std::string::npos);
  ASSERT_EQ(bus_unit_attach(4, nullptr, "Printer", fake_ops), 0);
  EXPECT_STREQ(bus_unit_get(4)->name, "Printer");
  // The results do not follow the log: the empty unit 5 logs an error and still gives 0, and -1 is
  // accepted silently.
  EXPECT_EQ(bus_unit_detach(4), -1);
  EXPECT_EQ(bus_unit_detach(-1), 0);
  EXPECT_EQ(bus_unit_detach(16), -1);
  EXPECT_EQ(bus_unit_detach(5), 0);
  const std::string text = log.text();
  for (const char *line : {"Serial: Error: Orphan device #4.", "Serial: Error: Illegal device number 16.",
                           "Serial: Error: Attempting to remove empty device #5."})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  EXPECT_EQ(bus_unit_attach_image(0, 10, "x.d64"), -1);
  EXPECT_NE(log.text().find("Serial: Error: No device for #10."), std::string::npos);
  // With -1 as the unit, the number comes from the high byte of the first argument, so $400 means
  // unit 4.
  EXPECT_EQ(bus_unit_attach_image(0x400, -1, "x"), -1) << "unit 4 holds no drive";
  EXPECT_EQ(bus_unit_image_name(4), nullptr);
}

TEST_F(SerialBusTest, IeeeTalkerOffersTheFileWithEoiOnTheLastByte) {
  // The device byte in bits 8-15 is the last LISTEN or TALK byte.
  for (int n : {0, 1, 3}) {
    SCOPED_TRACE("file of " + std::to_string(n) + " bytes");
    dev.length = n;
    // The results carry the device byte in the high byte and the status in the low one, so a plain
    // shift means no error.
    EXPECT_EQ(ParallelAttention(0x28), 0x28 << 8);
    EXPECT_EQ(ParallelAttention(0xF0), 0x28 << 8);
    EXPECT_EQ(parallel_byte_to_unit('X'), 0x28 << 8);
    EXPECT_EQ(ParallelAttention(0x3F), 0) << "UNLISTEN clears the device byte";
    EXPECT_EQ(ParallelAttention(0x48), 0x48 << 8);
    EXPECT_EQ(ParallelAttention(0x60) & 0xFF, 0) << "the first byte is primed, its EOI not reported here";
    if (n == 0) {
      // Nothing follows the "no more data" byte: once it is taken the talker
      // has nothing on offer, which is a read time-out.
      uint8_t byte = 0;
      // With an empty file the primed byte was the 199, and the time-out takes the place of the
      // EOI that the serial routines give.
      EXPECT_EQ(parallel_byte_from_unit(&byte, 0), 0x48 << 8 | BUS_STATUS_READ_TIMEOUT);
      EXPECT_EQ(byte, NO_MORE_DATA);
    }
    for (int i = 1; i <= n; i++) {
      uint8_t byte = 0;
      const int result = parallel_byte_from_unit(&byte, 0);
      EXPECT_EQ(result >> 8, 0x48);
      EXPECT_EQ(byte, i);
      // As on the serial bus, EOI belongs to the last byte of the file and not to a read after it.
      EXPECT_EQ(result & 0xFF, i == n ? BUS_STATUS_EOI : 0) << "byte " << i;
    }
    EXPECT_EQ(ParallelAttention(0x5F), 0);
    // Closes channel 0, so the next size opens it afresh instead of meeting an open channel.
    ParallelAttention(0x28);
    ParallelAttention(0xE0);
    ParallelAttention(0x3F);
  }
  // Unit 9 is absent: as with the serial traps, LISTEN and the byte after it report different
  // statuses.
  EXPECT_EQ(ParallelAttention(0x29) & 0xFF, BUS_STATUS_NOT_PRESENT);
  EXPECT_EQ(parallel_byte_to_unit('A') & 0xFF, BUS_STATUS_ABSENT);
}

}  // namespace
