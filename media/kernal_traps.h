// Kernal traps: BRK opcodes patched into the Kernal ROM that hand a routine
// (serial bus, tape) to the emulator.
//
// kernal_traps.cpp: kernal_trap_dispatch
#pragma once

// Called by the main CPU on a BRK at a Kernal address, with its registers
// exported in maincpu_registers. 0 when a trap ran (the exported program counter
// then holds its resume address), -1 when no trap is installed there.
int kernal_trap_dispatch();
