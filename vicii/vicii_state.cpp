// The VIC-II's one state record and its constant tables.
#include <array>

#include "vicii/vicii_chip.h"

vicii_chip vicii;

// Bits that each register does not implement, OR-ed in by the peek.
const uint8_t vicii_unimplemented_bits_default[64] = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0,    0,    0,    0,    0,    0,    0xC0, 0,    0x01, 0x70, 0xF0, 0,    0,    0,    0,    0,
    0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
};
uint8_t vicii_unimplemented_bits[64] = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0,    0,    0,    0,    0,    0,    0xC0, 0,    0x01, 0x70, 0xF0, 0,    0,    0,    0,    0,
    0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
};

// MC increment taken when y-expansion is cleared in cycle 15, by MC.
const int32_t vicii_crunch_table[64] = {
    1, 4, 3, 4, 1, 0, -1, 0, 1, 4, 3, 4, 1, 8,  7,   8,  1, 4, 3, 4, 1, 0, -1, 0, 1, 4, 3, 4, 1, -8, -9,  -8,
    1, 4, 3, 4, 1, 0, -1, 0, 1, 4, 3, 4, 1, 8,  7,   8,  1, 4, 3, 4, 1, 0, -1, 0, 1, 4, 3, 4, 1, -40, -41, 0,
};

namespace {

// How a DMA mask becomes the steps of its row: the sprites with DMA in index
// order form runs, a sprite joining the previous run when its index exceeds
// that run's last index by at most 2 (the bus is not handed back for so short
// a gap); a run a..b is the step {2a, 2(b - a + 1) + 3, a, b}: it begins 2a
// cycles after cycle 54 and steals two cycles for each sprite number from a to
// b and three more for taking the bus.
constexpr void build_row(int mask, vicii_dma_step row[4]) {
  int n = 0;
  int first = -1, last = -1;
  for (int i = 0; i < 8; i++) {
    if (!(mask & (1 << i))) continue;
    if (first >= 0 && i - last <= 2) {
      last = i;
      continue;
    }
    if (first >= 0) row[n++] = {2 * first, 2 * (last - first + 1) + 3, first, last};
    first = last = i;
  }
  if (first >= 0) row[n++] = {2 * first, 2 * (last - first + 1) + 3, first, last};
  for (; n < 4; n++) row[n] = {-1, -1, 0, 0};
}

constexpr vicii_dma_table make_table() {
  vicii_dma_table t{};
  for (int m = 0; m < 256; m++) build_row(m, t.rows[m]);
  return t;
}

}  // namespace

// Constant-initialised at compile time by build_row.
constinit const vicii_dma_table vicii_sprite_dma_table = make_table();

void vicii_dma_table_row(int mask, vicii_dma_step row[4]) { build_row(mask & 0xFF, row); }
