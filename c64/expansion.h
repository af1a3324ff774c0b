// The expansion-port devices as the machine sees them: the RAM expansion unit,
// the cartridge, the IEEE-488 interface's TPI, and the C64 side of the serial
// bus and parallel cable. The machine registers their settings and options,
// sets them up once (which fills c64io_devices), resets them and saves or
// loads their snapshot modules through these calls.
//
// expansion.cpp: expansion_register_resources, expansion_register_options,
//                expansion_setup, expansion_reset, expansion_shutdown,
//                expansion_snapshot_save, expansion_snapshot_load
#pragma once

struct snap_file;

// The settings of the REU and the cartridge (REUsize, REUfilename,
// CartridgeType, CartridgeFile, ...).
int expansion_register_resources();
// Their command-line options.
int expansion_register_options();
// Fills c64io_devices with the REU, TPI and cartridge calls; call once before
// the first reset.
int expansion_setup();
// Resets the REU, the TPI and the cartridge (the cartridge's lines are applied
// again by the memory unit's cart_apply_start_mode at every reset).
void expansion_reset();
// Frees the REU memory and detaches the cartridge (saving the REU image first).
void expansion_shutdown();
// The cartridge modules ("CART..."); the REU and TPI modules are saved by the
// memory unit through c64io_devices.
int expansion_snapshot_save(snap_file *file);
int expansion_snapshot_load(snap_file *file);
