// Kernal traps: BRK opcodes patched into the Kernal ROM that hand a routine
// (serial bus, tape) to the emulator.
//
// kernal_traps.cpp:          kernal_traps_setup, kernal_trap_add, kernal_trap_remove,
//                            kernal_trap_dispatch, kernal_trap_patch_rom,
//                            kernal_trap_unpatch_rom, kernal_traps_set_disabled
// kernal_traps_settings.cpp: kernal_traps_no_traps, kernal_traps_register_resources,
//                            kernal_traps_register_options
// trap_routines.cpp:         trap_tape_find_header, trap_tape_receive
// serial_traps.cpp:          trap_serial_listen, trap_serial_send_byte,
//                            trap_serial_receive_byte, trap_serial_ready (serial_bus.h)
#pragma once
#include <cstdint>

// One row of a trap table; a table ends with a row whose routine is nullptr.
struct kernal_trap {
  const char *name;
  uint16_t address;         // ROM address of the routine replaced; the BRK goes here
  uint16_t resume_address;  // where the CPU goes on after the trap routine
  uint8_t check[3];         // the bytes expected at the address; the first is put back on removal
  void (*routine)();        // works on maincpu_registers and the emulated memory
};

// Empties the list of installed traps and opens the log "Traps"; once, by
// machine set-up, before the serial bus and the tape layer add their rows.
void kernal_traps_setup();
// Puts the row in front of the list and, unless NoTraps is set, patches it
// into the Kernal image (a ROM whose bytes differ is logged; the row stays
// listed, unpatched). 0.
int kernal_trap_add(const kernal_trap *row);
// Unlinks the newest listed row with the row's address; the ROM gets its first
// check byte back when that row was patched. 0, or -1 when none is listed.
int kernal_trap_remove(const kernal_trap *row);
// Called by the main CPU on a BRK at a Kernal address, with its registers
// exported in maincpu_registers: runs the newest patched row at the exported
// program counter and sets the program counter to its resume address. 0 when
// a trap ran, -1 when none is patched there (an ordinary BRK).
int kernal_trap_dispatch();
// Compares the ROM bytes with the row's check bytes and writes the BRK; 0, or
// -1 (logged) on a mismatch. Unpatching writes the first check byte back when
// the ROM holds the BRK; 0, or -1 (logged, ROM unchanged) when it does not.
int kernal_trap_patch_rom(const kernal_trap *row);
int kernal_trap_unpatch_rom(const kernal_trap *row);

// The routines of the machine's tape trap table (see tape.h).
void trap_tape_find_header();
void trap_tape_receive();

// NoTraps: 1 lifts every patched trap from the Kernal image, 0 patches every
// listed row again. The memory unit sets it to 1 while a Kernal image is
// loaded or saved and back afterwards; it may be set before set-up.
extern int kernal_traps_no_traps;
// The setter of NoTraps; 0.
int kernal_traps_set_disabled(int value);
// NoTraps and the options "-traps" and "+traps". 0 or -1.
int kernal_traps_register_resources();
int kernal_traps_register_options();
