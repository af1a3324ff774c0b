// The current frame as a PNG file: what the window shows (the view), in the
// colours of the loaded palette.
#include <cstdio>

#include "vicii/vicii_draw.h"

int vicii_write_frame_png(const char *file_name) {
  const vicii_raster_state &R = vicii_raster;
  if (!R.frame_buffer || !R.palette || !R.window) {
    std::fprintf(stderr, "frame: no VIC-II frame (the machine has not set up the VIC-II)\n");
    return -1;
  }
  uint8_t red[256] = {}, green[256] = {}, blue[256] = {};
  for (int i = 0; i < R.palette->num_entries && i < 256; i++) {
    red[i] = R.palette->entries[i].red;
    green[i] = R.palette->entries[i].green;
    blue[i] = R.palette->entries[i].blue;
  }
  const int w = static_cast<int>(R.window_width < 384 ? R.window_width : 384);
  int h = static_cast<int>(R.window_height < 312 ? R.window_height : 312);
  const int first = R.first_shown_line < 0 ? 0 : R.first_shown_line;
  if (first + h > R.frame_buffer_height) h = R.frame_buffer_height - first;
  return png_write_indexed(file_name, R.frame_buffer->line + first, R.view_x + VICII_LINE_X0, w, h,
                           red, green, blue);
}
