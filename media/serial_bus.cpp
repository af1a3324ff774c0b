// The unit table of the fast serial bus: registration, detaching and
// attaching images, closing channels at reset, and the trap table's
// installation.
#include <cstdlib>
#include <cstring>

#include "core/util.h"
#include "media/kernal_traps.h"
#include "media/serial_bus_internal.h"
#include "media/vdrive.h"

// Requests for a device end in a call through its unit's ops table, with the unit and channel
// taken from the last attention bytes held in bus. bus_units_setup has to run before devices
// register, because it overwrites the operations of every unit. A channel goes from closed to
// naming to open, and these states, together with the look-ahead flags, are shared with the trap
// and IEEE-488 code. Image calls go on to the virtual drive only for units 8 to 11 whose read
// operation is the virtual drive's.
bus_unit bus_units[BUS_UNITS];
bus_state bus;
log_handle bus_serial_log = LOG_NONE;

namespace {

constexpr int FIRST_DRIVE_UNIT = 8;
constexpr int LAST_DRIVE_UNIT = 11;
constexpr int ATTACH_FLAG_UNIT4 = 0x400;
constexpr int ATTACH_FLAG_UNIT8 = 0x200;

const kernal_trap *serial_trap_rows = nullptr;
bool serial_traps_in = false;

int absent_read(void *, uint8_t *, unsigned) { return BUS_STATUS_NOT_PRESENT; }
int absent_write(void *, uint8_t, unsigned) { return BUS_STATUS_NOT_PRESENT; }
int absent_open(void *, const char *, int, unsigned) { return BUS_STATUS_NOT_PRESENT; }
int absent_close(void *, unsigned) { return BUS_STATUS_NOT_PRESENT; }

// Stands in for a device on an empty unit, so callers can call read, write, open and close without
// a null test and get 0x80 back. Only flush may be null and has to be tested first.
constexpr bus_device_ops absent_ops = {
    .read = absent_read,
    .write = absent_write,
    .open = absent_open,
    .close = absent_close,
    .flush = nullptr,
};

bool is_drive_unit(int unit) { return unit >= FIRST_DRIVE_UNIT && unit <= LAST_DRIVE_UNIT; }

// Units 8 to 11 hold a virtual drive over an image or the file-system device,
// whose context is no virtual drive and which has no image.
bool holds_virtual_drive(const bus_unit &u) { return u.ops.read == vdrive_read; }

// The cast is valid only after holds_virtual_drive has said yes, since another device's context
// has a different type.
virtual_drive *drive_of(const bus_unit &u) { return static_cast<virtual_drive *>(u.context); }

}  // namespace

int bus_units_setup(const kernal_trap *serial_traps) {
  if (bus_serial_log == LOG_NONE) bus_serial_log = log_source_open("Serial");
  // The old rows must come out while serial_trap_rows still points at them; once the pointer
  // changes, removal would walk the new table instead.
  bus_traps_remove();
  serial_trap_rows = serial_traps;
  bus_traps_install();
  for (bus_unit &u : bus_units) u.ops = absent_ops;
  return 0;
}

int bus_traps_install() {
  if (serial_traps_in || serial_trap_rows == nullptr) return 0;
  // A row with a null routine ends the table.
  for (const kernal_trap *row = serial_trap_rows; row->routine; row++) kernal_trap_add(row);
  serial_traps_in = true;
  return 0;
}

int bus_traps_remove() {
  if (!serial_traps_in || serial_trap_rows == nullptr) return 0;
  for (const kernal_trap *row = serial_trap_rows; row->routine; row++) kernal_trap_remove(row);
  serial_traps_in = false;
  return 0;
}

int bus_unit_attach(int unit, void *context, const char *name, const bus_device_ops &ops) {
  if (unit < 0 || unit >= BUS_UNITS) return 1;
  bus_unit &u = bus_units[unit];
  if (u.in_use) {
    log_warn(bus_serial_log, "Serial device %d (%s) in use.", unit, name ? name : "");
    return 1;
  }
  u.ops = ops;
  u.context = context;
  u.in_use = 1;
  str_assign(&u.name, name);
  // A new device starts with all channels closed and no look-ahead, so no byte left by an earlier
  // user of the unit can be delivered as its own.
  for (int ch = 0; ch < BUS_CHANNELS; ch++) {
    u.channel_state[ch] = BUS_CHANNEL_CLOSED;
    u.next_valid[ch] = 0;
    u.cur_valid[ch] = 0;
  }
  return 0;
}

bus_unit *bus_unit_get(int unit) {
  if (unit < 0 || unit >= BUS_UNITS) return nullptr;
  return &bus_units[unit];
}

