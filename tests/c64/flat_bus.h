// A flat 64 KiB test memory map for the main CPU: every page is plain RAM
// (main_ram) behind handlers that can log each access with its clock, the
// plain zero-page store included. Pages can be given other handlers.
//
// flat_bus.cpp: flat_bus_install, flat_bus_log, flat_bus_set_logging,
//               flat_bus_set_direct_fetch, flat_bus_set_page, flat_bus_read, flat_bus_write
#pragma once
#include <cstdint>
#include <vector>

#include "core/byte_handler.h"

struct bus_access {
  uint32_t clk;
  uint16_t addr;
  uint8_t value;
  char kind;          // 'r' read, 'w' store through the write table, 'z' plain zero-page store
  uint32_t rmw_flag;  // maincpu_rmw_flag during a store
};

// Makes the flat map the rows in force, with direct fetch allowed on every page,
// logging off, the CPU's board and monitor call records empty and the CPU's
// interrupt record and alarms set up.
void flat_bus_install();
std::vector<bus_access> &flat_bus_log();
void flat_bus_set_logging(bool on);
// Off: no page has a base, so every opcode fetch goes through the handlers.
void flat_bus_set_direct_fetch(bool on);
void flat_bus_set_page(int page, byte_reader reader, byte_writer writer);
// The RAM handlers themselves, for handlers that pass accesses on.
uint8_t flat_bus_read(uint32_t addr);
void flat_bus_write(uint32_t addr, uint8_t value);
