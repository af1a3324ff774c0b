// Shared set-up of the memory-map tests: the memory unit's hooks and settings
// back at their defaults, recognisable ROM and cartridge images, and freshly
// built tables.
//
// mem_test_support.cpp: mem_test_reset, mem_test_fill_images, mem_test_open_log
#pragma once
#include <cstdint>

// Byte values that tell the sources apart in the memory-map tests.
constexpr uint8_t MEMTEST_RAM = 0x11;
constexpr uint8_t MEMTEST_BASIC = 0x22;
constexpr uint8_t MEMTEST_CHARGEN = 0x33;
constexpr uint8_t MEMTEST_KERNAL = 0x44;
constexpr uint8_t MEMTEST_ROML = 0x55;
constexpr uint8_t MEMTEST_ROMH = 0x66;

// Hooks, settings, watch counts and tape sense back to their defaults; the
// tables built and the port reset (configuration 7).
void mem_test_reset();
// Every ROM, cartridge image and RAM byte set to its source's value above.
void mem_test_fill_images();
// Opens the memory unit's log so that its messages reach a LogCapture.
void mem_test_open_log();
