// The line-end event "VicIIRasterDraw" at cycle 63 of every line: the line
// that has just been fetched is drawn into the frame buffer (not at all, all
// border, with the register changes that fell inside it, through the line
// cache, or in full), the changes queued for positions inside the line are
// applied, the dirty rectangle grows, the sprite collision interrupts are
// raised, the sequencer's bookkeeping runs, and the end of line 311 outputs
// the frame and asks the frame pacer about the next. The event re-arms itself
// one line later.
//
// The line's collision bits are cleared when the event begins, so that a
// line whose collisions are not computed (a skipped frame) raises no
// collision interrupt with the bits of an earlier line.
#include "vicii/vicii_draw_internal.h"
#include "vicii/vicii_internal.h"

namespace {

vicii_raster_state &R = vicii_raster;

inline void fill(int32_t x1, int32_t x2, int32_t colour) {
  if (x2 < x1) return;
  std::memset(R.line_ptr + x1, colour, static_cast<size_t>(x2 - x1 + 1));
}

// Applies the queued changes of the line without drawing.
void apply_without_drawing() {
  if (!vicii.changes_pending) return;
  vicii_apply_list(&vicii.bg_changes);
  vicii_apply_list(&vicii.column_changes);
  vicii_apply_list(&vicii.border_changes);
  vicii.changes_pending = 0;
}

// The border entries from index *i with x at most `until` drawn from x `from`
// (each fills up to its x - 1 with the colour before it); the fill ends at
// `end`. Drawing off: the entries are only applied.
void draw_border_changes(int32_t *i, int32_t from, int32_t until, int32_t end, bool draw) {
  vicii_change_list &list = vicii.border_changes;
  int32_t x = from;
  for (; *i < list.count && list.entries[*i].position <= until; (*i)++) {
    const vicii_change &c = list.entries[*i];
    if (draw) fill(x, c.position - 1, vicii.border_colour);
    if (c.position > x) x = c.position;
    *static_cast<int32_t *>(c.target) = static_cast<int32_t>(c.value);
  }
  if (draw) fill(x, end, vicii.border_colour);
}

inline void apply_entry(const vicii_change &c) {
  if (c.kind == VICII_CHANGE_NUMBER)
    *static_cast<int32_t *>(c.target) = static_cast<int32_t>(c.value);
  else
    *static_cast<const uint8_t **>(c.target) = reinterpret_cast<const uint8_t *>(c.value);
}

// A line all in the border.
void draw_all_border(vicii_cache_line &rec, int32_t line) {
  const bool flipping = R.window && R.window->page_flipping;
  if (vicii.changes_pending) {
    vicii_apply_list(&vicii.bg_changes);
    vicii_apply_list(&vicii.column_changes);
    int32_t i = 0;
    draw_border_changes(&i, 0, 383, 383, true);
    vicii.border_changes.count = 0;
    vicii.changes_pending = 0;
    rec.border_colour = 0xFF;
    rec.all_border = 1;
    rec.cells_valid = 0;
    vicii_dirty_add(0, 383, line);
  } else if (flipping || R.force_redraw || rec.invalid ||
             rec.border_colour != vicii.border_colour || !rec.all_border) {
    fill(0, 383, vicii.border_colour);
    rec.border_colour = static_cast<uint8_t>(vicii.border_colour);
    rec.all_border = 1;
    rec.invalid = 0;
    rec.cells_valid = 0;
    vicii_dirty_add(0, 383, line);
  }
  vicii_sprite_collisions_only();
}

// A line with changes inside it.
void draw_with_changes(vicii_cache_line &rec, int32_t line) {
  const vicii_change_list &bg = vicii.bg_changes;
  int32_t x = 0;
  for (int32_t i = 0; i < bg.count; i++) {
    const vicii_change &c = bg.entries[i];
    if (x < c.position) R.mode_table[vicii_line_mode()].render_bg(x, c.position - 1);
    x = c.position;
    apply_entry(c);
  }
  if (x <= 383) R.mode_table[vicii_line_mode()].render_bg(x, 383);
  const vicii_change_list &cols = vicii.column_changes;
  int32_t col = 0;
  for (int32_t i = 0; i < cols.count; i++) {
    const vicii_change &c = cols.entries[i];
    if (col < c.position) R.mode_table[vicii_line_mode()].render_fg(col, c.position - 1);
    col = c.position;
    apply_entry(c);
  }
  if (col <= 39) R.mode_table[vicii_line_mode()].render_fg(col, 39);
  vicii_paint_sprites();
  int32_t i = 0;
  draw_border_changes(&i, 0, vicii.border_left_x - 1, vicii.border_left_x - 1,
                      !vicii.left_border_open);
  if (!vicii.right_border_opened) {
    draw_border_changes(&i, 0, vicii.border_right_x, -1, false);
    draw_border_changes(&i, vicii.border_right_x, 383, 383, true);
  } else {
    draw_border_changes(&i, 0, 383, -1, false);
  }
  vicii.bg_changes.count = vicii.column_changes.count = vicii.border_changes.count = 0;
  rec.invalid = 1;
  rec.cells_valid = 0;
  vicii_dirty_add(0, 383, line);
  vicii.changes_pending = 0;
}

// A full line.
void draw_full(vicii_cache_line &rec, int32_t line) {
  const int32_t xs = vicii.xscroll;
  fill(32, 31 + xs, vicii.bg_fill);
  if (vicii.left_border_open) fill(0, 31 + xs, vicii.bg_fill);
  if (vicii.right_border_opened) fill(352 + xs, 383, vicii.bg_fill);
  R.mode_table[vicii_line_mode()].render_line();
  if (!vicii.left_border_open) fill(0, vicii.border_left_x - 1, vicii.border_colour);
  if (!vicii.right_border_opened) fill(vicii.border_right_x, 383, vicii.border_colour);
  const bool flipping = R.window && R.window->page_flipping;
  rec.cells_valid = 0;
  if (flipping || R.force_redraw || vicii.sprite_dma || rec.invalid || rec.all_border ||
      rec.border_colour != vicii.border_colour || rec.fill_colour != vicii.bg_fill ||
      rec.right_border_open != vicii.right_border_opened ||
      rec.left_border_open != vicii.left_border_open) {
    rec.border_colour = static_cast<uint8_t>(vicii.border_colour);
    rec.all_border = 0;
    rec.invalid = 0;
    rec.fill_colour = static_cast<uint8_t>(vicii.bg_fill);
    rec.right_border_open = vicii.right_border_opened;
    rec.left_border_open = vicii.left_border_open;
    vicii_dirty_add(0, 383, line);
  } else {
    vicii_dirty_add(32, 351, line);
  }
}

// The sequencer's bookkeeping at the end of lines 16-287.
void sequencer_bookkeeping() {
  if (!vicii.idle_state) vicii.vc = (vicii.vc + vicii.vc_inc) & 0x3FF;
  vicii.vc_inc = 40;
  if (vicii.rc == 7) {
    vicii.idle_state = 1;
    vicii.vcbase = vicii.vc;
  }
  if (!vicii.idle_state || vicii.bad_line) {
    vicii.idle_state = 0;
    vicii.rc = (vicii.rc + 1) & 7;
  }
  if (vicii.late_bad_line) {
    vicii.idle_state = 0;
    vicii.late_bad_line = 0;
  }
  vicii.bad_line = 0;
  vicii.draw_idle = vicii.idle_state;
  vicii.raster_line++;
  if (R.frame_buffer) R.line_ptr = R.frame_buffer->line[vicii.raster_line] + VICII_LINE_X0;
  if (vicii.raster_line == 48) vicii.den_seen = vicii.blank ? 0 : 1;
}

// The end of the frame.
void end_frame() {
  vicii.raster_line = 0;
  vicii.vcbase = 0;
  vicii.vc = 0;
  if (R.frame_buffer) R.line_ptr = R.frame_buffer->line[0] + VICII_LINE_X0;
  if (!vicii.skip_frame) vicii_frame_output();
  if (vicii.wiring.end_frame) vicii.skip_frame = vicii.wiring.end_frame(vicii.skip_frame);
  if (R.window_width == 320 && R.window_height == 200) video_set_overscan(vicii.border_colour);
}

void raise_collision(uint32_t bit) {
  vicii.irq_latch |= bit;
  if (static_cast<uint32_t>(vicii.regs[0x1A]) & bit) {
    set_irq(vicii.wiring.int_lines, vicii.wiring.int_source, 1, vicii_cpu_clk());
    vicii.irq_latch |= 0x80;
  }
}

// A line 16..287 of a drawn frame: drawn all in the border, with its changes,
// through the line cache or in full; a line that is not shown only finds its
// collisions and applies its changes.
void draw_line(int32_t line) {
  if (!R.frame_buffer || line < R.first_shown_line || line > R.last_shown_line) {
    vicii_sprite_collisions_only();
    apply_without_drawing();
    return;
  }
  vicii_cache_line &rec = R.line_cache[line];
  const bool flipping = R.window && R.window->page_flipping;
  if ((vicii.vborder || vicii.whole_line_border) && !vicii.left_border_open)
    draw_all_border(rec, line);
  else if (vicii.changes_pending)
    draw_with_changes(rec, line);
  else if (!flipping && R.video_cache && !vicii.left_border_open && !vicii.right_border_opened)
    vicii_draw_cached_line();
  else
    draw_full(rec, line);
  if (R.force_redraw && ++R.force_redraw_count >= R.last_shown_line - R.first_shown_line) {
    R.force_redraw = 0;
    R.force_redraw_count = 0;
  }
}

}  // namespace

