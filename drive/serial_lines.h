// The serial bus's lines as the C64 and the hardware-level drives share them.
// The machine owns the record; the drives read and write it through the
// machine links (drive_links in drive/drive.h).
#pragma once
#include <cstdint>

// Bit 4 ATN, bit 6 CLK, bit 7 DATA; 1 = released by that party.
struct iecbus_lines {
  uint8_t drive0_lines;   // what drive 8 puts on the bus (bits 6 and 7)
  uint8_t drive0_input;   // what drive 8's bus port reads (bit 0 DATA, 2 CLK, 7 ATN)
  uint8_t drive0_output;  // drive 8's last bus-port value, complemented
  uint8_t drive1_lines;
  uint8_t drive1_input;
  uint8_t drive1_output;
  uint8_t c64_outputs;    // ATN, CLK and DATA as CIA2 drives them
  uint8_t combined;       // wired AND of the C64's and both drives' lines
  uint8_t nodrive_port_a; // last value given to the no-drive writer
};
