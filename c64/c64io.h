// The expansion port's I/O pages: I/O-1 ($DE00-$DEFF) and I/O-2 ($DF00-$DFFF),
// with the emulator identification block, and the hooks through which the
// expansion-port devices (REU, IEEE-488 interface, cartridge) are reached.
//
// c64io.cpp:       c64io_devices, c64io1_read, c64io1_store, c64io2_read, c64io2_store
// c64io_emuid.cpp: c64io_emuid_read
#pragma once
#include <cstdint>

struct snap_file;

// What the memory unit calls in the expansion-port devices. The machine fills
// these in; an empty slot is a device that is not there (its reads fall through
// to the next source, its stores do nothing). The cartridge readers answer -1
// where the attached type has no register, so that the read falls through.
struct c64io_device_calls {
  // RAM expansion unit, while REU is on.
  uint8_t (*reu_read)(int reg);               // reu_read, reg = address AND $0F
  void (*reu_store)(int reg, uint8_t value);  // reu_store
  void (*reu_trigger_on_ff00)();              // after a CPU store to $FF00
  void (*reu_init)(int size);                 // reu_init, when REU is switched on
  int (*reu_allocated)();                     // non-zero once the REU's memory exists
  int (*reu_snapshot_save)(snap_file *file);  // "REU1764"
  int (*reu_snapshot_load)(snap_file *file);
  // IEEE-488 interface, while IEEE488 is on.
  uint8_t (*tpi_read)(int reg);               // tpi_read, reg = address AND 7
  void (*tpi_store)(int reg, uint8_t value);  // tpi_store
  int (*tpi_snapshot_save)(snap_file *file);  // "TPI"
  int (*tpi_snapshot_load)(snap_file *file);
  // Cartridge, by the attached type.
  int (*cart_io1_read)(uint32_t addr);  // a byte, or -1 for none
  void (*cart_io1_store)(uint32_t addr, uint8_t value);
  int (*cart_io2_read)(uint32_t addr);  // a byte, or -1 for none
  void (*cart_io2_store)(uint32_t addr, uint8_t value);
  void (*cart_release_freeze_nmi)();  // mode bit 6 of c64mem_apply_cart_lines
  void (*cart_apply_start_mode)();    // at every reset, after the tables are built
  int (*cart_attached)();             // non-zero while a cartridge is attached
};
extern c64io_device_calls c64io_devices;

uint8_t c64io1_read(uint32_t addr);
void c64io1_store(uint32_t addr, uint8_t value);
uint8_t c64io2_read(uint32_t addr);
void c64io2_store(uint32_t addr, uint8_t value);

// The identification block's byte at addr ($DFA0-$DFFF); a read of $DFFF
// inverts the stored byte first and returns it, so reads alternate $AA, $55.
uint8_t c64io_emuid_read(uint32_t addr);
