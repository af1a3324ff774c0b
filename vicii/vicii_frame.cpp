// The output side: the frame buffer, the emulation window and the part of
// the 384 x 312 picture it shows (the view), and the copy of finished frames
// to the screen, whole or only the rectangle that changed, with page flipping
// where the window has two pages.
#include "vicii/vicii_draw_internal.h"

namespace {

// Places the picture in the window and copies it from the frame buffer to the screen. Creating or
// resizing the window computes the view. During a frame the line drawing widens one dirty
// rectangle; at the end vicii_frame_output clips it to the view and sends it, or sends the whole
// view during a forced redraw. The buffer must be set up before the window is created.
vicii_raster_state &R = vicii_raster;

// Copies a rectangle to the screen, or to the back page and flips to it.
void output_rect(int sx, int sy, int dx, int dy, int w, int h) {
  if (!video_screen_exists() || !R.frame_buffer) return;
  // The two pages hold different frames, so while flipping the line drawing marks each line it
  // draws dirty across the full width.
  if (R.window && R.window->page_flipping) {
    if (video_flip_pending()) return;  // the previous flip has not happened: dropped
    const int page = R.window->back_page;
    video_blit(R.frame_buffer, sx, sy, page, dx, dy, w, h);
    video_request_flip(page * R.window->height);
    R.window->back_page = 1 - page;
  } else {
    video_blit(R.frame_buffer, sx, sy, -1, dx, dy, w, h);
  }
}

}  // namespace

int vicii_raster_setup(int width_factor, int height_factor) {
  if (vga_frame_buffer_new(&R.frame_buffer, VICII_BUFFER_WIDTH * width_factor,
                           VICII_BUFFER_HEIGHT * height_factor) < 0)
    return -1;
  R.frame_buffer_width = VICII_BUFFER_WIDTH * width_factor;
  R.frame_buffer_height = VICII_BUFFER_HEIGHT * height_factor;
  R.line_ptr = R.frame_buffer->line[0] + VICII_LINE_X0;
  vga_frame_buffer_fill(R.frame_buffer, 0);
  vicii.vc_inc = 40;
  vicii.raster_line = 0;
  vicii.last_draw_clk = 0;
  vicii.xscroll = vicii.yscroll = 0;
  vicii.blank = (vicii.regs[0x11] & 0x10) ? 0 : 1;  // mirrors DEN
  vicii.vcbase = vicii.vc = vicii.rc = 0;
  R.dirty.empty = 1;
  // The records describe pixels drawn earlier; the buffer is now blank, so each must miss.
  vicii_cache_invalidate_all();
  vicii.sprite_data = vicii.sprite_data_buf[0];
  vicii.sprite_data_fill = vicii.sprite_data_buf[1];
  return 0;
}

void vicii_rebuild_pixel_tables() {
  for (int i = 0; i < 256; i++) {
    R.double_pixel_codes[i] = static_cast<uint16_t>(R.pixel_codes[i] | (R.pixel_codes[i] << 8));
    R.quad_pixel_codes[i] = R.double_pixel_codes[i] | (static_cast<uint32_t>(R.double_pixel_codes[i]) << 16);
  }
}

void vicii_apply_view(int w, int h) {
  if (w < 384) {
    R.screen_x = 0;
    // Width 360 gives view_x 12, which shows 20 pixels either side of the middle 320.
    R.view_x = w <= 320 ? 32 : 32 - (w - 320) / 2;
  } else {
    R.view_x = 0;
    R.screen_x = (w - 384) / 2;
  }
  if (h < 312) {
    R.screen_y = 0;
    R.first_shown_line = h <= 200 ? 51 : 51 - (h - 200) / 2;
    R.last_shown_line = R.first_shown_line + h;
  } else {
    R.first_shown_line = 0;
    R.last_shown_line = 311;
    R.screen_y = (h - 312) / 2;
  }
  if (R.window) vga_window_fit_mode(R.window, w, h);
  const uint32_t first = static_cast<uint32_t>(R.first_shown_line);
  if ((first <= 15 && R.last_shown_line <= 286) || (first > 16 && R.last_shown_line >= 288)) {
    R.first_shown_line = 16;
    R.last_shown_line = h + 16;
  }
}

