// CIA2 of the C64: the VIC-II's video bank and the serial-bus lines on port A,
// the parallel cable with its handshake on port B and FLAG, and the NMI on
// main source 3.
#include "c64/cia_c64.h"
#include "c64/iecbus.h"
#include "c64/maincpu.h"

cia_instance cia2;
cia2_drive_calls cia2_drives = {nullptr, nullptr};

namespace {

int video_bank = 0;
iecbus_lines *bus_lines = nullptr;

bool cable_on(int drive) {
  return cia2_drives.parallel_cable_on && cia2_drives.parallel_cable_on(drive);
}
bool any_cable_on() { return cable_on(0) || cable_on(1); }

void select_bank(int bank) {
  video_bank = bank;
  if (cia_c64_video.set_vic_bank) cia_c64_video.set_vic_bank(bank);
}

void pre_access(cia_instance *, cia_access_form form) {
  if (form == CIA_ACCESS_STORE) {
    if (cia_c64_video.catch_up_store)
      cia_c64_video.catch_up_store(maincpu_opcode_write_cycles[maincpu_last_opcode & 0xFF]);
  } else if (cia_c64_video.catch_up_read) {
    cia_c64_video.catch_up_read();
  }
}

void port_a_output(cia_instance *, uint8_t value) {
  int bank = ~value & 3;
  if (bank != video_bank) select_bank(bank);
  iecbus_c64_write(static_cast<uint8_t>(~value));
}

uint8_t port_a_input(cia_instance *cia) {
  return static_cast<uint8_t>((cia->port_a_out & 0x3F) | (iecbus_c64_read() & 0xC0));
}

void port_b_output(cia_instance *, uint8_t value, uint8_t, uint32_t) {
  if (any_cable_on()) parcable_c64_write(value);
}

void prb_write(cia_instance *) {
  if (any_cable_on()) parcable_c64_strobe();
}

// A read of port B pulses the handshake line too; the monitor's peek does not.
uint8_t port_b_input(cia_instance *cia, bool peek) {
  const bool cable = any_cable_on();
  const uint8_t in = cable ? parcable_c64_read() : 0xFF;
  const uint8_t ddrb = cia->regs[CIA_DDRB];
  const uint8_t v = static_cast<uint8_t>((cia->regs[CIA_PRB] & ddrb) | (~ddrb & in));
  if (cable && !peek) parcable_c64_strobe();
  return v;
}

// A handshake a drive gave by now must have reached FLAG before the ICR is read.
void icr_read(cia_instance *) {
  for (int drive = 0; drive < 2; drive++)
    if (cable_on(drive) && cia2_drives.execute) cia2_drives.execute(drive, maincpu_clock);
}

void reset_extra(cia_instance *) { bus_lines = iecbus_state_ptr(); }

// Puts the ports back without signalling anything to the drives.
void snapshot_load_extra(cia_instance *cia) {
  select_bank(~cia->port_a_out & 3);
  iecbus_c64_load_lines(static_cast<uint8_t>(~cia->port_a_out));
  parcable_c64_load(cia->port_b_out);
}

const cia_wiring wiring = {
    "CIA2",
    {&maincpu_clock, &maincpu_alarms, &maincpu_clock_guard, &maincpu_rmw_flag,
     &maincpu_int_lines},
    MAINCPU_SOURCE_CIA2,
    true,   // NMI
    false,  // no read suppression
    {pre_access, port_a_output, port_b_output, prb_write, port_a_input, port_b_input, icr_read,
     nullptr, reset_extra, snapshot_load_extra},
    cia2_timer_a_alarm,
    cia2_timer_b_alarm,
    cia2_tod_tick,
};

}  // namespace

CIA_DEFINE_OPERATIONS(cia2, cia2)

void cia2_setup() { cia_setup(&cia2, &wiring); }

int cia2_video_bank() { return video_bank; }
