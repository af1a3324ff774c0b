// The IEEE-488 bus lines as the C64 side drives them: per control line the
// mask of the sources asserting it, and the data byte as the OR of the bytes
// the sources drive. This is the bus's least form: the line bytes and the
// data byte only; the bus state machine and the devices on it come with the
// bus itself.
//
// ieee488.cpp: ieee_bus, set_atn, clr_atn, set_dav, clr_dav, set_eoi, clr_eoi,
//              set_ndac, clr_ndac, set_nrfd, clr_nrfd, ieee_data_put_tpi
#pragma once
#include <cstdint>

// A control byte is non-zero while any source asserts that line.
struct ieee_lines {
  uint8_t eoi;
  uint8_t ndac;
  uint8_t nrfd;
  uint8_t dav;
  uint8_t atn;
  uint8_t data;
};
extern ieee_lines ieee_bus;

// set_*: assert for the sources in the mask; clr_*: AND the mask into the line.
void set_atn(uint8_t mask);
void clr_atn(uint8_t mask);
void set_dav(uint8_t mask);
void clr_dav(uint8_t mask);
void set_eoi(uint8_t mask);
void clr_eoi(uint8_t mask);
void set_ndac(uint8_t mask);
void clr_ndac(uint8_t mask);
void set_nrfd(uint8_t mask);
void clr_nrfd(uint8_t mask);
// The byte the TPI drives; the bus byte becomes the OR of every source's byte.
void ieee_data_put_tpi(uint8_t value);
