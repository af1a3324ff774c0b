// The tape slot: a T64 image served to the Kernal through the tape traps, or
// a TAP image played by the datasette (the tape traps are out of the Kernal
// while a TAP image is attached).
//
// tape_attach.cpp:   tape_setup, tape_shutdown, tape_attach, tape_detach, tape_image_name,
//                    tape_attached_t64, tape_log_handle, tape_locations_in_use
// trap_routines.cpp: trap_tape_find_header, trap_tape_receive (declared in kernal_traps.h)
#pragma once
#include <cstdint>

#include "core/log.h"

struct kernal_trap;
struct tape_image_file;

// The Kernal's tape locations, as the tape traps use them.
struct tape_kernal_locations {
  uint16_t buffer_pointer;  // tape buffer pointer
  uint16_t status;          // status byte
  uint16_t verify_flag;
  uint16_t irq_save;        // where the Kernal saves the IRQ vector, 0 = none
  int irq_value;
  uint16_t start_address;   // start address of the file
  uint16_t end_address;     // end address of the file
  uint16_t keyboard_buffer;
  uint16_t keyboard_count;
};

// Keeps the locations and the tape trap rows, adds the rows to the Kernal and
// opens the log "Tape"; by machine set-up. 0.
int tape_setup(const tape_kernal_locations *locations, const kernal_trap *tape_traps);
// Detaches the tape and removes the rows; 0, or -1 when not set up.
int tape_shutdown();
// Attaches a T64 or else a TAP image, detaching what was attached; 0, or -1
// (the attached tape then stays).
int tape_attach(const char *file_name);
// The close result of the detached image, or 0 when none was attached.
int tape_detach();
// The attached image's file name, or nullptr.
const char *tape_image_name();

// For the trap routines.
tape_image_file *tape_attached_t64();
log_handle tape_log_handle();
const tape_kernal_locations &tape_locations_in_use();
