// The switch between the emulation's graphics mode and the 80 x 25 text mode
// of the menus, dialogs and the monitor. In the window the text screen is a
// buffer of cells drawn at 640 x 400 with the font the text screen layer set;
// what the cells hold is written by that layer. Here too: the text screen's
// keys (from the window, or from the headless script while no frames pass),
// the beep and the dump of the cells.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "core/log.h"
#include "platform/dos_signals.h"
#include "platform/headless_script.h"
#include "platform/keyboard_router.h"
#include "platform/video.h"

namespace {

video_text_cell cells[VIDEO_TEXT_CELLS];
int text_mode = 0;
uint8_t font[VIDEO_FONT_BYTES];
bool font_set = false;
video_text_cursor_state cursor = {0, 0, 1, 0};  // hidden
int beeps = 0;
int idle_reads = 0;

constexpr auto WINDOW_KEY_POLL = std::chrono::milliseconds(10);

// The keyboard driver's exchange of handlers around a text screen: BIOS-style
// key codes while text is shown, the program's own handler afterwards.
void restore_standard_keyboard() { keyboard_router_set_mode(keyboard_mode::text); }
void reinstall_program_keyboard() { keyboard_router_set_mode(keyboard_mode::emulation); }

// The CP437 box-drawing characters (0xB3-0xDA) as the dump shows them.
constexpr uint8_t BOX_FIRST = 0xB3, BOX_LAST = 0xDA;
constexpr uint8_t BOX_VERTICAL_SINGLE = 0xB3, BOX_VERTICAL_DOUBLE = 0xBA;
constexpr uint8_t BOX_HORIZONTAL_SINGLE = 0xC4, BOX_HORIZONTAL_DOUBLE = 0xCD;

char dump_char(uint8_t c) {
  if (c >= 0x20 && c < 0x7F) return static_cast<char>(c);
  if (c == BOX_VERTICAL_SINGLE || c == BOX_VERTICAL_DOUBLE) return '|';
  if (c == BOX_HORIZONTAL_SINGLE || c == BOX_HORIZONTAL_DOUBLE) return '-';
  if (c >= BOX_FIRST && c <= BOX_LAST) return '+';
  return '.';
}

}  // namespace

void vga_enter_text_mode() {
  restore_standard_keyboard();
  std::memset(cells, 0, sizeof cells);
  const video_display *display = video_current_display();
  if (display && display->set_text_mode && display->set_text_mode() == 0 && display->draw_text)
    display->draw_text(cells);
  text_mode = 1;
  vga_set_graphics_on(0);
}

void vga_leave_text_mode() {
  reinstall_program_keyboard();
  text_mode = 0;
  vga_window_exposed(vga_current_window());
}

int vga_text_mode_active() { return text_mode; }

video_text_cell *video_text_cells() { return cells; }

void video_text_refresh() {
  const video_display *display = video_current_display();
  if (text_mode && display && display->draw_text) display->draw_text(cells);
}

void video_text_set_font(const uint8_t *f) {
  font_set = f != nullptr;
  if (f) std::memcpy(font, f, sizeof font);
}

const uint8_t *video_text_font() { return font_set ? font : nullptr; }

void video_text_set_cursor(const video_text_cursor_state &c) { cursor = c; }

video_text_cursor_state video_text_cursor() { return cursor; }

namespace {

// Waits for take() to give a code (see video_text_read_key).
int wait_for_key(int (*take)()) {
  const video_display *display = video_current_display();
  if (display) {
    video_text_refresh();
    for (;;) {
      keyboard_router_drain();
      const int c = take();
      if (c >= 0) return c;
      // No frames end meanwhile: the close button and an interrupt or
      // termination signal are looked at here.
      if (video_allegro_close_requested()) std::exit(0);
      dos_exit_if_signalled();
      std::this_thread::sleep_for(WINDOW_KEY_POLL);
    }
  }
  for (;;) {
    dos_exit_if_signalled();
    const int c = take();
    if (c >= 0) {
      idle_reads = 0;
      return c;
    }
    // Nobody can answer without a script, nor while the script waits for
    // the machine to finish a command.
    if (headless_script_line_count() == 0) return -1;
    const int ran = headless_script_run_next();
    if (ran < 0) return -1;
    if (ran > 0) continue;
    if (++idle_reads >= VIDEO_TEXT_IDLE_READS) {
      // The screen's characters say what waited.
      const std::string screen = video_text_dump();
      std::fprintf(stderr, "TREL_SCRIPT: the text screen waits for a key that the script does not send:\n%.*s",
                   VIDEO_TEXT_ROWS * (VIDEO_TEXT_COLUMNS + 1), screen.c_str());
      log_err(LOG_MAIN, "The text screen waits for a key that the script does not send.");
      std::exit(VIDEO_TEXT_NO_KEY_EXIT);
    }
  }
}

}  // namespace

int video_text_read_key() { return wait_for_key(keyboard_text_read); }

int video_text_read_raw_key() {
  keyboard_router_set_mode(keyboard_mode::capture);
  const int code = wait_for_key(keyboard_capture_read);
  keyboard_router_set_mode(text_mode ? keyboard_mode::text : keyboard_mode::emulation);
  return code;
}

void video_text_flush_keys() {
  if (video_current_display()) keyboard_router_drain();
  while (keyboard_text_read() >= 0) {
  }
}

void video_text_beep() {
  beeps++;
  if (video_current_display()) {
    std::fputc('\a', stderr);
    std::fflush(stderr);
  }
}

int video_text_beep_count() { return beeps; }

std::string video_text_dump() {
  std::string text;
  text.reserve(VIDEO_TEXT_ROWS * (3 * VIDEO_TEXT_COLUMNS + 2));
  for (int row = 0; row < VIDEO_TEXT_ROWS; row++) {
    for (int column = 0; column < VIDEO_TEXT_COLUMNS; column++)
      text += dump_char(cells[row * VIDEO_TEXT_COLUMNS + column].character);
    text += '\n';
  }
  static const char hex[] = "0123456789ABCDEF";
  for (int row = 0; row < VIDEO_TEXT_ROWS; row++) {
    for (int column = 0; column < VIDEO_TEXT_COLUMNS; column++) {
      const uint8_t a = cells[row * VIDEO_TEXT_COLUMNS + column].attribute;
      text += hex[a >> 4];
      text += hex[a & 0x0F];
    }
    text += '\n';
  }
  return text;
}

int video_text_write_dump(const char *file_name, void *) {
  std::FILE *f = std::fopen(file_name, "w");
  if (!f) return -1;
  const std::string text = video_text_dump();
  const size_t written = std::fwrite(text.data(), 1, text.size(), f);
  const int closed = std::fclose(f);
  return written != text.size() || closed != 0 ? -1 : 0;
}
