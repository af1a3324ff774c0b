// CIA1 ($DC00: keyboard, joysticks, light pen, tape FLAG, IRQ source 2) and
// CIA2 ($DD00: video bank, serial bus, parallel cable, NMI source 3) of the
// C64, both instances of the CIA template on the main CPU. Each has the
// template's operations under its prefix (cia1_register_store, cia2_setup, ...).
//
// cia1.cpp: cia1, the cia1_* operations, cia1_setup, cia1_set_extra_key_lines,
//           cia1_enable_extra_keys, cia_c64_video
// cia2.cpp: cia2, the cia2_* operations, cia2_setup, cia2_video_bank, cia2_drives
#pragma once
#include <cstdint>

#include "chips/cia.h"

struct snap_file;

extern cia_instance cia1;
extern cia_instance cia2;

CIA_DECLARE_OPERATIONS(cia1)
CIA_DECLARE_OPERATIONS(cia2)

// Stores the extra key lines (bits 0-2 select keyboard rows 8-10; 0 selects).
void cia1_set_extra_key_lines(uint8_t lines);
// Whether rows 8-10 are scanned; the C64 sets 0.
void cia1_enable_extra_keys(int enabled);

// The video bank (0-3) last passed to the bank setter.
int cia2_video_bank();

// What the CIAs call in the video chip; until the VIC-II fills these in, an
// empty slot does nothing.
struct cia_c64_video_calls {
  void (*catch_up_read)();                     // before every read and peek
  void (*catch_up_store)(uint32_t write_cycles);  // before every store
  void (*latch_light_pen)(uint32_t clk);       // CIA1 PB4 changed in write cycle clk
  void (*set_vic_bank)(int bank);              // c64mem_set_vic_bank
};
extern cia_c64_video_calls cia_c64_video;

// What CIA2 needs of the hardware-level drives (0 = unit 8, 1 = unit 9);
// empty slots mean no drive and no cable.
struct cia2_drive_calls {
  int (*parallel_cable_on)(int drive);             // the drive_unit's parallel-cable flag
  void (*execute)(int drive, uint32_t main_clk);   // drivecpu0_execute / drivecpu1_execute
};
extern cia2_drive_calls cia2_drives;
