// The host display as the video chip sees it: the frame buffer
// (`pixel_buffer`), the emulation window (`video_window`) with its palette,
// the VGA mode table and its settings, and the display operations through
// which finished frames reach the screen. The display itself is a record of
// operations that a host driver installs (the host layer's window); without
// one there is no screen and nothing is output, while everything else works.
//
// video_buffer.cpp:  vga_frame_buffer_new, vga_frame_buffer_delete, vga_frame_buffer_fill
// video_window.cpp:  vga_register_settings, vga_register_options, vga_mode_size,
//                    vga_window_new, vga_window_delete, vga_window_fit_mode,
//                    vga_window_set_palette, vga_current_window, vga_window_exposed,
//                    video_display_install, video_screen_exists, video_blit,
//                    video_flip_pending, video_request_flip, video_set_overscan,
//                    video_overscan_colour, video_current_display, vga_set_graphics_on,
//                    vga_graphics_on
// png_writer.cpp:    png_write_indexed
#pragma once
#include <cstdint>
#include <string>

struct colour_palette;

// An 8-bit frame: one palette index per pixel, rows reached through `line`.
struct pixel_buffer {
  int32_t width, height;
  uint8_t *pixels;  // width * height bytes
  uint8_t **line;   // height row starts
};

// One display colour in the 6-bit range 0-63.
struct video_colour {
  uint8_t red, green, blue, filler;
};

typedef int (*video_resize_callback)(int width, int height);

struct video_window {
  int width, height;            // the size of the host mode (VGAMode)
  video_colour palette[256];
  video_resize_callback resize;
  int page_flipping;            // two pages are shown in turn
  void *pages[2];               // the display's page handles (page 1 at y = height)
  int back_page;                // page the next frame goes to; starts at 1
};

// What a host display does. Every operation may assume a mode was set.
struct video_display {
  // Sets the graphics mode of the window's size: 0, or -1 when no mode can be
  // set. Sets page_flipping and pages when it can show two pages, else clears them.
  int (*set_mode)(video_window *window, int want_page_flipping);
  void (*set_colour)(int index, const video_colour *colour);
  int (*has_screen)();
  // Copies w x h pixels from (sx, sy) of the buffer to (dx, dy) of the screen
  // (page -1) or of page 0 or 1.
  void (*blit)(const pixel_buffer *buffer, int sx, int sy, int page, int dx, int dy, int w, int h);
  int (*flip_pending)();                // the last requested flip has not happened yet
  void (*request_flip)(int y);          // show the page at y from the next retrace
  void (*set_overscan)(int colour);     // the colour around the picture
  // Text mode: a mode of VIDEO_TEXT_COLUMNS x VIDEO_TEXT_ROWS cells of
  // VIDEO_GLYPH_WIDTH x VIDEO_GLYPH_HEIGHT pixels with the 16 text colours;
  // 0 or -1. While it is shown, blits draw nothing.
  int (*set_text_mode)();
  // Shows the cells (VIDEO_TEXT_COLUMNS * VIDEO_TEXT_ROWS, row by row).
  void (*draw_text)(const struct video_text_cell *cells);
};

// The text screen of the menus, dialogs and the monitor.
constexpr int VIDEO_TEXT_COLUMNS = 80, VIDEO_TEXT_ROWS = 25;
constexpr int VIDEO_GLYPH_WIDTH = 8, VIDEO_GLYPH_HEIGHT = 16;
constexpr int VIDEO_TEXT_CELLS = VIDEO_TEXT_COLUMNS * VIDEO_TEXT_ROWS;
struct video_text_cell {
  uint8_t character;
  uint8_t attribute;  // background colour << 4 | foreground colour
};

int vga_register_settings();
int vga_register_options();
// The width and height of the VGAMode setting's mode (its setter refuses values outside 0-5).
void vga_mode_size(int *width, int *height);

int vga_frame_buffer_new(pixel_buffer **out, int width, int height);
void vga_frame_buffer_delete(pixel_buffer **buffer);
void vga_frame_buffer_fill(pixel_buffer *buffer, uint8_t value);

// The emulation window at the size of the VGAMode setting, written back into
// *width and *height; nullptr for a palette of more than 256 colours ("Too many
// colors requested.", log "Video"). Without a display the window has no screen;
// when the display cannot set the mode the program ends ("Cannot enable
// %dx%dx256 graphics.").
video_window *vga_window_new(const char *title, int *width, int *height, int mapped,
                             video_resize_callback resize, const colour_palette *palette,
                             uint8_t pixel_codes[256]);
void vga_window_delete(video_window *window);
void vga_window_fit_mode(video_window *window, int width, int height);
int vga_window_set_palette(video_window *window, const colour_palette *palette,
                           uint8_t pixel_codes[256]);
video_window *vga_current_window();
// Graphics came back (after a text screen or a new mode): the size is taken
// from the mode table again, the mode set and the resize callback called.
void vga_window_exposed(video_window *window);

// The display in use, or nullptr for none (set by the host driver).
void video_display_install(const video_display *display);
const video_display *video_current_display();
// Set when a graphics mode was set, cleared when text mode is entered.
void vga_set_graphics_on(int on);
// Non-zero while a graphics mode is shown: palette changes reach the display.
int vga_graphics_on();
int video_screen_exists();
void video_blit(const pixel_buffer *buffer, int sx, int sy, int page, int dx, int dy, int w, int h);
int video_flip_pending();
void video_request_flip(int y);
// The VGA overscan colour (the colour the display shows around the picture).
void video_set_overscan(int colour);
int video_overscan_colour();

// Writes rows of palette indexes as an 8-bit RGB PNG with the 8-bit colours
// red[i], green[i], blue[i]; 0 or -1.
int png_write_indexed(const char *file_name, const uint8_t *const *rows, int x, int width,
                      int height, const uint8_t red[256], const uint8_t green[256],
                      const uint8_t blue[256]);
