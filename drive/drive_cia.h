// The CIAs of the 1571 and 1581 drives: four instances of the CIA template,
// one of each model for each hardware-level drive (d0 = unit 8, d1 = unit 9),
// all present whatever the drive types; the drive memory map shows only the
// one of the drive's current type at $4000-$43FF (register = address AND 15).
// They run on their drive's clock, alarm queue and clock guard and raise IRQ
// source 2 of their drive's CPU. The 1571's ports are not wired; the 1581's
// port A carries the LED and the unit-number switches, its port B the serial
// bus with the ATN acknowledge rule of the 1581, and its FLAG input the C64's
// ATN edges.
//
// drive_cia1571.cpp: cia1571d0, cia1571d1, the cia1571d0_* and cia1571d1_* operations
// drive_cia1581.cpp: cia1581d0, cia1581d1, the cia1581d0_* and cia1581d1_* operations,
//                    cia1581_drive_bus_lines
// drive_cia_board.cpp: drive_cia_install_chips, drive_cia1581_pulse_flag
// Inline here: drive_cia_wiring
#pragma once
#include <cstdint>

#include "chips/cia.h"
#include "drive/drivecpu.h"

struct snap_file;

extern cia_instance cia1571d0;
extern cia_instance cia1571d1;
extern cia_instance cia1581d0;
extern cia_instance cia1581d1;

// The template's operations under each prefix. A second call of a set-up
// does nothing: the alarms and the clock-guard hook exist once.
CIA_DECLARE_OPERATIONS(cia1571d0)
CIA_DECLARE_OPERATIONS(cia1571d1)
CIA_DECLARE_OPERATIONS(cia1581d0)
CIA_DECLARE_OPERATIONS(cia1581d1)

// The wiring of a drive CIA on drive d's CPU (its clock, alarm queue, clock
// guard, read-modify-write flag and IRQ source 2), with CIA1's timing around
// ICR reads.
constexpr cia_wiring drive_cia_wiring(const char *name, int drive, const cia_hooks &hooks,
                                      alarm_callback timer_a, alarm_callback timer_b,
                                      alarm_callback tod) {
  return {
      .name = name,
      .cpu = {&drivecpu_clock[drive], &drivecpu_states[drive].alarms, &drivecpu_states[drive].guard,
              &drivecpu_states[drive].rmw_pending, &drivecpu_states[drive].int_lines},
      .int_source = DRIVECPU_SOURCE_CIA,
      .nmi = false,
      .read_suppression = true,
      .hooks = hooks,
      .timer_a_alarm = timer_a,
      .timer_b_alarm = timer_b,
      .tod_alarm = tod,
  };
}

// What a 1581 with bus port value p (PRB OR NOT DDRB, timer outputs in) puts
// on the serial lines (bit 6 CLK, bit 7 DATA; 1 = released) while the C64
// drives the record's outputs c64_outputs (bit 4 ATN, 1 = released).
uint8_t cia1581_drive_bus_lines(uint8_t p, uint8_t c64_outputs);

// Fills the CIA, floppy-controller and job-trap slots of both drives' boards
// (drivecpu_boards) and sets the chips up on the drive CPUs already set up;
// the other slots are left as they are. Called again it only refills.
void drive_cia_install_chips();
// The FLAG input of drive 0's or 1's 1581 CIA (the fast serial bus's clock).
void drive_cia1581_pulse_flag(int drive);
