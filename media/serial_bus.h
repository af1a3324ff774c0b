// The fast serial bus: a table of 16 device units in which devices register
// their operations, the four Kernal serial trap routines that talk to them,
// and the entry points through which the IEEE-488 bus reaches the same units.
//
// serial_bus.cpp:   bus_units_setup, bus_traps_install, bus_traps_remove, bus_unit_attach,
//                   bus_unit_get, bus_unit_detach, bus_unit_attach_image, bus_unit_image_name,
//                   bus_units_close_channels, bus_hook_eoi, bus_hook_attention
// serial_traps.cpp: trap_serial_listen, trap_serial_send_byte, trap_serial_receive_byte,
//                   trap_serial_ready
// serial_ieee.cpp:  bus_parallel_command, ParallelAttention, parallel_byte_to_unit,
//                   parallel_byte_from_unit
// serial_bus_internal.h: the bus state shared by the three files
#pragma once
#include <cstdint>

struct kernal_trap;

constexpr int BUS_UNITS = 16;
constexpr int BUS_CHANNELS = 16;

// Kernal I/O status bits, ORed into the Kernal's status byte ($90).
constexpr int BUS_STATUS_OK = 0x00;
constexpr int BUS_STATUS_WRITE_TIMEOUT = 0x01;
constexpr int BUS_STATUS_READ_TIMEOUT = 0x02;
constexpr int BUS_STATUS_EOI = 0x40;            // end of data, with the last byte
constexpr int BUS_STATUS_NOT_PRESENT = 0x80;
constexpr int BUS_STATUS_ABSENT = 0x83;         // not present, with both time-outs

// channel_state values.
constexpr int BUS_CHANNEL_CLOSED = 0;
constexpr int BUS_CHANNEL_NAMING = 1;  // an OPEN was sent; the name follows
constexpr int BUS_CHANNEL_OPEN = 2;

// What a device registers: each operation gets the device's context and the
// channel (secondary address 0-15) and returns Kernal status bits.
struct bus_device_ops {
  int (*read)(void *context, uint8_t *byte, unsigned channel);   // the channel's next byte
  int (*write)(void *context, uint8_t byte, unsigned channel);   // one byte for the channel
  int (*open)(void *context, const char *name, int length, unsigned channel);  // name may be nullptr
  int (*close)(void *context, unsigned channel);
  void (*flush)(void *context, unsigned channel);  // end of a command or data phase; may be nullptr
};

struct bus_unit {
  int in_use;
  int channel_state[BUS_CHANNELS];
  void *context;  // the device's own record (units 8 to 11: the unit's virtual drive)
  char *name;     // owned copy of the name given at registration
  bus_device_ops ops;
  uint8_t next_byte[BUS_CHANNELS];   // look-ahead byte already read from the device
  uint8_t next_valid[BUS_CHANNELS];
  int next_status[BUS_CHANNELS];     // status that came with next_byte (IEEE-488 path)
  uint8_t cur_byte[BUS_CHANNELS];    // byte on offer on the IEEE-488 bus
  uint8_t cur_valid[BUS_CHANNELS];
  int cur_status[BUS_CHANNELS];
};

// Opens the log "Serial", takes the traps of a previous table out, keeps and
// installs this one, and gives every unit the empty operations (0x80).
// in_use is left alone. Once, by machine set-up. 0.
int bus_units_setup(const kernal_trap *serial_traps);
// Add every row of the kept table to the Kernal trap list, or remove them;
// nothing when they already are in (out) or there is no table. 0.
int bus_traps_install();
int bus_traps_remove();
// Registers a device: 0, or 1 for a unit of 16 or more or one in use (warning
// "Serial device %d (%s) in use.").
int bus_unit_attach(int unit, void *context, const char *name, const bus_device_ops &ops);
bus_unit *bus_unit_get(int unit);
// Detaches the image of unit 8 to 11, or of every unit in use with a negative
// unit. 0, or -1 for an illegal unit or an orphan device.
int bus_unit_detach(int unit);
// Attaches an image file to unit 8 to 11 (a negative unit with flag 0x400 is
// unit 4, with 0x200 unit 8): the virtual drive's result, or -1.
int bus_unit_attach_image(int mode_flags, int unit, const char *file_name);
// The image file name of unit 8 to 11's virtual drive, or nullptr.
const char *bus_unit_image_name(int unit);
// At every machine reset: every channel that is not closed is closed through
// the device, and every channel's look-ahead is dropped.
void bus_units_close_channels();
// Called after a byte carrying EOI, and after every attention byte (autostart).
void bus_hook_eoi(void (*callback)());
void bus_hook_attention(void (*callback)());

// The routines of the machine's serial trap table (LISTEN and SECOND share one).
void trap_serial_listen();
void trap_serial_send_byte();
void trap_serial_receive_byte();
void trap_serial_ready();

// The IEEE-488 bus's way in: the status (and the device byte in bits 8-15)
// instead of the Kernal's status byte and flags. Units 8 and 9 answer 0x83
// while their hardware-level drive is enabled.
int bus_parallel_command();
int ParallelAttention(uint8_t byte);
int parallel_byte_to_unit(uint8_t byte);
int parallel_byte_from_unit(uint8_t *byte, int peek);
