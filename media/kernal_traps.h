// Kernal traps: BRK opcodes patched into the Kernal ROM that hand a routine
// (serial bus, tape) to the emulator.
//
// kernal_traps.cpp:          kernal_traps_setup, kernal_trap_dispatch
// trap_routines.cpp:         trap_serial_listen, trap_serial_send_byte, trap_serial_receive_byte,
//                            trap_serial_ready, trap_tape_find_header, trap_tape_receive
// kernal_traps_settings.cpp: kernal_traps_no_traps, kernal_traps_set_disabled,
//                            kernal_traps_register_resources, kernal_traps_register_options
#pragma once
#include <cstdint>

// One row of a trap table; a table ends with an all-zero row.
struct kernal_trap {
  const char *name;
  uint16_t address;         // ROM address of the routine replaced
  uint16_t resume_address;  // where the Kernal goes on after the trap
  uint8_t check[3];         // the bytes expected at the address before patching
  void (*routine)();
};

// Empties the list of installed traps and opens the log "Traps"; once, by
// machine set-up, before any trap is installed.
void kernal_traps_setup();

// The routines the machine's trap tables name. The serial bus and the tape
// layer are not emulated yet, so their tables are never installed and these
// are never reached; each logs that it is not there yet.
void trap_serial_listen();
void trap_serial_send_byte();
void trap_serial_receive_byte();
void trap_serial_ready();
void trap_tape_find_header();
void trap_tape_receive();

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
