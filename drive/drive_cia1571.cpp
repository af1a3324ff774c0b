// The CIAs of the 1571s of units 8 and 9: nothing is wired to their ports
// (undriven inputs read 1), FLAG is never pulsed, and the serial register's
// output goes to the bus glue's hook.
#include "drive/drive.h"
#include "drive/drive_cia.h"
#include "drive/drivecpu.h"

cia_instance cia1571d0;
cia_instance cia1571d1;

namespace {

void serial_byte_out(cia_instance *, uint8_t value) { drive_links.sdr_written(value); }

// The loaded serial register goes to the hook as a store would hand it.
void snapshot_load_extra(cia_instance *cia) { drive_links.sdr_written(cia->regs[CIA_SDR]); }

constexpr cia_hooks hooks = {
    .pre_access = nullptr,
    .port_a_output = nullptr,
    .port_b_output = nullptr,
    .prb_write = nullptr,
    .port_a_input = nullptr,
    .port_b_input = nullptr,
    .icr_read = nullptr,
    .serial_byte_out = serial_byte_out,
    .reset_extra = nullptr,
    .snapshot_load_extra = snapshot_load_extra,
};

constexpr cia_wiring wiring[DRIVE_COUNT] = {
    drive_cia_wiring("CIA1571D0", 0, hooks, cia1571d0_timer_a_alarm, cia1571d0_timer_b_alarm,
                     cia1571d0_tod_tick),
    drive_cia_wiring("CIA1571D1", 1, hooks, cia1571d1_timer_a_alarm, cia1571d1_timer_b_alarm,
                     cia1571d1_tod_tick),
};

}  // namespace

CIA_DEFINE_OPERATIONS(cia1571d0, cia1571d0)
CIA_DEFINE_OPERATIONS(cia1571d1, cia1571d1)

void cia1571d0_setup() {
  if (cia1571d0.wiring == nullptr) cia_setup(&cia1571d0, &wiring[0]);
}
void cia1571d1_setup() {
  if (cia1571d1.wiring == nullptr) cia_setup(&cia1571d1, &wiring[1]);
}
