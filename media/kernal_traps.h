// Kernal traps: BRK opcodes patched into the Kernal ROM that hand a routine
// (serial bus, tape) to the emulator.
//
// kernal_traps.cpp:          kernal_trap_dispatch
// kernal_traps_settings.cpp: kernal_traps_no_traps, kernal_traps_set_disabled,
//                            kernal_traps_register_resources, kernal_traps_register_options
#pragma once

// Called by the main CPU on a BRK at a Kernal address, with its registers
// exported in maincpu_registers. 0 when a trap ran (the exported program counter
// then holds its resume address), -1 when no trap is installed there.
int kernal_trap_dispatch();

// NoTraps: 1 lifts every installed trap from the Kernal image, 0 installs them
// again. The memory unit forces it to 1 while a Kernal image is loaded or saved.
extern int kernal_traps_no_traps;
// The setter of NoTraps; 0.
int kernal_traps_set_disabled(int value);
// NoTraps and the options "-traps" and "+traps". 0 or -1.
int kernal_traps_register_resources();
int kernal_traps_register_options();
