// The line cache path: a display line drawn through its cache record, so
// that only the columns and sprite extents that changed are drawn again and
// only they are added to the dirty rectangle; an unchanged line costs a
// comparison and still contributes its sprite collisions.
//
// The hit test also asks that the record's cell store describes the row
// (cells_valid): a row that another path drew since its store was filled
// must be a miss, whatever the store says. When a shown sprite changes, its
// old extent is joined to the range whatever changed, so that a narrower
// new sprite (x-expansion cleared) leaves no stale pixels on the screen.
// The strip before column 0 is filled before the redraw, as in a full line,
// so that sprite pixels over the strip stay.
#include "vicii/vicii_draw_internal.h"

namespace {

vicii_raster_state &R = vicii_raster;

inline void fill(int32_t x1, int32_t x2, int32_t colour) {
  if (x2 < x1) return;
  std::memset(R.line_ptr + x1, colour, static_cast<size_t>(x2 - x1 + 1));
}

inline int32_t extent_width(int32_t x_expand) { return x_expand ? 48 : 24; }

struct sprite_range {
  int32_t start = 384, end = 0;
  bool changed = false;
  void join(int32_t a, int32_t b) {
    if (a < start) start = a;
    if (b > end) end = b;
  }
};

// The record's sprite slots against the live sprites.
sprite_range update_sprite_slots(vicii_cache_line &rec) {
  sprite_range range;
  rec.sprites_shown = 0;
  for (int j = 0; j < 8; j++) {
    const int32_t b = 1 << j;
    vicii_cache_sprite &slot = rec.sprites[j];
    const vicii_sprite &s = vicii.sprites[j];
    if (vicii.sprite_dma & b) {
      rec.sprites_shown |= b;
      const uint8_t *d = vicii.sprite_data + 4 * j;
      const uint32_t data = (static_cast<uint32_t>(d[0]) << 16) | (static_cast<uint32_t>(d[1]) << 8) | d[2];
      const int32_t x_expand = s.x_expand ? 1 : 0, mc = s.multicolour ? 1 : 0,
                    behind = s.in_background ? 1 : 0;
      const bool changed = !slot.shown || slot.x != s.x || slot.x_expand != x_expand ||
                           slot.multicolour != mc || slot.mc1 != vicii.sprite_mc1 ||
                           slot.mc2 != vicii.sprite_mc2 || slot.colour != s.colour ||
                           slot.in_background != behind || slot.data != data;
      if (!changed) continue;
      if (slot.shown) range.join(slot.x, slot.x + extent_width(slot.x_expand));
      slot.shown = 1;
      slot.x = s.x;
      slot.x_expand = x_expand;
      slot.multicolour = mc;
      slot.mc1 = vicii.sprite_mc1;
      slot.mc2 = vicii.sprite_mc2;
      slot.colour = s.colour;
      slot.in_background = behind;
      slot.data = data;
      range.join(s.x, s.x + extent_width(x_expand));
      range.changed = true;
    } else if (slot.shown) {
      slot.shown = 0;
      range.join(slot.x, slot.x + extent_width(slot.x_expand));
      range.changed = true;
    }
  }
  if (range.end > 383) range.end = 383;
  return range;
}

}  // namespace

void vicii_cache_invalidate_all() {
  for (vicii_cache_line &rec : R.line_cache) {
    rec.invalid = 1;
    rec.cells_valid = 0;
    for (vicii_cache_sprite &slot : rec.sprites) slot = vicii_cache_sprite{};
    rec.sprites_shown = 0;
  }
}

void vicii_draw_cached_line() {
  const int32_t line = vicii.raster_line;
  vicii_cache_line &rec = R.line_cache[line];
  const int mode = vicii_line_mode();
  const vicii_mode_renderers &row = R.mode_table[mode];
  const int32_t key = line - vicii.yscroll - 52;
  const int32_t xs = vicii.xscroll;
  const bool hit = !rec.invalid && rec.cells_valid && !R.force_redraw && rec.key == key &&
                   rec.xscroll == xs && rec.mode == mode && rec.rc == vicii.rc &&
                   rec.border_colour == vicii.border_colour &&
                   rec.border_left_x == vicii.border_left_x &&
                   rec.border_right_x == vicii.border_right_x && !rec.all_border &&
                   !rec.left_border_open && !rec.right_border_open;
  bool drawn = false;
  int32_t x1 = 0, x2 = 383;
  if (!hit) {
    rec.key = key;
    rec.all_border = 0;
    rec.mode = mode;
    rec.xscroll = xs;
    rec.rc = vicii.rc;
    rec.border_colour = static_cast<uint8_t>(vicii.border_colour);
    rec.border_left_x = vicii.border_left_x;
    rec.border_right_x = vicii.border_right_x;
    rec.left_border_open = vicii.left_border_open;
    rec.right_border_open = vicii.right_border_opened;
    rec.fill_colour = static_cast<uint8_t>(vicii.bg_fill);
    fill(32, 31 + xs, vicii.bg_fill);
    update_sprite_slots(rec);
    int first = 0, last = 39;
    row.cache_check(&rec, &first, &last, 1);
    row.redraw_span(&rec, 0, 39);
    drawn = true;
  } else {
    const sprite_range sprites = update_sprite_slots(rec);
    int first = 40, last = -1;
    int changed = row.cache_check(&rec, &first, &last, sprites.changed ? 1 : 0);
    const bool fill_differs = xs > 0 && rec.fill_colour != vicii.bg_fill;
    if (fill_differs) changed = 1;
    if (changed) {
      fill(32, 31 + xs, vicii.bg_fill);
      row.redraw_span(&rec, first, last);
      x1 = 32 + xs + 8 * first;
      x2 = 39 + xs + 8 * last;
      if (fill_differs) {
        x1 = 32;
        rec.fill_colour = static_cast<uint8_t>(vicii.bg_fill);
      }
      if (sprites.changed) {
        if (sprites.start < x1) x1 = sprites.start;
        if (sprites.end > x2) x2 = sprites.end;
        if (x1 < vicii.border_left_x) x1 = vicii.border_left_x;
        if (x2 > vicii.border_right_x) x2 = vicii.border_right_x;
      }
      drawn = true;
    } else {
      R.cache_hits++;
      vicii.line_ss_collisions = rec.ss_collisions;
      vicii.line_sb_collisions = rec.sb_collisions;
    }
  }
  fill(0, vicii.border_left_x - 1, vicii.border_colour);
  fill(vicii.border_right_x, 383, vicii.border_colour);
  if (drawn && x1 <= x2) vicii_dirty_add(x1, x2, line);
  rec.invalid = 0;
  rec.cells_valid = 1;
}
