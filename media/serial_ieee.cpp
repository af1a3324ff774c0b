// The unit table as the IEEE-488 bus reaches it: the same units, secondary
// addresses and name buffer as the serial traps, with two bytes of look-ahead
// per channel, and the status returned instead of ORed into the Kernal's.
#include "media/ieee488.h"
#include "media/serial_bus_internal.h"

namespace {

constexpr int HARDWARE_DRIVE_UNIT0 = 8;  // hardware-level drive 0 is unit 8, drive 1 unit 9

// A unit served by an enabled hardware-level drive's own processor.
bool served_by_drive(int unit) {
  const int drive = unit - HARDWARE_DRIVE_UNIT0;
  return (drive == 0 || drive == 1) && ieee_drive_enabled(drive);
}

int with_device(int status) { return status + (bus.device << 8); }

}  // namespace

int bus_parallel_command() {
  if (served_by_drive(bus.device & 0x0F)) return BUS_STATUS_ABSENT;
  bus_unit &u = bus_current_unit();
  const unsigned ch = bus_current_channel();
  const uint8_t kind = bus_current_kind();
  int status = 0;
  if (kind != BUS_KIND_DATA) {
    u.next_valid[ch] = 0;
    u.cur_valid[ch] = 0;
  }
  switch (kind) {
    case BUS_KIND_CLOSE:
      u.channel_state[ch] = BUS_CHANNEL_CLOSED;
      return u.ops.close(u.context, ch);
    case BUS_KIND_DATA:
      // Here a DATA secondary address opens a closed channel without a name.
      if (u.channel_state[ch] == BUS_CHANNEL_CLOSED) status = bus_open_name_as_data();
      break;
    case BUS_KIND_OPEN:
      status = bus_open_collected_name();
      break;
    default:
      log_err(bus_serial_log, "Unknown command %02X.", static_cast<unsigned>(bus.command));
      return 0;
  }
  if (u.ops.flush) u.ops.flush(u.context, ch);
  // A talker has its first byte ready when the data phase begins.
  if (status == 0 && (bus.device & 0xF0) == BUS_TALK) {
    uint8_t first;
    status = (parallel_byte_from_unit(&first, 1) & 0xFF) & ~BUS_STATUS_EOI;
  }
  return status;
}

int ParallelAttention(uint8_t byte) {
  int status = bus_attention_decode(byte, bus_parallel_command);
  if (!bus_current_unit().in_use) status |= BUS_STATUS_NOT_PRESENT;
  int device = bus.device;
  if (byte == BUS_UNLISTEN || byte == BUS_UNTALK) {
    bus.device = 0;
    bus.command = 0;
    device = 0;
  }
  if (bus.attention_hook) bus.attention_hook();
  return status | device << 8;
}

int parallel_byte_to_unit(uint8_t byte) {
  const int unit = bus.device & 0x0F;
  if (served_by_drive(unit)) return BUS_STATUS_ABSENT;
  bus_unit &u = bus_current_unit();
  const unsigned ch = bus_current_channel();
  int status = 0;
  if (!u.in_use)
    status = BUS_STATUS_ABSENT;
  else if (u.channel_state[ch] == BUS_CHANNEL_NAMING)
    bus_name_append(byte);
  else
    status = u.ops.write(u.context, byte, ch);
  return with_device(status);
}

// The byte on offer (cur_*) and the one after it (next_*): the end of data
// that the read after the last byte reports comes with the last byte.
int parallel_byte_from_unit(uint8_t *byte, int peek) {
  if (served_by_drive(bus.device & 0x0F)) return BUS_STATUS_ABSENT;
  bus_unit &u = bus_current_unit();
  const unsigned ch = bus_current_channel();
  if (!u.cur_valid[ch]) {
    u.cur_valid[ch] = u.next_valid[ch];
    u.cur_byte[ch] = u.next_byte[ch];
    u.cur_status[ch] = u.next_status[ch];
    u.next_valid[ch] = 0;
    if (!u.cur_valid[ch]) {
      u.cur_status[ch] = u.ops.read(u.context, &u.cur_byte[ch], ch);
      u.cur_valid[ch] = 1;
    }
  }
  if (!u.next_valid[ch] && u.cur_status[ch] == 0) {
    u.next_status[ch] = u.ops.read(u.context, &u.next_byte[ch], ch);
    u.next_valid[ch] = 1;
  }
  *byte = u.cur_byte[ch];
  if (!peek) u.cur_valid[ch] = 0;
  int status;
  if (u.next_valid[ch])
    status = u.next_status[ch];
  else if (u.cur_valid[ch])
    status = u.cur_status[ch];
  else
    status = BUS_STATUS_READ_TIMEOUT;
  // A failed look-ahead is read again next time.
  if (!peek && u.next_valid[ch] && u.next_status[ch] != 0) u.next_valid[ch] = 0;
  if ((status & BUS_STATUS_EOI) && bus.eoi_hook) bus.eoi_hook();
  return with_device(status);
}
