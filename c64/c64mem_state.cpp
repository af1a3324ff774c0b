// The port, expansion-port and video-bank state of the memory map, and the
// stand-in video handlers used until the VIC-II is installed.
#include <cstdlib>

#include "c64/c64mem.h"

// Holds the shared state of the memory map and a table of fallback video handlers. The live table
// starts as a copy of the defaults, so register reads give $FF and RAM stores go through
// c64mem_store_ram until it is replaced.
cpu_io_port c64mem_port = {0, 0xFF, 0xFF};
int c64mem_tape_sense = 0;
int c64mem_motor_line = 0xFF;

int c64mem_exrom = 0;
int c64mem_game = 0;
int c64mem_ultimax = 0;
int c64mem_roml_bank = 0;
int c64mem_romh_bank = 0;
int c64mem_cart_ram_on = 0;
int c64mem_config_index = 7;
int c64mem_video_bank = 0;

namespace {

uint8_t stand_in_colour_ram[0x400];

uint8_t open_register_read(uint32_t) { return 0xFF; }
void ignored_store(uint32_t, uint8_t) {}

// Only the low four bits are stored; the upper four are random on each read. After storing $1E, a
// read gives $0E with any high nibble.
uint8_t stand_in_colour_read(uint32_t addr) {
  return static_cast<uint8_t>((std::rand() & 0xF0) | stand_in_colour_ram[addr & 0x3FF]);
}
void stand_in_colour_store(uint32_t addr, uint8_t value) {
  stand_in_colour_ram[addr & 0x3FF] = value & 0x0F;
}

}  // namespace

const c64mem_video_calls c64mem_video_defaults = {
    .register_read = open_register_read,
    .register_peek = open_register_read,
    .register_store = ignored_store,
    .colour_ram_read = stand_in_colour_read,
    .colour_ram_store = stand_in_colour_store,
    .ram_store = c64mem_store_ram,
    .ram_store_page39 = c64mem_store_ram,
    .ram_store_page3f = c64mem_store_ram,
    .select_bank = nullptr,
};

c64mem_video_calls c64mem_video = c64mem_video_defaults;
