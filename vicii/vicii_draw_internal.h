// Helpers shared by the renderers of the video modes: where a column lies
// in the line, the cell writers, the cache's block comparison and the
// sprite pass that ends every full draw.
#pragma once
#include <cstring>

#include "vicii/vicii_draw.h"

// The first pixel of character column c in the current line.
inline uint8_t *vicii_column_ptr(int c) {
  return vicii_raster.line_ptr + 32 + vicii.xscroll + 8 * c;
}

// A hires cell: set bits fg, clear bits bg (two 4-pixel stores).
inline void vicii_put_hires(uint8_t *p, int fg, int bg, uint8_t pattern) {
  const int base = (fg << 8) | (bg << 4);
  std::memcpy(p, vicii_cell_pixels[base | (pattern >> 4)], 4);
  std::memcpy(p + 4, vicii_cell_pixels[base | (pattern & 15)], 4);
}

// The six pixel pairs of a multicolour cell: (bg,bg) (s1,s1) (s2,s2) (fg,fg) (bg,fg) (fg,bg).
struct vicii_pixel_pairs {
  uint8_t pair[6][2];
};
inline vicii_pixel_pairs vicii_make_pairs(int bg, int s1, int s2, int fg) {
  const uint8_t b = static_cast<uint8_t>(bg), a = static_cast<uint8_t>(s1),
                c = static_cast<uint8_t>(s2), f = static_cast<uint8_t>(fg);
  return {{{b, b}, {a, a}, {c, c}, {f, f}, {b, f}, {f, b}}};
}
// Four 2-pixel stores; kind 1 for a multicolour cell, 0 for a hires one.
inline void vicii_put_pairs(uint8_t *p, const vicii_pixel_pairs &pairs, int kind, uint8_t pattern) {
  for (int j = 0; j < 4; j++)
    std::memcpy(p + 2 * j, pairs.pair[vicii_mc_pair_source[j][kind][pattern]], 2);
}

// Foreground only: set bits of a hires pattern in the colour.
inline void vicii_put_fg_bits(uint8_t *p, int colour, uint8_t pattern) {
  for (int i = 0; i < 8; i++)
    if (pattern & (0x80 >> i)) p[i] = static_cast<uint8_t>(colour);
}
// Foreground only: pairs 01, 10 and 11 of a multicolour pattern.
inline void vicii_put_fg_pairs(uint8_t *p, const vicii_pixel_pairs &pairs, uint8_t pattern) {
  for (int j = 0; j < 4; j++) {
    const int pair = (pattern >> (6 - 2 * j)) & 3;
    if (pair) std::memcpy(p + 2 * j, pairs.pair[pair], 2);
  }
}

// Compares 40 live bytes with the store: forced, all are stored (0..39);
// otherwise from the first differing column on every differing byte is
// stored and first..last widened over them. 1 when anything was stored.
inline int vicii_compare_block(uint8_t *store, const uint8_t *live, int *first, int *last,
                               int force) {
  if (force) {
    std::memcpy(store, live, 40);
    *first = 0;
    *last = 39;
    return 1;
  }
  int c = 0;
  while (c < 40 && store[c] == live[c]) c++;
  if (c == 40) return 0;
  if (c < *first) *first = c;
  for (; c < 40; c++) {
    if (store[c] != live[c]) {
      store[c] = live[c];
      if (c > *last) *last = c;
    }
  }
  return 1;
}

// The result of a cache check: an unchanged line's collisions still count.
inline int vicii_cache_result(vicii_cache_line *r, int changed) {
  if (!changed) {
    vicii.ss_collisions |= r->ss_collisions;
    vicii.sb_collisions |= r->sb_collisions;
  }
  return changed;
}

// The end of redraw_span: sprites against the record's mask, collisions kept.
inline void vicii_redraw_sprites(vicii_cache_line *r) {
  vicii_paint_sprites_against(r->fg_mask);
  r->ss_collisions = vicii.line_ss_collisions;
  r->sb_collisions = vicii.line_sb_collisions;
}

// Pattern of column c in the text modes (code masked by the caller).
inline uint8_t vicii_char_pattern(uint8_t code) {
  return vicii.chargen_ptr[code * 8 + vicii.rc];
}
// Bitmap byte of column c, wrapping at 8 KB.
inline uint8_t vicii_bitmap_pattern(int c) {
  return vicii.bitmap_ptr[(vicii.vcbase * 8 + vicii.rc + 8 * c) & 8191];
}
