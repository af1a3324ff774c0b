// The C64 side of the serial (IEC) bus and of the parallel cable to the
// hardware-level drives: the line record shared with the drives, the writer
// CIA2 calls with its port A value, and the parallel byte of CIA2 port B.
//
// iecbus.cpp: iecbus_state_ptr, iecbus_c64_writers, iecbus_writer_index,
//             iecbus_c64_write_nodrive, iecbus_c64_read, iecbus_c64_load_lines,
//             iecbus_pick_c64_writer, iecbus_offered_buses, parcable_c64_write,
//             parcable_c64_read, parcable_c64_strobe, parcable_c64_load
// Inline here: iecbus_c64_write
//
// So far only the forms without hardware-level drives exist: the writer index
// stays 0 and every writer row is the no-drive writer.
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

typedef void (*iecbus_c64_writer)(uint8_t value);

extern const iecbus_c64_writer iecbus_c64_writers[4];
extern int iecbus_writer_index;

iecbus_lines *iecbus_state_ptr();
// value: the complement of CIA2's port A pins; bit 3 ATN, 4 CLK, 5 DATA (1 = released).
void iecbus_c64_write_nodrive(uint8_t value);
// CIA2 port A input bits 6 (CLK) and 7 (DATA).
uint8_t iecbus_c64_read();
// Restores the C64 outputs from a port A value without signalling.
void iecbus_c64_load_lines(uint8_t value);
int iecbus_pick_c64_writer();
int iecbus_offered_buses();

void parcable_c64_write(uint8_t value);
uint8_t parcable_c64_read();
void parcable_c64_strobe();
void parcable_c64_load(uint8_t value);

// The writer the current drive configuration selected.
inline void iecbus_c64_write(uint8_t value) { iecbus_c64_writers[iecbus_writer_index](value); }
