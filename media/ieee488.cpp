// The IEEE-488 lines with their four sources, and the state machine that
// lets the serial bus's units listen and talk on them.
#include "media/ieee488.h"

#include "media/serial_bus.h"

ieee_lines ieee_bus = {};
ieee_device_state ieee_device = {};
ieee_drive_calls ieee_drives = {};

namespace {

constexpr uint8_t DEVICE = IEEE_SOURCE_DEVICE;
constexpr uint8_t DEVICE_RELEASE = static_cast<uint8_t>(~IEEE_SOURCE_DEVICE);
constexpr int HARDWARE_DRIVES = 2;  // drive 0 is unit 8, drive 1 unit 9

// The fields of a unit-table answer.
constexpr int32_t STATUS_MASK = 0xFF;
constexpr int DEVICE_KIND_SHIFT = 12;  // high nybble of the LISTEN or TALK byte
constexpr int32_t DEVICE_KIND_LISTEN = 2;
constexpr int32_t DEVICE_KIND_TALK = 4;

void dispatch(int event) {
  const ieee_state_row &row = ieee_state_table[static_cast<std::size_t>(ieee_device.state)];
  row.on_event[static_cast<std::size_t>(event)](event);
}

// Assert or release a handshake line; an edge is an event. True after an edge.
bool assert_line(uint8_t &line, uint8_t mask, int event) {
  const uint8_t old = line;
  line |= mask;
  if (old != 0 || line == 0) return false;
  dispatch(event);
  return true;
}

bool release_line(uint8_t &line, uint8_t keep, int event) {
  const uint8_t old = line;
  line &= keep;
  if (old == 0 || line != 0) return false;
  dispatch(event);
  return true;
}

void put_data(std::size_t source, uint8_t value) {
  ieee_bus.data_source[source] = value;
  uint8_t data = 0;
  for (uint8_t b : ieee_bus.data_source) data |= b;
  ieee_bus.data = data;
}

void tell_drives_of_atn(int level) {
  for (int drive = 0; drive < HARDWARE_DRIVES; drive++)
    if (ieee_drive_enabled(drive)) ieee_drive_via_atn(drive, level);
}

void enter(ieee_state state) { ieee_device.state = state; }

// The device lets go of every line and the data.
void release_device() {
  clr_atn(DEVICE_RELEASE);
  clr_dav(DEVICE_RELEASE);
  clr_eoi(DEVICE_RELEASE);
  clr_nrfd(DEVICE_RELEASE);
  clr_ndac(DEVICE_RELEASE);
  ieee_data_put_device(0);
}

void drop_out() {
  release_device();
  ieee_device.result = 0;
  enter(ieee_state::wait_atn);
}

void ignore(int) {}

// ATN low, in every state: listen for the command bytes, holding NDAC, ready.
void attention(int) {
  set_ndac(DEVICE);
  clr_dav(DEVICE_RELEASE);
  clr_eoi(DEVICE_RELEASE);
  ieee_data_put_device(0);
  clr_nrfd(DEVICE_RELEASE);
  enter(ieee_state::in1);
}

void in1_dav_low(int) {
  set_nrfd(DEVICE);
  ieee_device.byte_in = ieee_bus.data;
  clr_ndac(DEVICE_RELEASE);
  ieee_device.result = ieee_bus.atn ? ParallelAttention(ieee_device.byte_in)
                                    : parallel_byte_to_unit(ieee_device.byte_in);
  enter(ieee_state::in2);
}

void in2_dav_high(int) {
  set_ndac(DEVICE);
  clr_nrfd(DEVICE_RELEASE);
  enter(ieee_state::in1);
}

void in2_atn_high(int) { drop_out(); }

// Put the byte on offer on the bus (NOT byte on the lines) with EOI when it is the last.
void out1_nrfd_high(int) {
  ieee_device.result = parallel_byte_from_unit(&ieee_device.byte_out, 1);
  if (ieee_device.result & BUS_STATUS_EOI)
    set_eoi(DEVICE);
  else
    clr_eoi(DEVICE_RELEASE);
  ieee_data_put_device(static_cast<uint8_t>(~ieee_device.byte_out));
  set_dav(DEVICE);
  enter(ieee_state::out1a);
}

void oldpet_ndac_low(int event) {
  if (ieee_bus.nrfd)
    enter(ieee_state::out1);
  else
    out1_nrfd_high(event);
}

void OPet_nrfdlo(int event) { out1_nrfd_high(event); }

// The end of a command sequence: stay listener, turn talker, or drop out.
void in1_atn_high(int event) {
  if (ieee_device.result & STATUS_MASK) {
    drop_out();
    return;
  }
  switch (ieee_device.result >> DEVICE_KIND_SHIFT & 0x0F) {
    case DEVICE_KIND_LISTEN:
      enter(ieee_state::in1);
      break;
    case DEVICE_KIND_TALK:
      release_device();
      ieee_device.result = 0;
      // In OldPet already, so that the device's own DAV low is no byte to listen to.
      enter(ieee_state::old_pet);
      if (ieee_bus.ndac) oldpet_ndac_low(event);
      break;
    default:
      drop_out();
      break;
  }
}

void out1a_nrfd_low(int) { enter(ieee_state::out2); }

// NDAC released before any listener took the byte in hand: nobody listens.
void out1a_ndac_high(int) { drop_out(); }

// The byte was accepted: take it from the unit and offer the next one.
void out2_ndac_high(int) {
  clr_dav(DEVICE_RELEASE);
  clr_eoi(DEVICE_RELEASE);
  ieee_data_put_device(0);
  uint8_t taken = 0;
  ieee_device.result = parallel_byte_from_unit(&taken, 0);
  if (ieee_device.result & STATUS_MASK)
    drop_out();
  else
    enter(ieee_state::out1);
}

}  // namespace

