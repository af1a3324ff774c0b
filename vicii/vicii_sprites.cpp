// The sprite painter: the sprites with DMA in the line, painted over the
// graphics with their priority among themselves and against the foreground
// mask, and the sprite-sprite and sprite-background collisions they make.
//
// Every sprite of the line becomes two words with pixel k of the sprite in
// bit 63 - k: its pixel data (one bit per pixel, or one bit pair per two
// pixels for a multicolour sprite, x-expansion already applied) and its
// opaque pixels. A sprite covers the sprites with higher numbers at its
// opaque pixels whether or not it is itself drawn there, so the pixels a
// sprite may draw are its opaque ones minus those of every lower-numbered
// sprite (the other's word shifted by the distance of the two), minus the
// foreground for a sprite behind it; two sprites collide where those words
// meet. The pixels are then written eight at a time through a byte mask.
// Lines that are not shown need only the opaque words.
#include <bit>

#include "vicii/vicii_draw_internal.h"

namespace {

constexpr int SPRITE_WIDTH = 24;     // pixels of an unexpanded sprite
constexpr int PIXEL_GROUP = 8;       // pixels written by one store
constexpr uint64_t PAIR_LOW_BITS = 0x5555555555555555ULL;
constexpr uint64_t EVERY_BYTE = 0x0101010101010101ULL;

// The sprites of one line, in the order of their numbers.
struct line_sprites {
  int count;
  const vicii_sprite *sprite[8];
  uint8_t bit[8];      // 1 << sprite number
  int32_t x[8];        // line x of pixel 0
  uint64_t opaque[8];  // opaque pixels, pixel 0 in bit 63
  uint64_t data[8];    // pixel data, pixel 0 in bit 63 (pairs for multicolour)
};

// The foreground mask bits under pixels x .. x + 63 of the line, pixel x in
// bit 63. Bit p of the mask's bit stream is pixel u = p - 88 of the graphics
// (u = x - XSCROLL - 32), so p is never negative for x >= -47.
inline uint64_t mask_bits(const uint8_t *mask, int x) {
  const int p = x - vicii.xscroll - 32 + 8 * VICII_MASK_LEAD;
  uint64_t w;
  std::memcpy(&w, mask + (p >> 3), sizeof w);
  if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
  return w << (p & 7);
}

// The pixel data of a sprite: its 24 data bits, doubled for x-expansion
// (every bit, or every bit pair for a multicolour sprite).
inline uint64_t sprite_data_word(const vicii_sprite &s, const uint8_t *d) {
  if (!s.x_expand)
    return ((static_cast<uint64_t>(d[0]) << 16) | (static_cast<uint64_t>(d[1]) << 8) | d[2]) << 40;
  if (s.multicolour)
    return ((static_cast<uint64_t>(vicii_pair_doubler[d[0]]) << 32) |
            (static_cast<uint64_t>(vicii_pair_doubler[d[1]]) << 16) | vicii_pair_doubler[d[2]])
           << 16;
  return ((static_cast<uint64_t>(vicii_bit_doubler[(d[0] << 8) | d[1]]) << 16) |
          vicii_bit_doubler[d[2]])
         << 16;
}

// Both bits of every pair whose pair value is set in `pairs` (low bit of each pair).
inline uint64_t both_bits(uint64_t pairs) { return pairs | (pairs << 1); }

// The opaque pixels of a sprite's pixel data: every set bit, or both
// pixels of every pair that is not 00.
inline uint64_t opaque_pixels(const vicii_sprite &s, uint64_t data) {
  if (!s.multicolour) return data;
  return both_bits((data | (data >> 1)) & PAIR_LOW_BITS);
}

// The sprites with DMA in the line and a position that is drawn.
void collect(line_sprites *ls) {
  ls->count = 0;
  for (int n = 0; n < 8; n++) {
    const uint8_t m = static_cast<uint8_t>(1u << n);
    const vicii_sprite &s = vicii.sprites[n];
    if (!(vicii.sprite_dma & m) || s.x > 383) continue;
    const uint64_t data = sprite_data_word(s, vicii.sprite_data + 4 * n);
    const int i = ls->count++;
    ls->sprite[i] = &s;
    ls->bit[i] = m;
    ls->x[i] = s.x;
    ls->data[i] = data;
    ls->opaque[i] = opaque_pixels(s, data);
  }
}

// A sprite's pixel word moved into the frame of a sprite `dx` pixels to
// its right (dx negative: to its left); nothing of it lies there beyond 63.
inline uint64_t shifted(uint64_t bits, int32_t dx) {
  if (dx >= 64 || dx <= -64) return 0;
  return dx >= 0 ? bits << dx : bits >> -dx;
}

// The pixels of sprite i that lower-numbered sprites cover; the pairs that
// meet go into *ss.
inline uint64_t covered(const line_sprites &ls, int i, uint8_t *ss) {
  uint64_t cover = 0;
  for (int j = 0; j < i; j++) {
    const uint64_t other = shifted(ls.opaque[j], ls.x[i] - ls.x[j]);
    if (other & ls.opaque[i]) *ss = static_cast<uint8_t>(*ss | ls.bit[i] | ls.bit[j]);
    cover |= other;
  }
  return cover;
}

// The colour bytes of eight pixels of a multicolour sprite from the eight
// bits (four pairs) of its pixel data.
inline uint64_t pair_colours(uint8_t pairs, uint64_t mc1, uint64_t colour, uint64_t mc2) {
  const unsigned lo = pairs & 0x55u, hi = (pairs >> 1) & 0x55u;
  return (vicii_pixel_byte_mask[(lo & ~hi) * 3] & mc1) |
         (vicii_pixel_byte_mask[(hi & ~lo) * 3] & colour) |
         (vicii_pixel_byte_mask[(hi & lo) * 3] & mc2);
}

// Writes the pixels of `draw` (pixel 0 in bit 63) at p, eight at a time.
void write_pixels(uint8_t *p, const vicii_sprite &s, uint64_t data, uint64_t draw) {
  const int groups = (SPRITE_WIDTH << (s.x_expand ? 1 : 0)) / PIXEL_GROUP;
  const uint64_t colour = EVERY_BYTE * static_cast<uint8_t>(s.colour);
  const uint64_t mc1 = EVERY_BYTE * static_cast<uint8_t>(vicii.sprite_mc1),
                 mc2 = EVERY_BYTE * static_cast<uint8_t>(vicii.sprite_mc2);
  for (int g = 0; g < groups; g++, p += PIXEL_GROUP) {
    const int shift = 64 - PIXEL_GROUP * (g + 1);
    const uint8_t bits = static_cast<uint8_t>(draw >> shift);
    if (!bits) continue;
    const uint64_t m = vicii_pixel_byte_mask[bits];
    const uint64_t c =
        s.multicolour ? pair_colours(static_cast<uint8_t>(data >> shift), mc1, colour, mc2) : colour;
    uint64_t old;
    std::memcpy(&old, p, sizeof old);
    const uint64_t v = (old & ~m) | (c & m);
    std::memcpy(p, &v, sizeof v);
  }
}

// Publishes the line's collision bits into the line fields and the latches.
inline void record_collisions(uint8_t ss, uint8_t sb) {
  vicii.line_ss_collisions = ss;
  vicii.line_sb_collisions = sb;
  vicii.ss_collisions |= ss;
  vicii.sb_collisions |= sb;
}

void paint(uint8_t *line, const uint8_t *mask) {
  vicii.line_ss_collisions = vicii.line_sb_collisions = 0;
  if (!vicii.sprite_dma) return;
  line_sprites ls;
  collect(&ls);
  uint8_t ss = 0, sb = 0;
  for (int i = 0; i < ls.count; i++) {
    const vicii_sprite &s = *ls.sprite[i];
    const uint64_t fg = mask_bits(mask, ls.x[i]);
    if (!vicii.idle_state && (ls.opaque[i] & fg)) sb = static_cast<uint8_t>(sb | ls.bit[i]);
    uint64_t draw = ls.opaque[i] & ~covered(ls, i, &ss);
    if (s.in_background) draw &= ~fg;
    if (draw) write_pixels(line + ls.x[i], s, ls.data[i], draw);
  }
  record_collisions(ss, sb);
}

}  // namespace

void vicii_paint_sprites_against(const uint8_t *mask) { paint(vicii_raster.line_ptr, mask); }

void vicii_paint_sprites() { paint(vicii_raster.line_ptr, vicii_raster.fg_mask); }

// Lines not shown have no foreground: only sprite-sprite collisions occur.
void vicii_sprite_collisions_only() {
  vicii.line_ss_collisions = vicii.line_sb_collisions = 0;
  if (!vicii.sprite_dma) return;
  line_sprites ls;
  collect(&ls);
  uint8_t ss = 0;
  for (int i = 1; i < ls.count; i++) covered(ls, i, &ss);
  record_collisions(ss, 0);
}
