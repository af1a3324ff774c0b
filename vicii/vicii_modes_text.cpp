// The text-mode renderers: standard text (mode 0), multicolour text (mode 1)
// and extended-colour text (mode 4).
#include "vicii/vicii_draw_internal.h"

namespace {

// ---- mode 0: standard text ----

void std_text_columns(uint8_t *mask, int first, int last) {
  // p and c must move together, 8 pixels for one column, starting at first.
  uint8_t *p = vicii_column_ptr(first);
  for (int c = first; c <= last; c++, p += 8) {
    const uint8_t pattern = vicii_char_pattern(vicii.matrix_buf[c]);
    // Set bits take the cell's colour RAM value, clear bits the background shared by the line.
    vicii_put_hires(p, vicii.colour_buf[c], vicii.bg_colour, pattern);
    // In this mode each set bit is foreground, so the pattern itself is the mask.
    mask[VICII_MASK_LEAD + c] = pattern;
  }
}

// Sprites come last, since they are tested against the mask that the column loop has just written.
void draw_std_text() {
  std_text_columns(vicii_raster.fg_mask, 0, 39);
  vicii_paint_sprites_against(vicii_raster.fg_mask);
}

// With first > last the cached columns and their mask stand, and only the sprites are redrawn.
void draw_std_text_cached(vicii_cache_line *r, int first, int last) {
  if (first <= last) std_text_columns(r->fg_mask, first, last);
  vicii_redraw_sprites(r);
}

// Writes the set pixels and leaves the clear ones to the background already on the line, yet
// stores the complete pattern as mask.
void draw_std_text_foreground(int first, int last) {
  uint8_t *p = vicii_column_ptr(first);
  for (int c = first; c <= last; c++, p += 8) {
    const uint8_t pattern = vicii_char_pattern(vicii.matrix_buf[c]);
    vicii_put_fg_bits(p, vicii.colour_buf[c], pattern);
    vicii_raster.fg_mask[VICII_MASK_LEAD + c] = pattern;
  }
}

// Looks up the patterns instead of copying the codes, so that a change in the character data
// itself is noticed while the matrix stays the same. code_mask is 0xFF for 256 characters and 63
// for the extended-colour mode.
void live_patterns(uint8_t out[40], uint8_t code_mask) {
  for (int c = 0; c < 40; c++) out[c] = vicii_char_pattern(vicii.matrix_buf[c] & code_mask);
}

int fill_cache_std_text(vicii_cache_line *r, int *first, int *last, int force) {
  // Background and character source apply to the whole line, so a change in either forces all
  // columns. Both are stored at once, or the next call would force again.
  if (r->cell_b[0] != vicii.bg_colour || r->source != vicii.chargen_ptr) {
    r->cell_b[0] = static_cast<uint8_t>(vicii.bg_colour);
    r->source = vicii.chargen_ptr;
    force = 1;
  }
  uint8_t patterns[40];
  live_patterns(patterns, 0xFF);
  // cell_a holds the patterns and cell_c the colours; both compares run before their results are
  // combined.
  const int a = vicii_compare_block(r->cell_a, patterns, first, last, force);
  const int b = vicii_compare_block(r->cell_c, vicii.colour_buf, first, last, force);
  return vicii_cache_result(r, a | b);
}

// ---- mode 1: multicolour text ----

vicii_pixel_pairs mc_text_pairs(int colour) {
  // The order is that of the bit pairs 00 to 11. Bit 3 of the colour selects the cell type, so
  // only its low three bits remain for pair 11.
  return vicii_make_pairs(vicii.bg_colour, vicii.ext_bg[1], vicii.ext_bg[2], colour & 7);
}

void mc_text_columns(uint8_t *mask, int first, int last) {
  uint8_t *p = vicii_column_ptr(first);
  for (int c = first; c <= last; c++, p += 8) {
    const uint8_t pattern = vicii_char_pattern(vicii.matrix_buf[c]);
    const int colour = vicii.colour_buf[c];
    // The choice is made cell by cell: colour 13 has bit 3 set, giving a multicolour cell with
    // colour 5, while colour 5 gives a plain cell in that same colour.
    const int kind = (colour & 8) ? 1 : 0;
    vicii_put_pairs(p, mc_text_pairs(colour), kind, pattern);
    // The table row must match the kind used for drawing, or sprites would be tested against
    // pixels of the wrong width.
    mask[VICII_MASK_LEAD + c] = static_cast<uint8_t>(vicii_mc_fg_mask[kind][pattern]);
  }
}

void draw_mc_text() {
  mc_text_columns(vicii_raster.fg_mask, 0, 39);
  vicii_paint_sprites_against(vicii_raster.fg_mask);
}

void draw_mc_text_cached(vicii_cache_line *r, int first, int last) {
  if (first <= last) mc_text_columns(r->fg_mask, first, last);
  vicii_redraw_sprites(r);
}

void draw_mc_text_foreground(int first, int last) {
  uint8_t *p = vicii_column_ptr(first);
  for (int c = first; c <= last; c++, p += 8) {
    const uint8_t pattern = vicii_char_pattern(vicii.matrix_buf[c]);
    const int colour = vicii.colour_buf[c];
    // Multicolour cells need pair drawing and the translated mask; the others are drawn bit by
    // bit, with the pattern as mask.
    if (colour & 8) {
      vicii_put_fg_pairs(p, mc_text_pairs(colour), pattern);
      vicii_raster.fg_mask[VICII_MASK_LEAD + c] = static_cast<uint8_t>(vicii_mc_fg_mask[1][pattern]);
    } else {
      vicii_put_fg_bits(p, colour & 7, pattern);
      vicii_raster.fg_mask[VICII_MASK_LEAD + c] = pattern;
    }
  }
}

int fill_cache_mc_text(vicii_cache_line *r, int *first, int *last, int force) {
  // $D022 and $D023 supply the colours of pairs 01 and 10 and can show in any column, so they
  // force the line as the background does. They take up cell_c, hence the colour RAM copy in
  // cell_e.
  if (r->cell_b[0] != vicii.bg_colour || r->cell_c[0] != vicii.regs[0x22] ||
      r->cell_c[1] != vicii.regs[0x23] || r->source != vicii.chargen_ptr) {
    r->cell_b[0] = static_cast<uint8_t>(vicii.bg_colour);
    r->cell_c[0] = static_cast<uint8_t>(vicii.regs[0x22]);
    r->cell_c[1] = static_cast<uint8_t>(vicii.regs[0x23]);
    r->source = vicii.chargen_ptr;
    force = 1;
  }
  uint8_t patterns[40];
  live_patterns(patterns, 0xFF);
  const int a = vicii_compare_block(r->cell_a, patterns, first, last, force);
  const int b = vicii_compare_block(r->cell_e, vicii.colour_buf, first, last, force);
  return vicii_cache_result(r, a | b);
}

// ---- mode 4: extended-colour text ----

inline int ext_background(uint8_t code) {
  // The top two bits of the code choose the background. Code 0x81 is 129, so it uses ext_bg[2];
  // codes 0 to 63 use the ordinary background.
  return code < 64 ? vicii.bg_colour : vicii.ext_bg[code >> 6];
}

void ext_text_columns(uint8_t *mask, int first, int last) {
  uint8_t *p = vicii_column_ptr(first);
  for (int c = first; c <= last; c++, p += 8) {
    const uint8_t code = vicii.matrix_buf[c];
    // Only the low six bits pick the character: 0x01, 0x41, 0x81 and 0xC1 share one shape and
    // differ in background.
    const uint8_t pattern = vicii_char_pattern(code & 63);
    vicii_put_hires(p, vicii.colour_buf[c], ext_background(code), pattern);
    mask[VICII_MASK_LEAD + c] = pattern;
  }
}

void draw_ext_text() {
  ext_text_columns(vicii_raster.fg_mask, 0, 39);
  vicii_paint_sprites_against(vicii_raster.fg_mask);
}

void draw_ext_text_cached(vicii_cache_line *r, int first, int last) {
  if (first <= last) ext_text_columns(r->fg_mask, first, last);
  vicii_redraw_sprites(r);
}

void draw_ext_text_foreground(int first, int last) {
  uint8_t *p = vicii_column_ptr(first);
  for (int c = first; c <= last; c++, p += 8) {
    const uint8_t code = vicii.matrix_buf[c];
    const uint8_t pattern = vicii_char_pattern(code & 63);
    // Codes below 64 can keep the background already on the line. The others need their own colour
    // over all 8 pixels, and before the set bits are drawn, or the fill would erase them.
    if (code >= 64) std::memset(p, vicii.ext_bg[code >> 6], 8);
    vicii_put_fg_bits(p, vicii.colour_buf[c], pattern);
    vicii_raster.fg_mask[VICII_MASK_LEAD + c] = pattern;
  }
}

// The record keeps all four background registers, masked to four bits so that the unused high bits
// cannot cause a redraw.
int fill_cache_ext_text(vicii_cache_line *r, int *first, int *last, int force) {
  bool regs_differ = false;
  for (int i = 0; i < 4; i++)
    if (r->regs[i] != (vicii.regs[0x21 + i] & 15)) regs_differ = true;
  if (regs_differ) {
    for (int i = 0; i < 4; i++) r->regs[i] = static_cast<uint8_t>(vicii.regs[0x21 + i] & 15);
    force = 1;
  }
  const int colours = vicii_compare_block(r->cell_c, vicii.colour_buf, first, last, force);
  // Codes are compared as well as patterns because a change from 0x01 to 0x41 alters the
  // background but not the shape.
  const int codes = vicii_compare_block(r->cell_d, vicii.matrix_buf, first, last, force | colours);
  uint8_t patterns[40];
  // The mask of 63 matches the lookup in the draw functions; with the full code the cached
  // patterns would not be those on screen.
  live_patterns(patterns, 63);
  const int pats = vicii_compare_block(r->cell_a, patterns, first, last, force | codes);
  return vicii_cache_result(r, colours | codes | pats);
}

}  // namespace

// Rows 0, 1 and 4 of the mode table (background: vicii_modes_other.cpp).
void vicii_text_mode_rows(vicii_mode_renderers *table, void (*bg)(int, int)) {
  // Each row lists cache fill, cached draw, full draw, background and foreground, in that order.
  table[0] = {fill_cache_std_text, draw_std_text_cached, draw_std_text, bg,
              draw_std_text_foreground};
  table[1] = {fill_cache_mc_text, draw_mc_text_cached, draw_mc_text, bg, draw_mc_text_foreground};
  table[4] = {fill_cache_ext_text, draw_ext_text_cached, draw_ext_text, bg,
              draw_ext_text_foreground};
}
