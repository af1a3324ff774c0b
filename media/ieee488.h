// The IEEE-488 bus of the IEEE-488 interface cartridge: per control line the
// mask of the sources asserting it, the data lines as the OR of the byte each
// source drives, and the line-level state machine through which the serial
// bus's units (media/serial_bus.h) take part in the handshake as listener or
// talker. A change of ATN, DAV, NDAC or NRFD runs the state machine at once,
// inside the line operation that caused it; its handlers change lines in
// turn, so events nest.
//
// ieee488.cpp: ieee_bus, ieee_device, ieee_state_table, set_atn, clr_atn, set_dav,
//              clr_dav, set_eoi, clr_eoi, set_ndac, clr_ndac, set_nrfd, clr_nrfd,
//              ieee_data_put_device, ieee_data_put_tpi, ieee_data_put_drive8,
//              ieee_data_put_drive9, ieee_drives, ieee_drive_enabled, ieee_drive_via_atn
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

// The sources' bits in the line masks; each releases a line with the complement.
constexpr uint8_t IEEE_SOURCE_DEVICE = 0x01;  // the bus's own devices (the state machine)
constexpr uint8_t IEEE_SOURCE_TPI = 0x02;     // the cartridge's TPI
constexpr uint8_t IEEE_SOURCE_DRIVE8 = 0x04;  // drive 8's bus VIA
constexpr uint8_t IEEE_SOURCE_DRIVE9 = 0x08;  // drive 9's bus VIA

// Index of each source's data byte.
constexpr std::size_t IEEE_DATA_DEVICE = 0;
constexpr std::size_t IEEE_DATA_TPI = 1;
constexpr std::size_t IEEE_DATA_DRIVE8 = 2;
constexpr std::size_t IEEE_DATA_DRIVE9 = 3;
constexpr std::size_t IEEE_DATA_SOURCES = 4;

// A control byte is non-zero while any source asserts that line (drives it low).
struct ieee_lines {
  uint8_t eoi;
  uint8_t ndac;
  uint8_t nrfd;
  uint8_t dav;
  uint8_t atn;
  uint8_t data;                                      // OR of data_source
  std::array<uint8_t, IEEE_DATA_SOURCES> data_source;  // 0: the source puts nothing
};
extern ieee_lines ieee_bus;

// Events, in the order of a state's handlers ("low" = asserted).
constexpr int IEEE_EVENT_ATN_LOW = 0;
constexpr int IEEE_EVENT_ATN_HIGH = 1;
constexpr int IEEE_EVENT_DAV_LOW = 2;
constexpr int IEEE_EVENT_DAV_HIGH = 3;
constexpr int IEEE_EVENT_NDAC_LOW = 4;
constexpr int IEEE_EVENT_NDAC_HIGH = 5;
constexpr int IEEE_EVENT_NRFD_LOW = 6;
constexpr int IEEE_EVENT_NRFD_HIGH = 7;
constexpr std::size_t IEEE_EVENTS = 8;

// The device side's states, each a row of ieee_state_table.
enum class ieee_state : uint8_t { wait_atn, in1, in2, old_pet, out1, out1a, out2 };
constexpr std::size_t IEEE_STATES = 7;

struct ieee_device_state {
  ieee_state state;
  int32_t result;    // the unit table's last answer: status (bits 0-7), LISTEN or TALK byte (8-15)
  uint8_t byte_in;   // the data byte received last
  uint8_t byte_out;  // the byte being sent
};
// Starts (and stays over machine resets) as all 0: waiting for ATN.
extern ieee_device_state ieee_device;

using ieee_event_handler = void (*)(int event);
struct ieee_state_row {
  const char *name;
  std::array<ieee_event_handler, IEEE_EVENTS> on_event;
};
// "WaitATN", "In1", "In2", "OldPet", "Out1", "Out1a", "Out2".
extern const std::array<ieee_state_row, IEEE_STATES> ieee_state_table;

// set_*: assert the line for the sources in mask; clr_*: AND mask (the bits
// to keep) into it. ATN, DAV, NDAC and NRFD send the state machine an event
// when the line goes from released to asserted or back; EOI sends none.
void set_atn(uint8_t mask);
void clr_atn(uint8_t mask);
void set_dav(uint8_t mask);
void clr_dav(uint8_t mask);
void set_eoi(uint8_t mask);
void clr_eoi(uint8_t mask);
void set_ndac(uint8_t mask);
void clr_ndac(uint8_t mask);
void set_nrfd(uint8_t mask);
void clr_nrfd(uint8_t mask);
// The byte a source drives; the data lines become the OR of all four.
void ieee_data_put_device(uint8_t value);
void ieee_data_put_tpi(uint8_t value);
void ieee_data_put_drive8(uint8_t value);
void ieee_data_put_drive9(uint8_t value);

// What the bus needs of hardware-level drive 0 (unit 8) and 1 (unit 9); the
// drives fill it in when they are linked to the machine. While a slot is
// empty no drive is enabled and no bus VIA hears of ATN.
struct ieee_drive_calls {
  int (*enabled)(int drive);              // drive_is_enabled
  void (*via_atn)(int drive, int level);  // the bus VIA's ATN input: via1d0/via1d1_set_ieee_atn
};
extern ieee_drive_calls ieee_drives;

// 1 while the hardware-level drive 0 or 1 is enabled (its own processor
// serves the unit), else 0.
int ieee_drive_enabled(int drive);

// Tells hardware-level drive 0 (unit 8) or 1 (unit 9) that ATN changed (level
// 1: asserted); called only while that drive is enabled. Only a 2031's bus
// VIA acts on it.
void ieee_drive_via_atn(int drive, int level);
