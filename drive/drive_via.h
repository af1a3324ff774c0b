// The drives' four VIAs: VIA1D0 and VIA1D1, the bus VIAs of drives 0 (unit 8)
// and 1 (unit 9), and VIA2D0 and VIA2D1, their disk-controller VIAs. Each is
// an instance of the VIA template (chips/via.h) on its drive's clock, alarm
// queue, clock guard and interrupt lines, with the port code of its role.
//
// drive_via_setup.cpp: via1d0_state, via1d1_state, via2d0_state, via2d1_state, the prefixed
//                      operations of the four instances (via1d0_register_store, ...),
//                      drive_vias_setup, drive_via1_signal_line
// drive_via1.cpp:      drive_bus_via_hooks, drive_bus_vias, via1d0_set_ieee_atn,
//                      via1d1_set_ieee_atn, via1d0_output_port_b, via1d1_output_port_b
// drive_via2.cpp:      drive_disk_via_hooks
// Inline here: drive_via_drive.
#pragma once
#include <cstdint>

#include "chips/via.h"
#include "drive/drive_context.h"

struct iecbus_lines;

extern via_state via1d0_state, via1d1_state, via2d0_state, via2d1_state;

VIA_DECLARE_OPERATIONS(via1d0)
VIA_DECLARE_OPERATIONS(via1d1)
VIA_DECLARE_OPERATIONS(via2d0)
VIA_DECLARE_OPERATIONS(via2d1)

// The bus VIA's own fields beside the template's.
struct drive_bus_via {
  via_state *via;
  int32_t is_out;        // a 2031 is talking (port B bit 4 of the last output)
  iecbus_lines *iecbus;  // the serial-bus record, or nullptr for a 2031
};
// Index = drive number.
extern drive_bus_via drive_bus_vias[DRIVE_COUNT];

// Port hooks of the bus VIA (drive_via1.cpp) and of the disk-controller VIA
// (drive_via2.cpp); the instance's drive is found from its state record.
extern const via_hooks drive_bus_via_hooks;
extern const via_hooks drive_disk_via_hooks;

// The IEEE-488 ATN line changed (level 1 = asserted); only a 2031 acts.
void via1d0_set_ieee_atn(int level);
void via1d1_set_ieee_atn(int level);
// A port B value driven onto the bus without comparing it with pb_out.
void via1d0_output_port_b(uint8_t value);
void via1d1_output_port_b(uint8_t value);

// The four instances on their drive CPUs (once per program, for each drive
// whose processor has its clock, queue, guard and interrupt lines), and their
// handlers and resets in slots via1 and via2 of drivecpu_boards; the C64
// side's ATN and cable strobe reach the bus VIAs from then on.
void drive_vias_setup();
// A control line of drive 0's or 1's bus VIA (the IEEE-488 bus's ATN, say).
void drive_via1_signal_line(int drive, int line, int level);
// The drive (0 or 1) of an instance's state record.
inline int drive_via_drive(const via_state *via) {
  return via == &via1d1_state || via == &via2d1_state ? 1 : 0;
}
