// The drawing's state record and the lookup tables of the renderers and the
// sprite painter; every table entry is computed from its index alone.
#include <cstring>

#include "vicii/vicii_draw.h"

// Defines the raster state shared by the drawing code and fills the tables that turn pattern bits
// into pixels, masks and widened patterns. One build pass writes them all, and
// vicii_video_mode_changed runs it before installing the renderers. In a pattern the leftmost
// pixel is the highest bit.
vicii_raster_state vicii_raster;

uint8_t vicii_cell_pixels[4096][4];
uint16_t vicii_mc_pair_source[4][2][256];
uint16_t vicii_mc_fg_mask[2][256];
uint8_t vicii_pair_any_mask[256];
uint32_t vicii_bit_doubler[65536];
uint16_t vicii_pair_doubler[256];
uint64_t vicii_pixel_byte_mask[256];

void vicii_build_colour_tables() {
  for (int i = 0; i < 4096; i++) {
    const uint8_t fg = static_cast<uint8_t>(i >> 8), bg = static_cast<uint8_t>((i >> 4) & 15);
    // The index is fg, bg and four pattern bits: 0x16A gives 1, 6, 1, 6.
    for (int k = 0; k < 4; k++) vicii_cell_pixels[i][k] = ((i >> (3 - k)) & 1) ? fg : bg;
  }
  static const uint16_t hires_source[4] = {0, 4, 5, 3};
  for (int p = 0; p < 256; p++) {
    for (int j = 0; j < 4; j++) {
      const int pair = (p >> (6 - 2 * j)) & 3;
      vicii_mc_pair_source[j][0][p] = hires_source[pair];
      vicii_mc_pair_source[j][1][p] = static_cast<uint16_t>(pair);
    }
    uint16_t mc = 0;
    uint8_t any = 0;
    for (int j = 0; j < 4; j++) {
      const int shift = 6 - 2 * j;
      const int pair = (p >> shift) & 3;
      // The pair's high bit alone decides here: 0x1B (00 01 10 11) gives mc 0x0F, while any
      // becomes 0x3F.
      if (pair & 2) mc = static_cast<uint16_t>(mc | (3 << shift));
      if (pair) any = static_cast<uint8_t>(any | (3 << shift));
    }
    vicii_mc_fg_mask[0][p] = static_cast<uint16_t>(p);
    vicii_mc_fg_mask[1][p] = mc;
    vicii_pair_any_mask[p] = any;
  }
  for (uint32_t i = 0; i < 65536; i++) {
    uint32_t v = 0;
    for (int b = 0; b < 16; b++)
      if (i & (1u << b)) v |= 3u << (2 * b);
    vicii_bit_doubler[i] = v;
  }
  for (int p = 0; p < 256; p++) {
    uint16_t v = 0;
    for (int j = 0; j < 4; j++) {
      const uint16_t pair = static_cast<uint16_t>((p >> (6 - 2 * j)) & 3);
      // Each pair is repeated beside itself: 0x1B becomes 0x05AF.
      v = static_cast<uint16_t>(v | ((pair << 2 | pair) << (12 - 4 * j)));
    }
    vicii_pair_doubler[p] = v;
    uint8_t bytes[8];
    for (int k = 0; k < 8; k++) bytes[k] = ((p << k) & 0x80) ? 0xFF : 0x00;
    // Copying bytes keeps the leftmost pixel at the lowest address on either byte order.
    std::memcpy(&vicii_pixel_byte_mask[p], bytes, sizeof bytes);
  }
}
