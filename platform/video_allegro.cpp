// The display through Allegro 4.4: a window in an 8-bit mode with the
// palette loaded into it, page flipping where the driver can flip without
// waiting (request_scroll/poll_scroll), and the frame copied through a
// memory bitmap of Allegro's own, since the frame buffer is ours. A 320 x 200
// window has a band around the picture in the overscan colour, as the border
// of a VGA screen in that mode shows it. Text mode is a 640 x 400 window of
// 80 x 25 cells in the 16 text colours, each drawn with the text screen's
// 8 x 16 font.
#define ALLEGRO_NO_COMPATIBILITY
#include <allegro.h>

#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "platform/video.h"

namespace {

log_handle video_log = LOG_NONE;
BITMAP *staging = nullptr;    // 8-bit copy of the part of the frame being output
BITMAP *pages[2] = {nullptr, nullptr};
BITMAP *text_page = nullptr;  // the text screen drawn here, then copied whole
bool started = false;
volatile int close_requested = 0;

// The overscan band of the 320 x 200 window, in pixels on each side.
constexpr int OVERSCAN_MODE_WIDTH = 320, OVERSCAN_MODE_HEIGHT = 200;
constexpr int OVERSCAN_BAND_X = 8, OVERSCAN_BAND_Y = 8;
int band_x = 0, band_y = 0;  // of the mode set now (0: no band)
int window_width = 0, window_height = 0;  // of the picture, without the band
int overscan = 0;  // the colour index the band shows
bool text_shown = false;  // text mode: frames are not drawn

// The 16 text colours in the display's 6-bit range.
constexpr uint8_t TEXT_COLOURS[16][3] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};

// Our configuration, in memory only, so that Allegro never writes allegro.cfg.
const char config[] = "[system]\n";

log_handle log_video() {
  if (video_log == LOG_NONE) video_log = log_source_open("Video");
  return video_log;
}

void free_pages() {
  for (BITMAP *&p : pages) {
    if (p) destroy_bitmap(p);
    p = nullptr;
  }
}

// Frees Allegro's bitmaps, then Allegro. Registered after allegro_init, so
// it runs before Allegro's own exit hook.
void shutdown_hook() {
  if (!started) return;
  free_pages();
  if (staging) destroy_bitmap(staging);
  staging = nullptr;
  if (text_page) destroy_bitmap(text_page);
  text_page = nullptr;
  started = false;
  video_display_install(nullptr);
  allegro_exit();
}

void close_button() { close_requested = 1; }

// Fills the band around the picture with the overscan colour.
void draw_band() {
  if (band_x == 0 && band_y == 0) return;
  const int full_w = window_width + 2 * band_x, full_h = window_height + 2 * band_y;
  rectfill(screen, 0, 0, full_w - 1, band_y - 1, overscan);
  rectfill(screen, 0, band_y + window_height, full_w - 1, full_h - 1, overscan);
  rectfill(screen, 0, band_y, band_x - 1, band_y + window_height - 1, overscan);
  rectfill(screen, band_x + window_width, band_y, full_w - 1, band_y + window_height - 1, overscan);
}

int set_mode(video_window *w, int want_flipping) {
  free_pages();
  text_shown = false;
  set_color_depth(8);
  w->page_flipping = 0;
  w->pages[0] = w->pages[1] = nullptr;
  band_x = band_y = 0;
  window_width = w->width;
  window_height = w->height;
  const bool banded = w->width == OVERSCAN_MODE_WIDTH && w->height == OVERSCAN_MODE_HEIGHT;
  bool flipping = false;
  if (want_flipping && !banded &&
      set_gfx_mode(GFX_AUTODETECT_WINDOWED, w->width, w->height, w->width, 2 * w->height) == 0 &&
      (gfx_capabilities & GFX_CAN_TRIPLE_BUFFER) && enable_triple_buffer() == 0) {
    pages[0] = create_sub_bitmap(screen, 0, 0, w->width, w->height);
    pages[1] = create_sub_bitmap(screen, 0, w->height, w->width, w->height);
    flipping = pages[0] && pages[1];
    if (!flipping) free_pages();
  }
  if (banded) {  // without page flipping
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, w->width + 2 * OVERSCAN_BAND_X,
                     w->height + 2 * OVERSCAN_BAND_Y, 0, 0) != 0)
      return -1;
    band_x = OVERSCAN_BAND_X;
    band_y = OVERSCAN_BAND_Y;
  } else if (!flipping && set_gfx_mode(GFX_AUTODETECT_WINDOWED, w->width, w->height, 0, 0) != 0) {
    return -1;
  }
  draw_band();
  set_window_title("TREL");
  set_close_button_callback(close_button);
  log_info(log_video(), "Using mode %dx%dx256 (%s)%s.", w->width, w->height,
           is_linear_bitmap(screen) ? "linear" : "planar",
           flipping ? "; triple buffering possible" : "");
  if (flipping) {
    w->page_flipping = 1;
    w->pages[0] = pages[0];
    w->pages[1] = pages[1];
    w->back_page = 1;
  }
  if (!staging) staging = create_bitmap_ex(8, 576, 313);
  return staging ? 0 : -1;
}