void vicii_line_end_event(uint32_t) {
  const uint8_t ss_before = vicii.ss_collisions, sb_before = vicii.sb_collisions;
  vicii.line_ss_collisions = vicii.line_sb_collisions = 0;
  vicii.last_draw_clk += VICII_CYCLES_PER_LINE;
  const int32_t line = vicii.raster_line;
  if (line == vicii.display_first_line && !vicii.blank)
    vicii.vborder = 0;
  else if (line == vicii.display_last_line)
    vicii.vborder = 1;
  if (line < VICII_FIRST_DRAWN_LINE || line > VICII_LAST_DRAWN_LINE) {
    // A line outside 16..287, never drawn.
    if (!vicii.skip_frame) vicii_sprite_collisions_only();
    apply_without_drawing();
    vicii.raster_line++;
    if (vicii.raster_line == static_cast<int32_t>(VICII_LINES_PER_FRAME))
      end_frame();
    else if (R.frame_buffer)
      R.line_ptr = R.frame_buffer->line[vicii.raster_line] + VICII_LINE_X0;
  } else {
    if (vicii.skip_frame)
      apply_without_drawing();
    else
      draw_line(line);
    sequencer_bookkeeping();
  }
  // The end of every line.
  vicii_apply_list(&vicii.next_line_changes);
  vicii.left_border_open = vicii.right_border_opened;
  vicii.right_border_opened = 0;
  vicii.bad_line_check = 0;
  vicii.whole_line_border = 0;
  vicii.rc_reset_done = 0;
  vicii.sprite_dma = vicii.sprite_dma_next;
  if (vicii.check_ss_coll && vicii.line_ss_collisions && ss_before == 0) raise_collision(0x04);
  if (vicii.check_sb_coll && vicii.line_sb_collisions && sb_before == 0) raise_collision(0x02);
  if (vicii.idle_state) {
    vicii.idle_source = (vicii.regs[0x11] & 0x40) ? 2 : 1;
    vicii.idle_byte = vicii_idle_fetch_byte();
  } else {
    vicii.idle_source = 0;
  }
  vicii.draw_clk = vicii.last_draw_clk + VICII_CYCLES_PER_LINE;
  alarm_set(&vicii.draw_alarm, vicii.draw_clk);
  if (vicii.raster_line == 0) vicii.light_pen.triggered = 0;
}
