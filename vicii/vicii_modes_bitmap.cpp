// The bitmap renderers: standard bitmap (mode 2) and multicolour bitmap (mode 3).
#include "vicii/vicii_draw_internal.h"

namespace {

// Copies the 40 pattern bytes of the current line into one array, so that both bitmap fill
// functions can hand them to vicii_compare_block as a single block. The caller's array must hold
// 40 bytes.
void live_bitmap(uint8_t out[40]) {
  for (int c = 0; c < 40; c++) out[c] = vicii_bitmap_pattern(c);
}

// ---- mode 2: standard bitmap ----

void std_bitmap_columns(uint8_t *mask, int first, int last) {
  // p has to start at the column of first and advance 8 pixels for each c, or colours and patterns
  // land in the wrong cell.
  uint8_t *p = vicii_column_ptr(first);
  for (int c = first; c <= last; c++, p += 8) {
    const uint8_t pattern = vicii_bitmap_pattern(c);
    const uint8_t code = vicii.matrix_buf[c];
    // Both colours come from the matrix byte: set bits take the high nibble, clear bits the low
    // one. Code 0x1E gives colour 1 on colour 14.
    vicii_put_hires(p, code >> 4, code & 15, pattern);
    mask[VICII_MASK_LEAD + c] = pattern;
  }
}

// The columns come first because they fill the mask that the sprites are then painted against.
void draw_std_bitmap() {
  std_bitmap_columns(vicii_raster.fg_mask, 0, 39);
  vicii_paint_sprites_against(vicii_raster.fg_mask);
}

// An empty range (first > last) means that no column has to be redrawn; the sprites are still
// redrawn. The mask goes into the record r, not into vicii_raster.
void draw_std_bitmap_cached(vicii_cache_line *r, int first, int last) {
  if (first <= last) std_bitmap_columns(r->fg_mask, first, last);
  vicii_redraw_sprites(r);
}

// The whole cell with both colours.
void draw_std_bitmap_foreground(int first, int last) {
  std_bitmap_columns(vicii_raster.fg_mask, first, last);
}

// Codes compare by both nibbles; a column differs when either does.
int compare_codes(vicii_cache_line *r, uint8_t *low, uint8_t *high, int *first, int *last,
                  int force) {
  uint8_t live_low[40], live_high[40];
  for (int c = 0; c < 40; c++) {
    live_low[c] = vicii.matrix_buf[c] & 15;
    live_high[c] = vicii.matrix_buf[c] >> 4;
  }
  (void)r;
  // Both results are stored before they are combined, so the high nibbles are compared even when
  // the low ones already differ. Both calls work on the same first and last.
  const int a = vicii_compare_block(low, live_low, first, last, force);
  const int b = vicii_compare_block(high, live_high, first, last, force);
  return a | b;
}

// In this mode's record cell_a holds patterns, cell_b low nibbles and cell_c high nibbles. The
// background colour is not checked, since both colours of a cell come from the matrix.
int fill_cache_std_bitmap(vicii_cache_line *r, int *first, int *last, int force) {
  const int codes = compare_codes(r, r->cell_b, r->cell_c, first, last, force);
  uint8_t bitmap[40];
  live_bitmap(bitmap);
  const int bits = vicii_compare_block(r->cell_a, bitmap, first, last, force);
  return vicii_cache_result(r, codes | bits);
}

// ---- mode 3: multicolour bitmap ----

inline vicii_pixel_pairs mc_bitmap_pairs(int c) {
  const uint8_t code = vicii.matrix_buf[c];
  // The order is that of the bit pairs 00, 01, 10 and 11. With code 0x25 and colour RAM 7, they
  // show the background, 2, 5 and 7.
  return vicii_make_pairs(vicii.bg_colour, code >> 4, code & 15, vicii.colour_buf[c]);
}

void mc_bitmap_columns(uint8_t *mask, int first, int last) {
  uint8_t *p = vicii_column_ptr(first);
  for (int c = first; c <= last; c++, p += 8) {
    const uint8_t pattern = vicii_bitmap_pattern(c);
    vicii_put_pairs(p, mc_bitmap_pairs(c), 1, pattern);
    // The mask is not the raw pattern here: pixels count in pairs, so row 1 of the table
    // translates it for the sprite priority and collision work.
    mask[VICII_MASK_LEAD + c] = static_cast<uint8_t>(vicii_mc_fg_mask[1][pattern]);
  }
}

void draw_mc_bitmap() {
  mc_bitmap_columns(vicii_raster.fg_mask, 0, 39);
  vicii_paint_sprites_against(vicii_raster.fg_mask);
}

void draw_mc_bitmap_cached(vicii_cache_line *r, int first, int last) {
  if (first <= last) mc_bitmap_columns(r->fg_mask, first, last);
  vicii_redraw_sprites(r);
}

// Unlike the mode 2 version, this goes through vicii_put_fg_pairs and leaves the background to the
// row's background function.
void draw_mc_bitmap_foreground(int first, int last) {
  uint8_t *p = vicii_column_ptr(first);
  for (int c = first; c <= last; c++, p += 8) {
    const uint8_t pattern = vicii_bitmap_pattern(c);
    vicii_put_fg_pairs(p, mc_bitmap_pairs(c), pattern);
    vicii_raster.fg_mask[VICII_MASK_LEAD + c] = static_cast<uint8_t>(vicii_mc_fg_mask[1][pattern]);
  }
}

int fill_cache_mc_bitmap(vicii_cache_line *r, int *first, int *last, int force) {
  // The background shows through in any column, so a change forces the whole line. It occupies
  // cell_b[0], which is why the low nibbles are kept in cell_d here.
  if (r->cell_b[0] != vicii.bg_colour) {
    r->cell_b[0] = static_cast<uint8_t>(vicii.bg_colour);
    force = 1;
  }
  const int codes = compare_codes(r, r->cell_d, r->cell_c, first, last, force);
  // Each compare passes its result on as force to the next, so a change of codes also forces the
  // colours, and then the patterns.
  const int colours = vicii_compare_block(r->cell_e, vicii.colour_buf, first, last, force | codes);
  uint8_t bitmap[40];
  live_bitmap(bitmap);
  const int bits = vicii_compare_block(r->cell_a, bitmap, first, last, force | colours);
  return vicii_cache_result(r, codes | colours | bits);
}

}  // namespace

// Rows 2 and 3 of the mode table.
void vicii_bitmap_mode_rows(vicii_mode_renderers *table, void (*bg)(int, int)) {
  // The order in a row is cache fill, cached draw, full draw, background and foreground; the mode
  // number is the index.
  table[2] = {fill_cache_std_bitmap, draw_std_bitmap_cached, draw_std_bitmap, bg,
              draw_std_bitmap_foreground};
  table[3] = {fill_cache_mc_bitmap, draw_mc_bitmap_cached, draw_mc_bitmap, bg,
              draw_mc_bitmap_foreground};
}
