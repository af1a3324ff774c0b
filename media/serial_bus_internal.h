// The bus state shared by the serial bus's files (not for other components).
#pragma once
#include <cstdint>

#include "core/log.h"
#include "media/serial_bus.h"

// Kernal zero-page locations of the serial routines.
constexpr uint16_t KERNAL_STATUS = 0x90;      // I/O status byte; only ever ORed
constexpr uint16_t KERNAL_BYTE_OUT = 0x95;    // attention or data byte being sent
constexpr uint16_t KERNAL_BYTE_IN = 0xA4;     // the byte just received

// Attention bytes and secondary-address kinds (high nibble).
constexpr uint8_t BUS_LISTEN = 0x20;
constexpr uint8_t BUS_TALK = 0x40;
constexpr uint8_t BUS_UNLISTEN = 0x3F;
constexpr uint8_t BUS_UNTALK = 0x5F;
constexpr uint8_t BUS_KIND_DATA = 0x60;
constexpr uint8_t BUS_KIND_CLOSE = 0xE0;
constexpr uint8_t BUS_KIND_OPEN = 0xF0;
constexpr uint8_t BUS_COMMAND_CHANNEL = 0x0F;
constexpr int BUS_NAME_MAX = 255;

struct bus_state {
  uint8_t device;   // last LISTEN or TALK byte; its low nibble is the unit
  uint8_t command;  // last secondary address: kind in the high nibble, channel in the low
  uint8_t name[BUS_NAME_MAX + 1];
  int name_length;
  void (*eoi_hook)();
  void (*attention_hook)();
};

extern bus_unit bus_units[BUS_UNITS];
extern bus_state bus;
extern log_handle bus_serial_log;

inline bus_unit &bus_current_unit() { return bus_units[bus.device & 0x0F]; }
inline unsigned bus_current_channel() { return bus.command & 0x0F; }
inline uint8_t bus_current_kind() { return bus.command & 0xF0; }
// Adds a byte of an OPEN's name; bytes past the 255th are dropped.
void bus_name_append(uint8_t byte);
// The current channel, for the serial and the IEEE-488 paths alike; each
// gives the device's status and drops the collected name.
// OPEN with the name complete: a channel still open is closed first ("Bogus
// close?"); a closed channel is left alone. A refused open closes it again.
int bus_open_collected_name();
// A DATA secondary address where a name was expected: the channel opens
// without a name and the collected bytes go to it as data.
int bus_open_name_as_data();
// The secondary address in bus.command run on the serial path (clears the
// exported interrupt-disable flag) and on the IEEE-488 path; the status.
int bus_serial_command();
int bus_parallel_command();
// An attention byte: selects the unit, runs a secondary address through
// command, or starts collecting an OPEN's name; the status.
int bus_attention_decode(uint8_t byte, int (*command)());