void set_colour(int index, const video_colour *c) {
  RGB rgb;
  rgb.r = c->red;
  rgb.g = c->green;
  rgb.b = c->blue;
  rgb.filler = 0;
  set_color(index, &rgb);
}

int has_screen() { return started && screen != nullptr; }

void blit_rect(const pixel_buffer *buffer, int sx, int sy, int page, int dx, int dy, int w, int h) {
  if (!has_screen() || !staging || text_shown) return;
  if (sx < 0 || sy < 0 || sx + w > buffer->width || sy + h > buffer->height) return;
  if (sx + w > staging->w || sy + h > staging->h) return;
  for (int y = 0; y < h; y++)
    std::memcpy(staging->line[sy + y] + sx, buffer->line[sy + y] + sx, static_cast<size_t>(w));
  BITMAP *target = screen;
  if (page == 0 || page == 1) {
    if (!pages[page]) return;
    target = pages[page];
  } else {
    dx += band_x;
    dy += band_y;
  }
  blit(staging, target, sx, sy, dx, dy, w, h);
}

int flip_pending() { return poll_scroll(); }

void request_flip(int y) { request_scroll(0, y); }

void set_overscan(int colour) {
  if (colour == overscan || !has_screen()) return;
  overscan = colour & 0xFF;
  draw_band();
}

int set_text_mode() {
  if (!started) return -1;
  free_pages();
  band_x = band_y = 0;
  set_color_depth(8);
  if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, VIDEO_TEXT_COLUMNS * VIDEO_GLYPH_WIDTH,
                   VIDEO_TEXT_ROWS * VIDEO_GLYPH_HEIGHT, 0, 0) != 0)
    return -1;
  set_window_title("TREL");
  set_close_button_callback(close_button);
  for (int i = 0; i < 16; i++) {
    RGB rgb;
    rgb.r = TEXT_COLOURS[i][0];
    rgb.g = TEXT_COLOURS[i][1];
    rgb.b = TEXT_COLOURS[i][2];
    rgb.filler = 0;
    set_color(i, &rgb);
  }
  text_shown = true;
  return 0;
}

// Each cell's glyph from the font the text screen layer set (backgrounds
// only without one), foreground on background, and the cursor over the scan
// lines it covers, drawn off screen and copied in one blit.
void draw_text(const video_text_cell *cells) {
  if (!has_screen() || !text_shown) return;
  constexpr int width = VIDEO_TEXT_COLUMNS * VIDEO_GLYPH_WIDTH, height = VIDEO_TEXT_ROWS * VIDEO_GLYPH_HEIGHT;
  if (!text_page) text_page = create_bitmap_ex(8, width, height);
  if (!text_page) return;
  const uint8_t *glyphs = video_text_font();
  const video_text_cursor_state cursor = video_text_cursor();
  for (int row = 0; row < VIDEO_TEXT_ROWS; row++) {
    for (int column = 0; column < VIDEO_TEXT_COLUMNS; column++) {
      const video_text_cell &c = cells[row * VIDEO_TEXT_COLUMNS + column];
      const uint8_t fg = c.attribute & 0x0F, bg = (c.attribute >> 4) & 0x07;
      const bool at_cursor = column == cursor.column && row == cursor.row;
      for (int line = 0; line < VIDEO_GLYPH_HEIGHT; line++) {
        uint8_t bits = glyphs ? glyphs[c.character * VIDEO_GLYPH_HEIGHT + line] : 0;
        if (at_cursor && line >= cursor.first_line && line <= cursor.last_line) bits = 0xFF;
        uint8_t *out = text_page->line[row * VIDEO_GLYPH_HEIGHT + line] + column * VIDEO_GLYPH_WIDTH;
        for (int x = 0; x < VIDEO_GLYPH_WIDTH; x++) out[x] = (bits & (0x80 >> x)) ? fg : bg;
      }
    }
  }
  blit(text_page, screen, 0, 0, 0, 0, width, height);
}

const video_display allegro_display = {set_mode,     set_colour,   has_screen,    blit_rect, flip_pending,
                                       request_flip, set_overscan, set_text_mode, draw_text};

}  // namespace

int vga_start() {
  log_video();
  if (started) return 0;
  if (allegro_init() != 0) {
    log_err(log_video(), "Cannot initialize Allegro.");
    return -1;
  }
  override_config_data(config, sizeof config - 1);
  started = true;
  std::atexit(shutdown_hook);
  log_info(log_video(), "Allegro initialized.");
  return 0;
}

const video_display *video_allegro_display() { return &allegro_display; }

int video_allegro_close_requested() { return close_requested; }
