// The VIC-II's drawing: the frame buffer and the window's view, the nine
// rows of video-mode renderers, the sprite painter with its collisions, the
// line cache, the line-end drawing and the frame output; the palette, the
// settings and options, the "VIC-II" snapshot module and the full set-up.
//
// vicii_draw_state.cpp:  vicii_raster, the lookup tables, vicii_build_colour_tables
// vicii_modes_text.cpp:  standard, multicolour and extended-colour text renderers
// vicii_modes_bitmap.cpp: standard and multicolour bitmap renderers
// vicii_modes_other.cpp: invalid-mode, idle and background renderers, vicii_install_modes,
//                        vicii_fill_mode_table
// vicii_sprites.cpp:     vicii_paint_sprites, vicii_paint_sprites_against,
//                        vicii_sprite_collisions_only
// vicii_line.cpp:        vicii_line_end_event
// vicii_line_cache.cpp:  vicii_draw_cached_line
// vicii_frame.cpp:       vicii_raster_setup, vicii_create_window, vicii_window_resized,
//                        vicii_apply_view, vicii_blit_view, vicii_frame_output,
//                        vicii_video_mode_changed, vicii_release_frame_buffer,
//                        vicii_window_to_buffer_rect, vicii_dirty_add, vicii_cache_invalidate_all,
//                        vicii_rebuild_pixel_tables
// vicii_frame_file.cpp: vicii_write_frame_png
// vicii_settings.cpp:    vicii_register_resources, vicii_register_options,
//                        vicii_set_palette_file, vicii_palette_names
// vicii_snapshot.cpp:    vicii_snapshot_save, vicii_snapshot_load
// vicii_setup.cpp:       vicii_setup (with the timing's set-up)
#pragma once
#include <cstdint>

#include "core/host_video.h"
#include "core/palette.h"
#include "vicii/vicii.h"

struct snap_file;

// The foreground mask of a line: column c's pattern byte at VICII_MASK_LEAD + c;
// the lead bytes and the tail stay clear (the sprite painter reads up to 8
// bytes past a sprite's first byte).
constexpr int VICII_MASK_LEAD = 11;
constexpr int VICII_MASK_SIZE = 72;

// Frame buffer geometry.
constexpr int VICII_BUFFER_WIDTH = 576;
constexpr int VICII_BUFFER_HEIGHT = 313;
constexpr int VICII_LINE_X0 = 96;  // buffer column of line x 0
constexpr int VICII_FIRST_DRAWN_LINE = 16;
constexpr int VICII_LAST_DRAWN_LINE = 287;

// What one sprite was drawn from on a cached row.
struct vicii_cache_sprite {
  int32_t mc1, mc2, colour;
  uint32_t data;  // the three data bytes of the line, first byte highest
  int32_t x_expand, x, shown, in_background, multicolour;
};

// What row n of the frame buffer was last drawn from.
struct vicii_cache_line {
  int32_t invalid;
  int32_t cells_valid;  // the cell store describes the row (only the cached path sets it)
  int32_t key;          // raster line - YSCROLL - 52
  uint8_t cell_a[40];
  uint8_t border_colour;  // 0xFF matches no colour
  uint8_t cell_b[40];
  uint8_t fill_colour;
  uint8_t cell_c[40], cell_d[40], cell_e[40];
  uint8_t regs[4];  // extended-colour text: $D021-$D024
  int32_t xscroll, mode, all_border, border_left_x, border_right_x;
  int32_t sprites_shown;
  vicii_cache_sprite sprites[8];
  uint8_t fg_mask[VICII_MASK_SIZE];
  uint8_t ss_collisions, sb_collisions;
  const uint8_t *source;
  int32_t rc, right_border_open, left_border_open;
};

// The five operations of a video mode.
struct vicii_mode_renderers {
  int (*cache_check)(vicii_cache_line *r, int *first, int *last, int force);
  void (*redraw_span)(vicii_cache_line *r, int first, int last);
  void (*render_line)();
  void (*render_bg)(int x1, int x2);
  void (*render_fg)(int first, int last);
};

