// The serial-bus device table: 16 units, the Kernal serial traps, and closing
// and detaching units. Bus units (virtual drives, the file-system device) are
// not emulated yet: every unit is "device not present".
//
// serial_bus.cpp: bus_units_setup, bus_unit_detach, bus_units_close_channels
#pragma once

struct kernal_trap;

// Opens the log "Serial" and keeps the serial trap rows; once, by machine set-up.
// The rows are not installed while no bus unit exists (the Kernal's own serial
// routines then run and find no device).
void bus_units_setup(const kernal_trap *serial_traps);
// Detaches a unit (8 to 11), or every unit in use with -1. 0.
int bus_unit_detach(int unit);
// Closes every open channel of every unit in use; at every RESET.
void bus_units_close_channels();
