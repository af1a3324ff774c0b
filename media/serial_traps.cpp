// The Kernal serial trap routines: LISTEN/SECOND, CIOUT, ACPTR and the ready
// test, on the exported registers and the Kernal's zero-page variables.
#include "core/cpu_registers.h"
#include "media/machine_links.h"
#include "media/serial_bus_internal.h"

namespace {

void or_status(int status) {
  if (status == 0) return;
  media_machine.cpu_write(KERNAL_STATUS, static_cast<uint8_t>(media_machine.cpu_read(KERNAL_STATUS) | status));
}

void clear_flags(uint8_t flags) { media_machine.registers->p &= static_cast<uint8_t>(~flags); }

}  // namespace

// Runs the stored secondary address on the current unit's channel.
int bus_serial_command() {
  bus_unit &u = bus_current_unit();
  const unsigned ch = bus_current_channel();
  const uint8_t kind = bus_current_kind();
  int status = 0;
  // A close or an open drops the channel's look-ahead byte.
  if (kind != BUS_KIND_DATA) u.next_valid[ch] = 0;
  switch (kind) {
    case BUS_KIND_CLOSE:
      u.channel_state[ch] = BUS_CHANNEL_CLOSED;
      status = u.ops.close(u.context, ch);
      break;
    case BUS_KIND_DATA:
      // A DATA secondary address ends a name that was being collected:
      // the channel opens without one and the name goes in as data.
      if (u.channel_state[ch] == BUS_CHANNEL_NAMING) status = bus_open_name_as_data();
      if (u.ops.flush) u.ops.flush(u.context, ch);
      break;
    case BUS_KIND_OPEN:
      status = bus_open_collected_name();
      if (u.ops.flush) u.ops.flush(u.context, ch);
      break;
    default:
      log_err(bus_serial_log, "Unknown command %02X.", static_cast<unsigned>(bus.command));
      break;
  }
  clear_flags(CPU_FLAG_I);
  return status;
}

int bus_attention_decode(uint8_t b, int (*command)()) {
  if (b == BUS_UNLISTEN &&
      (bus_current_kind() == BUS_KIND_OPEN || bus_current_channel() == BUS_COMMAND_CHANNEL)) {
    // UNLISTEN opens a collected name and runs a command written to channel 15.
    return command();
  }
  switch (b & 0xF0) {
    case BUS_LISTEN:
    case BUS_TALK:
      bus.device = b;
      return 0;
    case BUS_KIND_DATA:
    case BUS_KIND_CLOSE:
      bus.command = b;
      return command();
    case BUS_KIND_OPEN: {
      bus.command = b;
      bus_unit &u = bus_current_unit();
      const unsigned ch = bus_current_channel();
      if (u.channel_state[ch] == BUS_CHANNEL_OPEN) u.ops.close(u.context, ch);
      u.channel_state[ch] = BUS_CHANNEL_NAMING;
      return 0;
    }
    default:  // UNTALK, and an UNLISTEN with nothing to finish
      return 0;
  }
}

void trap_serial_listen() {
  or_status(bus_attention_decode(media_machine.cpu_read(KERNAL_BYTE_OUT), bus_serial_command));
  if (!bus_current_unit().in_use) or_status(BUS_STATUS_NOT_PRESENT);
  clear_flags(CPU_FLAG_C | CPU_FLAG_I);
  if (bus.attention_hook) bus.attention_hook();
}

void trap_serial_send_byte() {
  const uint8_t b = media_machine.cpu_read(KERNAL_BYTE_OUT);
  bus_unit &u = bus_current_unit();
  const unsigned ch = bus_current_channel();
  if (!u.in_use)
    or_status(BUS_STATUS_ABSENT);
  else if (u.channel_state[ch] == BUS_CHANNEL_NAMING)
    bus_name_append(b);
  else
    or_status(u.ops.write(u.context, b, ch));
  clear_flags(CPU_FLAG_C | CPU_FLAG_I);
}

// One byte of look-ahead per channel, so that the end of data comes with the
// last byte itself.
void trap_serial_receive_byte() {
  bus_unit &u = bus_current_unit();
  const unsigned ch = bus_current_channel();
  int status = 0;
  if (!u.next_valid[ch]) status = u.ops.read(u.context, &u.next_byte[ch], ch);
  const uint8_t byte = u.next_byte[ch];
  u.next_valid[ch] = 0;
  if (status == 0) {
    status = u.ops.read(u.context, &u.next_byte[ch], ch);
    if (status == 0) u.next_valid[ch] = 1;
  }
  or_status(status);
  media_machine.cpu_write(KERNAL_BYTE_IN, byte);
  if ((status & BUS_STATUS_EOI) && bus.eoi_hook) bus.eoi_hook();
  cpu_registers &r = *media_machine.registers;
  r.a = byte;
  r.n = byte & 0x80;
  r.z = byte != 0 ? 1 : 0;
  clear_flags(CPU_FLAG_C | CPU_FLAG_I);
}

void trap_serial_ready() {
  cpu_registers &r = *media_machine.registers;
  r.a = 1;
  r.n = 0;
  r.z = 1;
  clear_flags(CPU_FLAG_I);
}
