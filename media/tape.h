// Tape images and the Kernal tape traps.
//
// tape_attach.cpp: tape_attach, tape_setup
#pragma once
#include <cstdint>

struct kernal_trap;

// The Kernal's tape locations, as the tape traps use them.
struct tape_kernal_locations {
  uint16_t buffer_pointer;  // tape buffer pointer
  uint16_t status;          // status byte
  uint16_t verify_flag;
  uint16_t irq_save;        // where the Kernal saves the IRQ vector
  int irq_value;
  uint16_t start_address;   // start address of the file
  uint16_t end_address;     // end address of the file
  uint16_t keyboard_buffer;
  uint16_t keyboard_count;
};

// Stores the locations and the tape trap rows and opens the log "Tape"; once,
// by machine set-up. The rows are not installed while tape images are not
// emulated (logged).
void tape_setup(const tape_kernal_locations *locations, const kernal_trap *tape_traps);
// Attaches a tape image, detaching the previous one; 0, or -1 (logged).
int tape_attach(const char *file_name);