int vicii_create_window(const char *title, int width, int height, const colour_palette *palette,
                        video_resize_callback callback) {
  int w = width, h = height;
  // The size goes in by address, and whatever the call leaves in w and h is used from here on.
  R.window = vga_window_new(title, &w, &h, 1, callback, palette, R.pixel_codes);
  R.window_width = static_cast<uint32_t>(w);
  R.window_height = static_cast<uint32_t>(h);
  vicii_rebuild_pixel_tables();
  if (!R.window) return 1;
  vicii_apply_view(w, h);
  vga_frame_buffer_fill(R.frame_buffer, 0);
  vicii_blit_view();
  return 0;
}

int vicii_window_resized(int width, int height) {
  vicii_apply_view(width, height);
  R.window_width = static_cast<uint32_t>(width);
  R.window_height = static_cast<uint32_t>(height);
  R.force_redraw = 1;
  // Restarting the count makes a resize during a forced redraw cover the new view's lines before
  // draw_line clears the flag.
  R.force_redraw_count = 0;
  return 0;
}

void vicii_blit_view() {
  const int w = static_cast<int>(R.window_width < 384 ? R.window_width : 384);
  const int h = static_cast<int>(R.window_height < 312 ? R.window_height : 312);
  const int sy = R.first_shown_line < 0 ? 0 : R.first_shown_line;
  const int rows = sy + h > R.frame_buffer_height ? R.frame_buffer_height - sy : h;
  output_rect(R.view_x + VICII_LINE_X0, sy, R.screen_x, R.screen_y, w, rows);
}

void vicii_frame_output() {
  if (R.force_redraw) {
    vicii_blit_view();
    return;
  }
  if (R.dirty.empty) return;
  int w = R.dirty.x2 - R.dirty.x1 + 1, h = R.dirty.y2 - R.dirty.y1 + 1;
  int x1 = R.dirty.x1, y1 = R.dirty.y1;
  int dx = x1 - R.view_x, dy = y1 - R.first_shown_line;
  if (dx < 0) {
    // dx is negative, so this narrows w and moves x1 right: x1 0 with view_x 32 loses 32 columns
    // and starts at 32.
    w += dx;
    x1 -= dx;
    dx = 0;
  }
  if (dy < 0) {
    h += dy;
    y1 -= dy;
    dy = 0;
  }
  // Never beyond the window.
  const int max_w = static_cast<int>(R.window_width < 384 ? R.window_width : 384) - dx;
  const int max_h = static_cast<int>(R.window_height < 312 ? R.window_height : 312) - dy;
  if (w > max_w) w = max_w;
  if (h > max_h) h = max_h;
  if (w > 0 && h > 0)
    output_rect(x1 + VICII_LINE_X0, y1, dx + R.screen_x, dy + R.screen_y, w, h);
  R.dirty.empty = 1;
}

void vicii_dirty_add(int32_t x1, int32_t x2, int32_t line) {
  if (R.dirty.empty) {
    R.dirty = {0, x1, line, x2, line};
    return;
  }
  if (x1 < R.dirty.x1) R.dirty.x1 = x1;
  if (x2 > R.dirty.x2) R.dirty.x2 = x2;
  // Relies on lines arriving in rising order, so y1 needs no test.
  R.dirty.y2 = line;
}

int vicii_video_mode_changed() {
  if (!R.palette) return 0;
  if (R.window) vga_window_set_palette(R.window, R.palette, R.pixel_codes);
  vicii_rebuild_pixel_tables();
  vicii_build_colour_tables();
  vicii_install_modes();
  return 0;
}

void vicii_release_frame_buffer() {
  vga_frame_buffer_delete(&R.frame_buffer);
  // It pointed into the deleted buffer.
  R.line_ptr = nullptr;
}

void vicii_window_to_buffer_rect(vicii_rect *rect) {
  const int32_t dx = R.view_x - R.screen_x + VICII_LINE_X0;
  const int32_t dy = R.first_shown_line - R.screen_y;
  rect->x1 += dx;
  rect->x2 += dx;
  rect->y1 += dy;
  rect->y2 += dy;
  // The size fields receive the whole buffer's size, not the rectangle's.
  rect->width = R.frame_buffer_width;
  rect->height = R.frame_buffer_height;
}
