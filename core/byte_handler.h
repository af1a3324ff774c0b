// Memory handlers of the CPU page tables: a reader takes a 16-bit address
// (already reduced to 0..$FFFF) and returns the byte there; a writer stores one.
// No context argument: each handler reaches its chip's state directly.
#pragma once
#include <cstdint>

typedef uint8_t (*byte_reader)(uint32_t addr);
typedef void (*byte_writer)(uint32_t addr, uint8_t value);
