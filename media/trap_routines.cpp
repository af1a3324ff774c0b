// The serial-bus and tape trap routines in their least form: the bus units and
// the tape layer they talk to are not emulated yet, so the tables naming them
// are not installed. Should one be reached all the same, it says so.
#include "core/log.h"
#include "media/kernal_traps.h"

namespace {

void not_there_yet(const char *name) {
  log_err(LOG_MAIN, "Kernal trap %s: the serial bus and the tape are not emulated yet.", name);
}

}  // namespace

void trap_serial_listen() { not_there_yet("SerialListen"); }
void trap_serial_send_byte() { not_there_yet("SerialSendByte"); }
void trap_serial_receive_byte() { not_there_yet("SerialReceiveByte"); }
void trap_serial_ready() { not_there_yet("SerialReady"); }
void trap_tape_find_header() { not_there_yet("TapeFindHeader"); }
void trap_tape_receive() { not_there_yet("TapeReceive"); }
