// The text screen's cells: the current attribute, characters and lines,
// formatted text in a field, framed windows with shadow and title, saved
// areas, the desktop and the cursor. Every cell written is checked against
// the screen, so nothing lands outside it.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ui/tui.h"
#include "ui/ui.h"

namespace {

// Turns drawing calls into cells of the host's text screen. Characters, lines, text and frames go
// through put, which stamps the one shared attribute, while saving, restoring and shadowing reach
// the cells directly; both ways skip positions off the screen. Opening a window or drawing the
// desktop changes the shared attribute, so callers set their own colour afterwards. A saved area
// belongs to the caller until it is freed.
int screen_cols = 0, screen_rows = 0;  // 0 until the geometry was read
uint8_t attribute = 0x07;

constexpr int FORMAT_BUFFER = 4096;
constexpr uint8_t DESKTOP_TITLE_ATTRIBUTE = 0x70, DESKTOP_ATTRIBUTE = 0x17;
constexpr int TITLE_DECORATION = 4;  // triangle, blank, title, blank, triangle
constexpr int BLOCK_CURSOR_FIRST = 0, BLOCK_CURSOR_LAST = 7;
constexpr int NORMAL_CURSOR_FIRST = 14, NORMAL_CURSOR_LAST = 15;

// Cells lie row by row, so column 5 of row 2 is index 165. The result is null off the screen, and
// callers must test it.
video_text_cell *cell_at(int column, int row) {
  if (column < 0 || row < 0 || column >= VIDEO_TEXT_COLUMNS || row >= VIDEO_TEXT_ROWS) return nullptr;
  return &video_text_cells()[row * VIDEO_TEXT_COLUMNS + column];
}

void put(int column, int row, uint8_t character) {
  if (video_text_cell *c = cell_at(column, row)) *c = {character, attribute};
}

// Reads the whole state first, so the cursor keeps its position when its shape changes.
void set_cursor_lines(int first, int last) {
  video_text_cursor_state c = video_text_cursor();
  c.first_line = first;
  c.last_line = last;
  video_text_set_cursor(c);
}

}  // namespace

void tui_init_text_mode() {
  screen_cols = VIDEO_TEXT_COLUMNS;
  screen_rows = VIDEO_TEXT_ROWS;
}

int tui_screen_cols() {
  if (screen_cols == 0) tui_init_text_mode();
  return screen_cols;
}

int tui_screen_rows() {
  if (screen_rows == 0) tui_init_text_mode();
  return screen_rows;
}

int tui_set_colour(int fg, int bg, int blink) {
  // The background has only three bits because bit 7 is the blink flag: yellow 14 on red 4 is
  // 0x4E, blinking 0xCE.
  attribute = static_cast<uint8_t>((fg & 0x0F) | (bg & 0x07) << 4 | (blink ? 0x80 : 0));
  return attribute;
}

int tui_colour() { return attribute; }

void tui_put_char(int column, int row, uint8_t character) { put(column, row, character); }

void tui_hline(int column, int row, uint8_t character, int count) {
  for (int i = 0; i < count; i++) put(column + i, row, character);
}

void tui_vline(int column, int row, uint8_t character, int count) {
  for (int i = 0; i < count; i++) put(column, row + i, character);
}

void tui_put_text(int column, int row, int field_width, const char *text) {
  // The text must not be null.
  const int length = static_cast<int>(std::strlen(text));
  const int width = field_width > 0 ? field_width : length;
  for (int i = 0; i < width; i++)
    put(column + i, row, i < length ? static_cast<uint8_t>(text[i]) : ' ');
}

std::string tui_vformat(size_t limit, const char *format, va_list args) {
  std::string text(limit, '\0');
  const int n = std::vsnprintf(text.data(), limit, format, args);
  // vsnprintf returns the length the full text would need, so it is capped: 2000 characters with
  // limit 1024 leave 1023. A formatting error gives an empty text.
  text.resize(n < 0 ? 0 : std::min(static_cast<size_t>(n), limit > 0 ? limit - 1 : 0));
  return text;
}

void tui_printf_at(int column, int row, int field_width, const char *format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = tui_vformat(FORMAT_BUFFER, format, args);
  va_end(args);
  tui_put_text(column, row, field_width, text.c_str());
}