struct vicii_dirty_rect {
  int32_t empty, x1, y1, x2, y2;
};

struct vicii_rect {
  int32_t x1, y1, x2, y2, width, height;
};

// The drawing's state (beside the chip's record `vicii`).
struct vicii_raster_state {
  pixel_buffer *frame_buffer;
  int32_t frame_buffer_width, frame_buffer_height;
  uint8_t *line_ptr;  // line x 0 of the current line (row + 96)
  video_window *window;
  uint32_t window_width, window_height;
  int32_t view_x, first_shown_line, last_shown_line, screen_x, screen_y;
  uint8_t pixel_codes[256];
  uint16_t double_pixel_codes[256];
  uint32_t quad_pixel_codes[256];
  vicii_dirty_rect dirty;
  int32_t force_redraw, force_redraw_count;

  int32_t video_cache;          // VideoCache
  char *palette_file;           // PaletteFile
  colour_palette *palette;      // 16 entries, after set-up

  vicii_mode_renderers mode_table[9];
  vicii_cache_line line_cache[VICII_LINES_PER_FRAME];
  uint8_t fg_mask[VICII_MASK_SIZE];

  uint64_t cache_hits;  // statistics, not saved: cached lines found unchanged
};

extern vicii_raster_state vicii_raster;

// Lookup tables (vicii_build_colour_tables).
extern uint8_t vicii_cell_pixels[4096][4];        // (fg << 8 | bg << 4 | n): 4 pixels
extern uint16_t vicii_mc_pair_source[4][2][256];  // pair position, cell kind, pattern
extern uint16_t vicii_mc_fg_mask[2][256];
extern uint8_t vicii_pair_any_mask[256];
extern uint32_t vicii_bit_doubler[65536];
extern uint16_t vicii_pair_doubler[256];     // each bit pair twice: 4 pairs to 8
// The pixels of a bit pattern (bit 7 first) as bytes in memory order, $FF per set bit.
extern uint64_t vicii_pixel_byte_mask[256];
void vicii_build_colour_tables();

// ---- renderers ----
void vicii_fill_mode_table();
void vicii_install_modes();
// The mode of the line: 8 while drawing idle, else the draw mode.
inline int vicii_line_mode() { return vicii.draw_idle ? 8 : vicii.draw_mode; }

// ---- sprites ----
void vicii_paint_sprites();
// The sprite pass of a renderer: clears the line's collision bits and paints
// against the mask (nothing more when no sprite has DMA).
void vicii_paint_sprites_against(const uint8_t *mask);
void vicii_sprite_collisions_only();

// ---- line cache ----
// The cached path of a display line; the border fills and the dirty range included.
void vicii_draw_cached_line();
void vicii_cache_invalidate_all();

// ---- frame and window ----
int vicii_raster_setup(int width_factor, int height_factor);
int vicii_create_window(const char *title, int width, int height, const colour_palette *palette,
                        video_resize_callback callback);
int vicii_window_resized(int width, int height);
// The view for a window of w x h pixels: which buffer columns and lines it
// shows and where in the window, centred on the 320 x 200 display window, and
// which lines are drawn at all.
void vicii_apply_view(int w, int h);
void vicii_blit_view();
// The end-of-frame output: whole view while forced, else the dirty rectangle.
void vicii_frame_output();
int vicii_video_mode_changed();
void vicii_release_frame_buffer();
void vicii_window_to_buffer_rect(vicii_rect *rect);
void vicii_dirty_add(int32_t x1, int32_t x2, int32_t line);
void vicii_rebuild_pixel_tables();
// Writes what the window shows as a PNG; 0, or -1 (also before set-up).
int vicii_write_frame_png(const char *file_name);

// ---- set-up, settings, snapshot ----
extern const char *const vicii_palette_names[16];
// The whole set-up: frame buffer, alarms, modes, palette, window, mode and
// pointers, tables, clock guard, display window. The window, or nullptr.
video_window *vicii_setup();
int vicii_register_resources();
int vicii_register_options();
int vicii_set_palette_file(const char *name);
int vicii_snapshot_save(snap_file *file);
int vicii_snapshot_load(snap_file *file);
