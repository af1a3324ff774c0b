// The invalid modes (5-7: ECM with MCM or BMM), the idle state (row 8), the
// background fill shared by every row, and the mode table.
#include "vicii/vicii_draw_internal.h"

// Both are defined next to their renderers. They take the background fill as a parameter because
// draw_background is local to this file.
void vicii_text_mode_rows(vicii_mode_renderers *table, void (*bg)(int, int));
void vicii_bitmap_mode_rows(vicii_mode_renderers *table, void (*bg)(int, int));

namespace {

// Both ends are inclusive: x1 = x2 = 10 fills one pixel. The early return keeps a reversed range
// from becoming a huge unsigned length.
void draw_background(int x1, int x2) {
  if (x2 < x1) return;
  std::memset(vicii_raster.line_ptr + x1, vicii.bg_fill, static_cast<size_t>(x2 - x1 + 1));
}

// Zero in all 40 column bytes means no foreground for sprites to meet; the lead bytes before them
// stay as they are.
void clear_columns_mask(uint8_t *mask) { std::memset(mask + VICII_MASK_LEAD, 0, 40); }

// ---- modes 5-7: invalid, black ----

void draw_invalid() {
  // 320 pixels are the 40 columns of 8, filled with colour 0.
  std::memset(vicii_column_ptr(0), 0, 320);
  clear_columns_mask(vicii_raster.fg_mask);
  vicii_paint_sprites_against(vicii_raster.fg_mask);
}

// The range is ignored: the whole line is one colour, so it is simply filled again. The empty mask
// goes into the record for the sprite redraw.
void draw_invalid_cached(vicii_cache_line *r, int, int) {
  std::memset(vicii_column_ptr(0), 0, 320);
  clear_columns_mask(r->fg_mask);
  vicii_redraw_sprites(r);
}

void draw_invalid_foreground(int first, int last) {
  // Columns 3 to 5 give 8 * 3 = 24 pixels. The mask below is cleared for all columns, whatever the
  // range.
  if (first <= last) std::memset(vicii_column_ptr(first), 0, static_cast<size_t>(8 * (last - first + 1)));
  clear_columns_mask(vicii_raster.fg_mask);
}

// The picture depends on no video data, so only force makes the line differ. Without it, first and
// last stay as the caller set them.
int fill_cache_invalid(vicii_cache_line *r, int *first, int *last, int force) {
  if (force) {
    *first = 0;
    *last = 39;
  }
  return vicii_cache_result(r, force);
}

// ---- row 8: idle state ----

inline bool idle_black() { return vicii.draw_mode >= 5; }

// The same byte is repeated in every column: set bits are black, clear bits show bg_fill.
void idle_columns(int first, int last) {
  uint8_t *p = vicii_column_ptr(first);
  const uint8_t pattern = static_cast<uint8_t>(vicii.idle_byte);
  for (int c = first; c <= last; c++, p += 8) vicii_put_hires(p, 0, vicii.bg_fill, pattern);
}

// The idle byte serves as the mask even when idle_black() paints the line black, so sprites still
// meet its set bits as foreground.
void idle_mask(uint8_t *mask) {
  std::memset(mask + VICII_MASK_LEAD, static_cast<uint8_t>(vicii.idle_byte), 40);
}

void draw_idle_line() {
  if (idle_black())
    std::memset(vicii_column_ptr(0), 0, 320);
  else
    idle_columns(0, 39);
  idle_mask(vicii_raster.fg_mask);
  vicii_paint_sprites_against(vicii_raster.fg_mask);
}

// A black line is filled whole whatever the range; otherwise an empty range skips the columns.
// Mask and sprites are done in each case.
void draw_idle_cached(vicii_cache_line *r, int first, int last) {
  if (idle_black())
    std::memset(vicii_column_ptr(0), 0, 320);
  else if (first <= last)
    idle_columns(first, last);
  idle_mask(r->fg_mask);
  vicii_redraw_sprites(r);
}

void draw_idle_foreground(int first, int last) {
  uint8_t *p = vicii_column_ptr(first);
  const uint8_t pattern = static_cast<uint8_t>(vicii.idle_byte);
  for (int c = first; c <= last; c++, p += 8) {
    vicii_put_fg_bits(p, 0, pattern);
    vicii_raster.fg_mask[VICII_MASK_LEAD + c] = pattern;
  }
}

// Besides the idle byte and $D021, the record keeps the fill colour and
// whether the draw mode blackens the line: both change the idle line's
// pixels without touching the idle byte or $D021.
int fill_cache_idle(vicii_cache_line *r, int *first, int *last, int force) {
  const uint8_t black = idle_black() ? 1 : 0;
  // All four values affect the entire line, so one difference stores them all and widens the range
  // to columns 0-39.
  if (force || r->cell_a[0] != vicii.idle_byte || r->cell_c[0] != vicii.bg_colour ||
      r->cell_c[1] != vicii.bg_fill || r->cell_c[2] != black) {
    r->cell_a[0] = static_cast<uint8_t>(vicii.idle_byte);
    r->cell_c[0] = static_cast<uint8_t>(vicii.bg_colour);
    r->cell_c[1] = static_cast<uint8_t>(vicii.bg_fill);
    r->cell_c[2] = black;
    *first = 0;
    *last = 39;
    return 1;
  }
  return vicii_cache_result(r, 0);
}

}  // namespace

// Fills rows 0 to 8 in full: text supplies 0, 1 and 4, bitmap 2 and 3, and the rest are set here.
// Row 8 is the idle state, not a value of the mode bits.
void vicii_fill_mode_table() {
  vicii_mode_renderers *t = vicii_raster.mode_table;
  vicii_text_mode_rows(t, draw_background);
  vicii_bitmap_mode_rows(t, draw_background);
  for (int m = 5; m <= 7; m++)
    t[m] = {fill_cache_invalid, draw_invalid_cached, draw_invalid, draw_background,
            draw_invalid_foreground};
  t[8] = {fill_cache_idle, draw_idle_cached, draw_idle_line, draw_background, draw_idle_foreground};
}

void vicii_install_modes() {
  vicii_fill_mode_table();
  // The table is needed even without a window; the view and the frame buffer work below is not.
  if (!vicii_raster.window) return;
  vicii_apply_view(static_cast<int>(vicii_raster.window_width),
                   static_cast<int>(vicii_raster.window_height));
  // The buffer is cleared just below, so the lines must be drawn anew instead of being taken as
  // unchanged from their records.
  vicii_raster.force_redraw = 1;
  vicii_raster.force_redraw_count = 0;
  // Clearing comes before the blit, so that the view shows a blank picture and not the old one.
  vga_frame_buffer_fill(vicii_raster.frame_buffer, 0);
  vicii_blit_view();
}
