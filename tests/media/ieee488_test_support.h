// The C64's side of the IEEE-488 bus for the bus's tests: the cartridge's TPI
// driven through its registers only, the way the interface's ROM drives it
// (attention bytes, talking and listening with the DAV/NRFD/NDAC handshake,
// EOI on the last byte).
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "c64/tpi.h"
#include "media/ieee488.h"
#include "media/serial_bus.h"

namespace ieee488_test {

constexpr int UNIT = 8;
constexpr uint8_t LISTEN = 0x20, TALK = 0x40, UNLISTEN = 0x3F, UNTALK = 0x5F;
constexpr uint8_t DATA = 0x60, CLOSE = 0xE0, OPEN = 0xF0;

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

// Every unit of the table given up.
inline void clear_units() {
  for (int unit = 0; unit < BUS_UNITS; unit++) bus_unit_get(unit)->in_use = 0;
}

// The lines, the device side and the TPI as at program start.
inline void reset_bus() {
  ieee_bus = ieee_lines{};
  ieee_device = ieee_device_state{};
  for (uint8_t &r : tpi.regs) r = 0;
  tpi_reset();
}

// The name of the device side's state.
inline const char *state() { return ieee_state_table[static_cast<std::size_t>(ieee_device.state)].name; }

}  // namespace ieee488_test
