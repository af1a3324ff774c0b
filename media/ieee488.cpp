// The IEEE-488 line bytes and the data byte of the sources.
#include "media/ieee488.h"

ieee_lines ieee_bus = {0, 0, 0, 0, 0, 0};

namespace {

uint8_t tpi_data = 0;  // what the C64's interface drives

}  // namespace

void set_atn(uint8_t mask) { ieee_bus.atn |= mask; }
void clr_atn(uint8_t mask) { ieee_bus.atn &= mask; }
void set_dav(uint8_t mask) { ieee_bus.dav |= mask; }
void clr_dav(uint8_t mask) { ieee_bus.dav &= mask; }
void set_eoi(uint8_t mask) { ieee_bus.eoi |= mask; }
void clr_eoi(uint8_t mask) { ieee_bus.eoi &= mask; }
void set_ndac(uint8_t mask) { ieee_bus.ndac |= mask; }
void clr_ndac(uint8_t mask) { ieee_bus.ndac &= mask; }
void set_nrfd(uint8_t mask) { ieee_bus.nrfd |= mask; }
void clr_nrfd(uint8_t mask) { ieee_bus.nrfd &= mask; }

void ieee_data_put_tpi(uint8_t value) {
  tpi_data = value;
  ieee_bus.data = tpi_data;
}
