// The expansion-port devices as the machine sees them: the RAM expansion unit
// (reu.h), the cartridge (cart.h), the IEEE-488 interface's TPI (tpi.h) and
// the C64 side of the serial bus and parallel cable (iecbus.h). The machine
// registers their settings, sets them up once (which fills c64io_devices)
// and resets them through these calls.
//
// expansion.cpp: expansion_register_resources, expansion_register_options,
//                expansion_setup, expansion_reset, expansion_shutdown,
//                expansion_snapshot_save, expansion_snapshot_load
#pragma once

#include "c64/cart.h"
#include "c64/iecbus.h"
#include "c64/reu.h"
#include "c64/tpi.h"

struct snap_file;

// The cartridge's settings (CartridgeType, CartridgeFile): cart_register_resources,
// which registers them once whichever of the two is called. The REU and IEEE488
// settings belong to the memory unit.
int expansion_register_resources();
// The devices have no options of their own (the memory unit has -reu and
// -ieee488); 0.
int expansion_register_options();
// Fills c64io_devices with the REU, TPI and cartridge calls; call once before
// the first reset. 0.
int expansion_setup();
// The expansion port's part of the reset chain: tpi_reset (the REU is not
// touched by a reset; the cartridge's start mode is applied by the memory
// tables' build through c64io_devices). Call this or tpi_reset, not both.
void expansion_reset();
// At program exit: detaches the cartridge and frees the REU memory.
void expansion_shutdown();
// The REU ("REU1764") and TPI ("TPI") modules are written and read by the
// memory unit's snapshot through c64io_devices; the cartridge has no module.
// These add nothing and return 0.
int expansion_snapshot_save(snap_file *file);
int expansion_snapshot_load(snap_file *file);
