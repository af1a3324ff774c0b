// The CIA's serial data register: output shifted by timer A's underflows
// (16 per byte), and bytes received from outside.
#include "chips/cia.h"

namespace {

inline void byte_out(cia_instance *cia, uint8_t value) {
  if (cia->wiring->hooks.serial_byte_out) cia->wiring->hooks.serial_byte_out(cia, value);
}

}  // namespace

// A write starts a byte when the port is idle, queues one behind the byte
// shifting out, and only replaces the register while one is already queued.
void cia_sdr_store(cia_instance *cia, uint8_t value) {
  cia->regs[CIA_SDR] = value;
  if ((cia->regs[CIA_CRA] & 0x40) && cia->shift_count <= 16) {
    if (cia->shift_count == 0) byte_out(cia, value);
    cia->shift_count += 16;
  }
}

// One timer A underflow seen by its alarm.
void cia_serial_underflow(cia_instance *cia) {
  if (!(cia->regs[CIA_CRA] & 0x40) || cia->shift_count == 0) return;
  cia->shift_count--;
  if (cia->shift_count == 0) cia->icr_flags |= CIA_IM_SDR;
  if (cia->shift_count == 16) byte_out(cia, cia->regs[CIA_SDR]);  // the queued byte starts
}

void cia_receive_serial_byte(cia_instance *cia, uint8_t value) {
  cia->regs[CIA_SDR] = value;
  cia_flag_source_now(cia, CIA_IM_SDR);
}
