// Shared set-up of the expansion-port tests: the memory map with the
// expansion devices wired in, the interrupt record, and CRT files built from
// a list of chips.
//
// expansion_test_support.cpp: expansion_test_reset, expansion_all_ram, crt_chip_packet,
//                             crt_file
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The memory map at its defaults with recognisable images (mem_test_support),
// the REU, TPI and cartridge calls in c64io_devices, no cartridge, the main
// CPU's interrupt record cleared.
void expansion_test_reset();
// Configuration 0: every address is RAM.
void expansion_all_ram();

struct crt_chip {
  int bank;
  int load;   // load address
  int size;   // ROM size field (bytes)
  int data;   // bytes of data that follow (-1: size)
  uint8_t fill;
};
std::string crt_chip_packet(const crt_chip &chip);
// A CRT file of that hardware type with these chips.
std::string crt_file(int hardware_type, const std::vector<crt_chip> &chips);
