// The text screen layer: the 80 x 25 cells (character, attribute) that the
// menus, dialogs and file selectors draw into, the current attribute, framed
// windows with their shadow and title, saved screen areas, the desktop, the
// cursor, the two CBM-look fonts, and the keys of the text screen. Every
// write is clipped to the screen. Columns and rows count from 0.
//
// tui_screen.cpp:  tui_init_text_mode, tui_screen_cols, tui_screen_rows, tui_set_colour,
//                  tui_colour, tui_put_char, tui_hline, tui_vline, tui_printf_at,
//                  tui_put_text, tui_vformat, tui_open_window, tui_save_area, tui_restore_area,
//                  tui_free_area, tui_shadow, tui_draw_desktop, tui_goto,
//                  tui_hide_cursor, tui_block_cursor, tui_normal_cursor
// tui_charset.cpp: tui_prepare_charsets, tui_set_charset, tui_charset_font
// tui_keys.cpp:    tui_get_key, tui_flush_keys, tui_beep, tui_read_raw_key
#pragma once
#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "core/log.h"
#include "platform/video.h"

// Text-interface key codes: the character for ordinary keys, 256 + the scan
// code for the others.
constexpr int TUI_KEY_BACKSPACE = 8, TUI_KEY_TAB = 9, TUI_KEY_ENTER = 13, TUI_KEY_ESC = 27,
              TUI_KEY_SPACE = 32;
constexpr int TUI_KEY_HOME = 327, TUI_KEY_UP = 328, TUI_KEY_LEFT = 331, TUI_KEY_RIGHT = 333,
              TUI_KEY_END = 335, TUI_KEY_DOWN = 336, TUI_KEY_DELETE = 339;
constexpr int TUI_KEY_LAST_CHARACTER = 255;

// The PC text colours.
constexpr int TUI_BLACK = 0, TUI_BLUE = 1, TUI_CYAN = 3, TUI_RED = 4, TUI_LIGHT_GREY = 7,
              TUI_DARK_GREY = 8, TUI_YELLOW = 14, TUI_WHITE = 15;
constexpr uint8_t TUI_SHADOW_ATTRIBUTE = 0x08;

// CP437 characters of the frames and titles.
constexpr uint8_t TUI_FRAME_VERTICAL = 186, TUI_FRAME_TOP_RIGHT = 187, TUI_FRAME_BOTTOM_RIGHT = 188,
                  TUI_FRAME_BOTTOM_LEFT = 200, TUI_FRAME_TOP_LEFT = 201,
                  TUI_FRAME_HORIZONTAL = 205, TUI_LINE_HORIZONTAL = 196;
constexpr uint8_t TUI_TRIANGLE_RIGHT = 0x10, TUI_TRIANGLE_LEFT = 0x11;

// A saved rectangle of the screen: width x height cells, row by row.
struct tui_saved_area {
  int width, height;
  std::vector<video_text_cell> cells;
};

// Records the geometry (80 x 25); the window shows the cells once a text
// screen is entered.
void tui_init_text_mode();
int tui_screen_cols();
int tui_screen_rows();

// Current attribute := fg | bg << 4 | 0x80 when blinking; returns it.
int tui_set_colour(int fg, int bg, int blink);
int tui_colour();
void tui_put_char(int column, int row, uint8_t character);
void tui_hline(int column, int row, uint8_t character, int count);
void tui_vline(int column, int row, uint8_t character, int count);
// The formatted text (cut at 4095 characters) from (column, row) in the
// current attribute; field width 0 is the text's own length, a longer text is
// cut to the field width and a shorter one padded with blanks.
void tui_printf_at(int column, int row, int field_width, const char *format, ...) TREL_PRINTF(4, 5);
// The same for a plain text, never read as a format.
void tui_put_text(int column, int row, int field_width, const char *text);
// The formatted text, cut to limit - 1 characters.
std::string tui_vformat(size_t limit, const char *format, va_list args);
// A framed window of width x height at (column, row) with its shadow (two
// columns right, one row below), fg on bg, and the title (or nullptr) between
// two triangles on the top row, cut to the window. With a slot the rectangle
// of window and shadow is saved there first.
void tui_open_window(int column, int row, int width, int height, int fg, int bg, const char *title,
                     tui_saved_area **slot);
// An empty slot gets a new area, a filled one takes the new size.
void tui_save_area(tui_saved_area **slot, int column, int row, int width, int height);
void tui_restore_area(const tui_saved_area *area, int column, int row);
void tui_free_area(tui_saved_area *area);
// Attribute 8 (dark grey on black) over the rectangle, characters kept.
void tui_shadow(int column, int row, int width, int height);
// The background: the version line (black on light grey) on row 0, blanks
// white on blue down to the second last row; the cursor hidden.
void tui_draw_desktop();
// The hardware cursor to the cell; its shape.
void tui_goto(int column, int row);
void tui_hide_cursor();
void tui_block_cursor();  // scan lines 0-7, while a line is edited
void tui_normal_cursor();

// The two CBM-look fonts, built from the character ROM in use: set 1 doubles
// each of the 8 rows of a glyph, set 2 draws them in 12 of the 16 lines with
// blank lines above and below. 0 or -1.
int tui_prepare_charsets();
// Sets font 1 or 2 on the window; -1 (logged) for any other number.
int tui_set_charset(int number);
// The font of set 1 or 2 (VIDEO_FONT_BYTES bytes), or nullptr.
const uint8_t *tui_charset_font(int number);

// The next key (character, or 256 + scan code); -1 when none can ever come.
int tui_get_key();
void tui_flush_keys();
void tui_beep();
// The key code of the next key pressed (the keyboard driver's codes, the
// extended keys translated); 0 when none can ever come.
int tui_read_raw_key();