// Columns: ATN low, ATN high, DAV low, DAV high, NDAC low, NDAC high, NRFD low, NRFD high.
const std::array<ieee_state_row, IEEE_STATES> ieee_state_table = {{
    {"WaitATN", {attention, ignore, ignore, ignore, ignore, ignore, ignore, ignore}},
    {"In1", {attention, in1_atn_high, in1_dav_low, ignore, ignore, ignore, ignore, ignore}},
    {"In2", {attention, in2_atn_high, ignore, in2_dav_high, ignore, ignore, ignore, ignore}},
    {"OldPet", {attention, ignore, ignore, ignore, oldpet_ndac_low, ignore, OPet_nrfdlo, ignore}},
    {"Out1", {attention, ignore, ignore, ignore, ignore, ignore, ignore, out1_nrfd_high}},
    {"Out1a", {attention, ignore, ignore, ignore, ignore, out1a_ndac_high, out1a_nrfd_low, ignore}},
    {"Out2", {attention, ignore, ignore, ignore, ignore, out2_ndac_high, ignore, ignore}},
}};

void set_atn(uint8_t mask) {
  if (assert_line(ieee_bus.atn, mask, IEEE_EVENT_ATN_LOW)) tell_drives_of_atn(1);
}

void clr_atn(uint8_t mask) {
  if (release_line(ieee_bus.atn, mask, IEEE_EVENT_ATN_HIGH)) tell_drives_of_atn(0);
}

void set_dav(uint8_t mask) { assert_line(ieee_bus.dav, mask, IEEE_EVENT_DAV_LOW); }
void clr_dav(uint8_t mask) { release_line(ieee_bus.dav, mask, IEEE_EVENT_DAV_HIGH); }
void set_eoi(uint8_t mask) { ieee_bus.eoi |= mask; }
void clr_eoi(uint8_t mask) { ieee_bus.eoi &= mask; }
void set_ndac(uint8_t mask) { assert_line(ieee_bus.ndac, mask, IEEE_EVENT_NDAC_LOW); }
void clr_ndac(uint8_t mask) { release_line(ieee_bus.ndac, mask, IEEE_EVENT_NDAC_HIGH); }
void set_nrfd(uint8_t mask) { assert_line(ieee_bus.nrfd, mask, IEEE_EVENT_NRFD_LOW); }
void clr_nrfd(uint8_t mask) { release_line(ieee_bus.nrfd, mask, IEEE_EVENT_NRFD_HIGH); }

void ieee_data_put_device(uint8_t value) { put_data(IEEE_DATA_DEVICE, value); }
void ieee_data_put_tpi(uint8_t value) { put_data(IEEE_DATA_TPI, value); }
void ieee_data_put_drive8(uint8_t value) { put_data(IEEE_DATA_DRIVE8, value); }
void ieee_data_put_drive9(uint8_t value) { put_data(IEEE_DATA_DRIVE9, value); }

int ieee_drive_enabled(int drive) { return ieee_drives.enabled && ieee_drives.enabled(drive) ? 1 : 0; }

void ieee_drive_via_atn(int drive, int level) {
  if ((drive == 0 || drive == 1) && ieee_drives.via_atn) ieee_drives.via_atn(drive, level);
}
