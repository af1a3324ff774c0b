// The sprite painter: the sprites with DMA in the line, painted over the
// graphics with their priority among themselves and against the foreground
// mask, and the sprite-sprite and sprite-background collisions they make.
#include "vicii/vicii_draw_internal.h"

namespace {

// The foreground mask bits under pixels x .. x + 63 of the line, pixel x in
// bit 63. Bit p of the mask's bit stream is pixel u = p - 88 of the graphics
// (u = x - XSCROLL - 32), so p is never negative for x >= -47.
inline uint64_t mask_bits(const uint8_t *mask, int x) {
  const int p = x - vicii.xscroll - 32 + 8 * VICII_MASK_LEAD;
  const uint8_t *b = mask + (p >> 3);
  uint64_t w = 0;
  for (int i = 0; i < 8; i++) w = (w << 8) | b[i];
  return w << (p & 7);
}

// The sprite's pixels as colours (0xFF transparent) into px[0..width-1] and
// its opaque pixels as bits (pixel 0 in bit 63).
int sprite_pixels(const vicii_sprite &s, const uint8_t *data, uint8_t px[48], uint64_t *opaque) {
  const uint32_t d = (static_cast<uint32_t>(data[0]) << 16) | (static_cast<uint32_t>(data[1]) << 8) | data[2];
  const int expand = s.x_expand ? 1 : 0;
  const int width = 24 << expand;
  uint64_t bits = 0;
  if (s.multicolour) {
    const uint8_t colours[4] = {0xFF, static_cast<uint8_t>(vicii.sprite_mc1),
                                static_cast<uint8_t>(s.colour), static_cast<uint8_t>(vicii.sprite_mc2)};
    for (int k = 0; k < width; k++) {
      const int j = (k >> expand) >> 1;
      const int pair = static_cast<int>((d >> (22 - 2 * j)) & 3);
      px[k] = colours[pair];
      if (pair) bits |= 1ULL << (63 - k);
    }
  } else {
    for (int k = 0; k < width; k++) {
      const int on = static_cast<int>((d >> (23 - (k >> expand))) & 1);
      px[k] = on ? static_cast<uint8_t>(s.colour) : 0xFF;
      if (on) bits |= 1ULL << (63 - k);
    }
  }
  *opaque = bits;
  return width;
}

void paint(uint8_t *line, const uint8_t *mask) {
  vicii.line_ss_collisions = vicii.line_sb_collisions = 0;
  if (!vicii.sprite_dma) return;
  uint8_t *occupancy = vicii_raster.sprite_occupancy + 48;
  std::memset(vicii_raster.sprite_occupancy, 0, sizeof vicii_raster.sprite_occupancy);
  uint8_t ss = 0, sb = 0;
  for (int n = 0; n < 8; n++) {
    const uint8_t m = static_cast<uint8_t>(1u << n);
    const vicii_sprite &s = vicii.sprites[n];
    if (!(vicii.sprite_dma & m) || s.x > 383) continue;
    uint8_t px[48];
    uint64_t opaque;
    const int width = sprite_pixels(s, vicii.sprite_data + 4 * n, px, &opaque);
    const uint64_t fg = mask_bits(mask, s.x);
    if (!vicii.idle_state && (opaque & fg)) sb |= m;
    uint8_t collected = 0;
    for (int k = 0; k < width; k++) {
      if (px[k] == 0xFF) continue;
      const int x = s.x + k;
      const uint8_t o = occupancy[x];
      const bool under_fg = (fg >> (63 - k)) & 1;
      if (o == 0 && !(s.in_background && under_fg)) line[x] = px[k];
      collected |= o;
      occupancy[x] = static_cast<uint8_t>(o | m);
    }
    if (collected) ss |= static_cast<uint8_t>(collected | m);
  }
  vicii.line_ss_collisions = ss;
  vicii.line_sb_collisions = sb;
  vicii.ss_collisions |= ss;
  vicii.sb_collisions |= sb;
}

}  // namespace

void vicii_paint_sprites_against(const uint8_t *mask) { paint(vicii_raster.line_ptr, mask); }

void vicii_paint_sprites() { paint(vicii_raster.line_ptr, vicii_raster.fg_mask); }

void vicii_sprite_collisions_only() {
  paint(vicii_raster.scratch_line + 48, vicii_raster.empty_fg_mask);
}
