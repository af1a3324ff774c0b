// The emulation window, the VGA mode table with its settings and options,
// and the dispatch to the installed display.
#include <cstdlib>

#include "core/cmdline.h"
#include "core/host_video.h"
#include "core/log.h"
#include "core/palette.h"
#include "core/resources.h"

namespace {

struct vga_mode {
  int width, height;
  const char *name;
};

// The VGAMode setting is an index into this table: 0 selects 320x200 and 5 selects 640x480.
// Reordering the rows changes what a given setting value selects.
constexpr vga_mode mode_table[] = {
    {320, 200, "320x200"}, {360, 240, "360x240"}, {360, 270, "360x270"},
    {376, 282, "376x282"}, {400, 300, "400x300"}, {640, 480, "640x480"},
};
constexpr int VGA_MODE_COUNT = static_cast<int>(sizeof mode_table / sizeof mode_table[0]);

int vga_mode_setting = 0;
int triple_buffering = 0;
log_handle video_log = LOG_NONE;
video_window *current_window = nullptr;
const video_display *display = nullptr;
int overscan_colour = 0;
// Set once a mode is up, or through vga_set_graphics_on. While it is 0, palette changes are only
// stored in the window.
int graphics_on = 0;

// Only the modes of the table: any other value would index past it.
int set_vga_mode(int value) {
  if (value < 0 || value >= VGA_MODE_COUNT) return -1;
  vga_mode_setting = value;
  return 0;
}
int set_triple_buffering(int value) {
  triple_buffering = value;
  return 0;
}

const resource_row settings[] = {
    resource_int("VGAMode", 0, &vga_mode_setting, set_vga_mode),
    resource_int("TripleBuffering", 0, &triple_buffering, set_triple_buffering),
    RESOURCE_END,
};

const option_row options[] = {
    option_set_arg("-vgamode", "VGAMode", "<mode>", "Set VGA mode to <mode>"),
    option_set_value("-triplebuf", "TripleBuffering", 1, "Try to use triple buffering when possible"),
    option_set_value("+triplebuf", "TripleBuffering", 0, "Disable usage of triple buffering"),
    OPTION_END,
};

log_handle log_video() {
  if (video_log == LOG_NONE) video_log = log_source_open("Video");
  return video_log;
}

// Sets the window's mode on the display; ends the program when none can be set.
void set_window_mode(video_window *w) {
  // Page state is cleared before the display is asked for a mode, so without a display the window
  // is left with no pages and no flipping.
  w->page_flipping = 0;
  w->pages[0] = w->pages[1] = nullptr;
  if (!display) return;
  if (display->set_mode(w, triple_buffering) < 0) {
    log_err(log_video(), "Cannot enable %dx%dx256 graphics.", w->width, w->height);
    std::exit(-1);
  }
  w->back_page = 1;
  graphics_on = 1;
  // Colours stored before the mode was set have not reached the display, so the whole palette is
  // sent now.
  for (int i = 0; i < 256; i++) display->set_colour(i, &w->palette[i]);
}

}  // namespace

int vga_register_settings() { return resource_table_register(settings); }
int vga_register_options() { return cmdline_table_register(options); }

void vga_mode_size(int *width, int *height) {
  const int m = (vga_mode_setting >= 0 && vga_mode_setting < VGA_MODE_COUNT) ? vga_mode_setting : 0;
  *width = mode_table[m].width;
  *height = mode_table[m].height;
}

// The requested size is ignored: *width and *height come back as those of the configured mode. The
// palette and size must be in the window before set_window_mode, which sends the colours and
// reports the size on failure.
video_window *vga_window_new(const char *, int *width, int *height, int,
                             video_resize_callback resize, const colour_palette *palette,
                             uint8_t pixel_codes[256]) {
  if (palette && palette->num_entries > 256) {
    log_err(log_video(), "Too many colors requested.");
    return nullptr;
  }
  // Zeroed memory leaves the palette entries that the caller does not supply black.
  auto *w = static_cast<video_window *>(std::calloc(1, sizeof(video_window)));
  if (!w) return nullptr;
  vga_window_set_palette(w, palette, pixel_codes);
  vga_window_fit_mode(w, *width, *height);
  *width = w->width;
  *height = w->height;
  set_window_mode(w);
  // Set only now, so the palette call above stored its colours without sending them one by one.
  current_window = w;
  w->back_page = 1;
  w->resize = resize;
  return w;
}

// Frees the window but does not notify the display; the current window is forgotten first so that
// no dangling pointer remains.
void vga_window_delete(video_window *window) {
  if (!window) return;
  if (window == current_window) current_window = nullptr;
  std::free(window);
}

void vga_window_fit_mode(video_window *window, int, int) {
  vga_mode_size(&window->width, &window->height);
}

// Stores the colours and fills pixel_codes so that a pixel's code is simply its palette index. A
// null palette changes nothing, pixel_codes included.
int vga_window_set_palette(video_window *window, const colour_palette *palette,
                           uint8_t pixel_codes[256]) {
  if (!palette) return 0;
  const int n = palette->num_entries < 256 ? palette->num_entries : 256;
  for (int i = 0; i < n; i++) {
    const palette_entry &e = palette->entries[i];
    video_colour &c = window->palette[i];
    // Drops the two low bits to fit the VGA's six-bit colour range: 255 becomes 63 and 128 becomes
    // 32.
    c.red = static_cast<uint8_t>(e.red >> 2);
    c.green = static_cast<uint8_t>(e.green >> 2);
    c.blue = static_cast<uint8_t>(e.blue >> 2);
    c.filler = 0;
    pixel_codes[i] = static_cast<uint8_t>(i);
    // Only the current window may change the live colours, and only while graphics are on.
    if (display && graphics_on && window == current_window) display->set_colour(i, &c);
  }
  return 0;
}

video_window *vga_current_window() { return current_window; }

// Takes up the mode now configured, which may differ from the window's old size. The resize
// callback runs on both sides of the mode set, because set_window_mode resets the page state in
// between.
void vga_window_exposed(video_window *window) {
  if (!window || window->width == 0 || window->height == 0) return;
  vga_window_fit_mode(window, window->width, window->height);
  if (window->resize) window->resize(window->width, window->height);
  set_window_mode(window);
  if (window->resize) window->resize(window->width, window->height);
}

// Only the pointer is kept, so the display record must outlive its use here. No mode is set until
// a window is next created or exposed.
void video_display_install(const video_display *d) { display = d; }

const video_display *video_current_display() { return display; }

void vga_set_graphics_on(int on) { graphics_on = on; }

int vga_graphics_on() { return graphics_on; }

int video_screen_exists() { return display && display->has_screen(); }

void video_blit(const pixel_buffer *buffer, int sx, int sy, int page, int dx, int dy, int w,
                int h) {
  if (!display || w <= 0 || h <= 0) return;
  display->blit(buffer, sx, sy, page, dx, dy, w, h);
}

int video_flip_pending() { return display ? display->flip_pending() : 0; }

void video_request_flip(int y) {
  if (display) display->request_flip(y);
}

// The colour is remembered even without a display, so video_overscan_colour can still report it.
void video_set_overscan(int colour) {
  overscan_colour = colour;
  if (display) display->set_overscan(colour);
}

int video_overscan_colour() { return overscan_colour; }