// Only the image goes: the unit keeps its in_use mark, context and operations, so another image
// can be attached without registering again. With a negative unit the single results are dropped
// and the answer is 0.
int bus_unit_detach(int unit) {
  if (unit < 0) {
    for (int i = 0; i < BUS_UNITS; i++)
      if (bus_units[i].in_use) bus_unit_detach(i);
    return 0;
  }
  if (unit >= BUS_UNITS) {
    log_err(bus_serial_log, "Illegal device number %d.", unit);
    return -1;
  }
  bus_unit &u = bus_units[unit];
  if (!u.in_use) {
    log_err(bus_serial_log, "Attempting to remove empty device #%d.", unit);
    return 0;
  }
  if (!is_drive_unit(unit)) {
    log_err(bus_serial_log, "Orphan device #%d.", unit);
    return -1;
  }
  if (holds_virtual_drive(u)) vdrive_detach_image(drive_of(u));
  return 0;
}

int bus_unit_attach_image(int mode_flags, int unit, const char *file_name) {
  if (unit < 0 && mode_flags != 0) {
    // Flag 0x400 is tested first and wins when both are set. A negative unit with neither flag
    // stays negative and is refused below.
    if (mode_flags & ATTACH_FLAG_UNIT4)
      unit = 4;
    else if (mode_flags & ATTACH_FLAG_UNIT8)
      unit = 8;
  }
  if (unit < 0 || unit >= BUS_UNITS) {
    log_err(bus_serial_log, "Illegal device number %d.", unit);
    return -1;
  }
  if (!bus_units[unit].in_use) {
    log_err(bus_serial_log, "No device for #%d.", unit);
    return -1;
  }
  if (!is_drive_unit(unit) || !holds_virtual_drive(bus_units[unit])) return -1;
  return vdrive_attach_image(drive_of(bus_units[unit]), file_name);
}

const char *bus_unit_image_name(int unit) {
  // The unit range test comes first because it also keeps the table index within bounds.
  if (!is_drive_unit(unit) || !bus_units[unit].in_use || !holds_virtual_drive(bus_units[unit]))
    return nullptr;
  return vdrive_image_name(drive_of(bus_units[unit]));
}

// A reset also drops every channel's look-ahead: a byte read ahead before the
// reset must not come out first after it.
void bus_units_close_channels() {
  for (bus_unit &u : bus_units) {
    if (!u.in_use) continue;
    for (int ch = 0; ch < BUS_CHANNELS; ch++) {
      u.next_valid[ch] = 0;
      u.cur_valid[ch] = 0;
      // A channel still waiting for its name counts as not closed, so the device can get a close
      // for a channel it never opened.
      if (u.channel_state[ch] == BUS_CHANNEL_CLOSED) continue;
      u.channel_state[ch] = BUS_CHANNEL_CLOSED;
      u.ops.close(u.context, static_cast<unsigned>(ch));
    }
  }
}

void bus_hook_eoi(void (*callback)()) { bus.eoi_hook = callback; }
void bus_hook_attention(void (*callback)()) { bus.attention_hook = callback; }

void bus_name_append(uint8_t byte) {
  // Stopping at 255 bytes leaves the last place of the 256-byte buffer for the terminating zero.
  if (bus.name_length < BUS_NAME_MAX) bus.name[bus.name_length++] = byte;
}

int bus_open_collected_name() {
  bus_unit &u = bus_current_unit();
  const unsigned ch = bus_current_channel();
  if (u.channel_state[ch] == BUS_CHANNEL_CLOSED) return 0;
  if (u.channel_state[ch] == BUS_CHANNEL_OPEN) {
    log_warn(bus_serial_log, "Bogus close?");
    u.ops.close(u.context, ch);
  }
  u.channel_state[ch] = BUS_CHANNEL_OPEN;
  // The name may itself hold zero bytes, so the length is passed along with the terminated text.
  bus.name[bus.name_length] = 0;
  const int status =
      u.ops.open(u.context, reinterpret_cast<const char *>(bus.name), bus.name_length, ch);
  bus.name_length = 0;
  if (status != 0) {
    u.channel_state[ch] = BUS_CHANNEL_CLOSED;
    // The device gets a close even after refusing the open, so its close operation must cope with
    // a channel that did not open.
    u.ops.close(u.context, ch);
    log_err(bus_serial_log, "Cannot open file. Status $%02x.", static_cast<unsigned>(status));
  }
  return status;
}

int bus_open_name_as_data() {
  bus_unit &u = bus_current_unit();
  const unsigned ch = bus_current_channel();
  u.channel_state[ch] = BUS_CHANNEL_OPEN;
  const int status = u.ops.open(u.context, nullptr, 0, ch);
  // With three bytes collected, the device sees an open with no name and then three writes. The
  // status returned is that of the open alone.
  for (int i = 0; i < bus.name_length; i++) u.ops.write(u.context, bus.name[i], ch);
  bus.name_length = 0;
  return status;
}
