// The 512 KB RAM expansion unit at $DF00-$DF0F (mirrored through I/O-2): its
// registers, the DMA transfers between C64 memory and REU memory, the
// interrupt (main CPU source 9), the image file and the snapshot module
// "REU1764".
//
// reu.cpp:          reu, reu_log, reu_init, reu_allocated, reu_read, reu_store, reu_trigger_on_ff00,
//                   reu_shutdown
// reu_transfer.cpp: reu_transfer
// reu_image.cpp:    reu_set_image_name, reu_image_name, reu_load_image, reu_save_image
// reu_snapshot.cpp: reu_snapshot_save, reu_snapshot_load
#pragma once
#include <cstdint>

#include "core/log.h"

struct snap_file;

constexpr int REU_SIZE = 512 * 1024;  // fixed
constexpr int REU_REGISTERS = 16;

// Register numbers and bits.
constexpr int REU_STATUS = 0;
constexpr int REU_COMMAND = 1;
constexpr int REU_MASK = 9;
constexpr int REU_CONTROL = 10;
constexpr uint8_t REU_STATUS_IRQ = 0x80;
constexpr uint8_t REU_STATUS_END = 0x40;
constexpr uint8_t REU_STATUS_VERIFY = 0x20;
constexpr uint8_t REU_STATUS_SIZE = 0x10;
constexpr uint8_t REU_CMD_EXECUTE = 0x80;
constexpr uint8_t REU_CMD_AUTOLOAD = 0x20;
constexpr uint8_t REU_CMD_AT_ONCE = 0x10;

struct reu_unit {
  uint8_t regs[REU_REGISTERS];
  int size;          // bytes
  int armed;         // transfers waiting for a store to $FF00
  int in_transfer;   // a transfer is running: register stores start nothing
  uint8_t *ram;      // REU memory, zeroed when allocated; nullptr until the first use
  char *image_name;  // the REU image file, nullptr for none
};
extern reu_unit reu;
extern log_handle reu_log;  // "REU", LOG_NONE until the first initialisation

// size in bytes, 0 keeps the current one. Resets the registers; allocates the
// memory (and loads the image into it) only the first time.
void reu_init(int size);
// Non-zero once the memory has been allocated (it is kept for the whole run).
int reu_allocated();
uint8_t reu_read(int reg);
void reu_store(int reg, uint8_t value);
// After a CPU store to exactly $FF00: runs an armed transfer.
void reu_trigger_on_ff00();
// Frees the REU memory (program exit).
void reu_shutdown();

// One transfer by the command register; takes no emulated time.
void reu_transfer();

// The REU image file (no setting names it; nullptr clears it).
void reu_set_image_name(const char *name);
const char *reu_image_name();
// Reads exactly the unit's size from the image file into REU memory; 0 or -1
// (the memory is left unchanged on failure).
int reu_load_image();
// Writes REU memory to the image file when both exist; 0, or -1 (also
// when there is no name or no memory).
int reu_save_image();

int reu_snapshot_save(snap_file *file);
int reu_snapshot_load(snap_file *file);
