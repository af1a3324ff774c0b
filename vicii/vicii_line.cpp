// The line-end event "VicIIRasterDraw" at cycle 63 of every line, in the form
// the timing needs until the line drawing lands: the changes queued
// for the line are applied without drawing (as in a skipped frame), the
// sequencer bookkeeping (VC, RC, idle state) runs for lines 16-287, the
// collision interrupts of the line are raised, the end of line 311 calls the
// frame pacer, and the event re-arms itself one line later.
#include "platform/pacer.h"
#include "vicii/vicii_internal.h"

namespace {

// Step N: apply the queued changes of the line without drawing.
void apply_without_drawing() {
  if (!vicii.changes_pending) return;
  vicii_apply_list(&vicii.bg_changes);
  vicii_apply_list(&vicii.column_changes);
  vicii_apply_list(&vicii.border_changes);
  vicii.changes_pending = 0;
}

// Step S: sequencer bookkeeping at the end of lines 16-287.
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
  if (vicii.raster_line == 48) vicii.den_seen = vicii.blank ? 0 : 1;
}

// Step E: the end of the frame.
void end_frame() {
  vicii.raster_line = 0;
  vicii.vcbase = 0;
  vicii.vc = 0;
  // (The frame output comes with the drawing.)
  vicii.skip_frame = pacer_end_frame(vicii.skip_frame);
}

void raise_collision(uint32_t bit) {
  vicii.irq_latch |= bit;
  if (static_cast<uint32_t>(vicii.regs[0x1A]) & bit) {
    set_irq(&maincpu_int_lines, MAINCPU_SOURCE_VICII, 1, maincpu_clock);
    vicii.irq_latch |= 0x80;
  }
}

}  // namespace

void vicii_line_end_event(uint32_t) {
  const uint8_t ss_before = vicii.ss_collisions, sb_before = vicii.sb_collisions;
  vicii.last_draw_clk += VICII_CYCLES_PER_LINE;
  const int32_t line = vicii.raster_line;
  if (line == vicii.display_first_line && !vicii.blank)
    vicii.vborder = 0;
  else if (line == vicii.display_last_line)
    vicii.vborder = 1;
  if (line < 16 || line > 287) {
    // Step U: an undrawn line.
    apply_without_drawing();
    vicii.raster_line++;
    if (vicii.raster_line == static_cast<int32_t>(VICII_LINES_PER_FRAME)) end_frame();
  } else {
    // The line drawing goes here; until then every line is applied as skipped.
    apply_without_drawing();
    sequencer_bookkeeping();
  }
  // Step Z: the common end.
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