void tui_open_window(int x, int y, int w, int h, int fg, int bg, const char *title,
                     tui_saved_area **slot) {
  // Saving must come before the shadow, which already changes attributes. The two extra columns
  // and the extra row take in the shadow.
  if (slot) tui_save_area(slot, x, y, w + 2, h + 1);
  // The shadow is as large as the window and is drawn first; the window then covers all but the
  // strip on the right and below.
  tui_shadow(x + 2, y + 1, w, h);
  tui_set_colour(fg, bg, 0);
  if (w <= 0 || h <= 0) return;
  put(x, y, TUI_FRAME_TOP_LEFT);
  put(x + w - 1, y, TUI_FRAME_TOP_RIGHT);
  put(x, y + h - 1, TUI_FRAME_BOTTOM_LEFT);
  put(x + w - 1, y + h - 1, TUI_FRAME_BOTTOM_RIGHT);
  tui_hline(x + 1, y, TUI_FRAME_HORIZONTAL, w - 2);
  tui_hline(x + 1, y + h - 1, TUI_FRAME_HORIZONTAL, w - 2);
  for (int row = y + 1; row < y + h - 1; row++) {
    put(x, row, TUI_FRAME_VERTICAL);
    tui_hline(x + 1, row, ' ', w - 2);
    put(x + w - 1, row, TUI_FRAME_VERTICAL);
  }
  if (!title) return;
  // A title too long for the window is cut, so that it neither starts left
  // of the window nor runs past it.
  const int length = std::min(static_cast<int>(std::strlen(title)), std::max(w - TITLE_DECORATION, 0));
  // Centres title and decoration together: with width 20 and a title of 6, the triangles stand at
  // x + 5 and x + 14, the title from x + 7.
  const int column = x + (w - length - TITLE_DECORATION) / 2;
  put(column, y, TUI_TRIANGLE_RIGHT);
  put(column + 1, y, ' ');
  for (int i = 0; i < length; i++) put(column + 2 + i, y, static_cast<uint8_t>(title[i]));
  put(column + 2 + length, y, ' ');
  put(column + 3 + length, y, TUI_TRIANGLE_LEFT);
}

void tui_save_area(tui_saved_area **slot, int x, int y, int w, int h) {
  if (!slot) return;
  w = std::max(w, 0);
  h = std::max(h, 0);
  // A filled slot is reused, and its former contents are lost.
  if (!*slot) *slot = new tui_saved_area{};
  tui_saved_area *area = *slot;
  area->width = w;
  area->height = h;
  // Cells off the screen stay zero, so the area keeps its full shape and the same index works when
  // restoring.
  area->cells.assign(static_cast<size_t>(w) * static_cast<size_t>(h), video_text_cell{0, 0});
  for (int row = 0; row < h; row++)
    for (int column = 0; column < w; column++)
      if (const video_text_cell *c = cell_at(x + column, y + row))
        area->cells[static_cast<size_t>(row * w + column)] = *c;
}

// The position may differ from the one saved; a null area does nothing.
void tui_restore_area(const tui_saved_area *area, int x, int y) {
  if (!area) return;
  for (int row = 0; row < area->height; row++)
    for (int column = 0; column < area->width; column++)
      if (video_text_cell *c = cell_at(x + column, y + row))
        *c = area->cells[static_cast<size_t>(row * area->width + column)];
}

// The caller's pointer is not cleared, so it must be set to null before it serves as a slot again.
void tui_free_area(tui_saved_area *area) { delete area; }

void tui_shadow(int x, int y, int w, int h) {
  for (int row = y; row < y + h; row++)
    for (int column = x; column < x + w; column++)
      if (video_text_cell *c = cell_at(column, row)) c->attribute = TUI_SHADOW_ATTRIBUTE;
}

void tui_draw_desktop() {
  tui_hide_cursor();
  attribute = DESKTOP_TITLE_ATTRIBUTE;
  tui_printf_at(0, 0, tui_screen_cols(), "TREL version %s", TREL_VERSION_TEXT);
  attribute = DESKTOP_ATTRIBUTE;
  // Stops at row 23 of 25, leaving the last row as it was, and white on blue remains the current
  // attribute.
  for (int row = 1; row <= tui_screen_rows() - 2; row++) tui_hline(0, row, ' ', tui_screen_cols());
}

void tui_goto(int column, int row) {
  video_text_cursor_state c = video_text_cursor();
  c.column = column;
  c.row = row;
  video_text_set_cursor(c);
}

// A first line below the last one leaves no scan line to show.
void tui_hide_cursor() { set_cursor_lines(1, 0); }

void tui_block_cursor() { set_cursor_lines(BLOCK_CURSOR_FIRST, BLOCK_CURSOR_LAST); }

void tui_normal_cursor() { set_cursor_lines(NORMAL_CURSOR_FIRST, NORMAL_CURSOR_LAST); }
