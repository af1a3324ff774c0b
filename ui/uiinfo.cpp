// The about box and the text viewer of the information texts, with the
// centred windows they open.
#include "ui/uiinfo.h"

#include <algorithm>
#include <cstring>

#include "core/util.h"
#include "ui/popup.h"
#include "ui/tui.h"

namespace {

// Opens windows centred on the text screen and runs two kinds of them: a box that closes at the
// next key, and a viewer that scrolls through a long text. Both get a saved area and a corner from
// ui_centred_window and must hand the same ones to ui_close_window, or the covered area would go
// back in the wrong place. The menu callbacks open a window only when activated and return nullptr
// either way.
constexpr int ABOUT_HEIGHT = 20;
constexpr int ABOUT_MARGIN = 4;
constexpr int VIEWER_WIDTH = 70, VIEWER_HEIGHT = 20;
constexpr int VIEWER_TEXT_COLUMN = 2;  // from the window's left edge
constexpr int VIEWER_FRAME = 2;        // rows and columns of the frame together
constexpr int VIEWER_MARGIN = 4;       // the text's width is the window's less this
// One more than VIEWER_FRAME, so a page keeps one line in view: at height 20 there are 18 text
// rows and a page moves 17.
constexpr int VIEWER_PAGE_KEEP = 3;    // PgUp and PgDn move the window's height less this
constexpr uint8_t SCROLL_UP = 30, SCROLL_DOWN = 31, SCROLL_TRACK = 177;
constexpr int TUI_KEY_PGUP = 256 + 0x49, TUI_KEY_PGDN = 256 + 0x51;

const char *info_text(int text) {
  switch (text) {
    case UI_INFO_LICENSE: return ui_license_text();
    case UI_INFO_WARRANTY: return ui_warranty_text();
    default: return ui_contributors_text();
  }
}

// Moves count lines back (negative) or on from pos within text.
const char *move_lines(const char *text, const char *pos, int count) {
  for (; count < 0; count++) pos = text_line_before(text, pos);
  for (; count > 0; count--) pos = text_line_after(text, pos);
  return pos;
}

}  // namespace

void ui_centred_window(int width, int height, const char *title, tui_saved_area **saved, int *x, int *y) {
  *x = (tui_screen_cols() - width) / 2;
  *y = (tui_screen_rows() - height) / 2;
  tui_open_window(*x, *y, width, height, TUI_WHITE, TUI_LIGHT_GREY, title, saved);
}

void ui_close_window(tui_saved_area *saved, int x, int y) {
  tui_restore_area(saved, x, y);
  tui_free_area(saved);
}

void ui_print_centred(int row, const char *text) {
  tui_set_colour(TUI_BLACK, TUI_LIGHT_GREY, 0);
  const int length = static_cast<int>(std::strlen(text));
  tui_put_text((tui_screen_cols() - length) / 2, row, 0, text);
}

void ui_text_viewer(int width, int height, const char *title, const char *text) {
  tui_saved_area *saved = nullptr;
  int x = 0, y = 0;
  ui_centred_window(width, height, title, &saved, &x, &y);
  tui_set_colour(TUI_WHITE, TUI_LIGHT_GREY, 0);
  tui_put_char(x + width - 1, y + 1, SCROLL_UP);
  // The arrows take the first and last rows inside the frame, leaving height - 4 for the track, 16
  // at height 20. The bar is drawn once and does not follow the position.
  tui_vline(x + width - 1, y + 2, SCROLL_TRACK, height - 4);
  tui_put_char(x + width - 1, y + height - 2, SCROLL_DOWN);
  const char *line = text;
  const int page = height - VIEWER_PAGE_KEEP;
  for (bool draw = true;;) {
    if (draw) {
      tui_set_colour(TUI_BLACK, TUI_LIGHT_GREY, 0);
      tui_text_area(x + VIEWER_TEXT_COLUMN, y + 1, width - VIEWER_MARGIN, height - VIEWER_FRAME, line);
    }
    const char *before = line;
    const int key = tui_get_key();
    if (key < 0 || key == TUI_KEY_ENTER || key == TUI_KEY_ESC) break;
    switch (key) {
      case TUI_KEY_UP:
      case TUI_KEY_LEFT: line = move_lines(text, line, -1); break;
      case TUI_KEY_DOWN:
      case TUI_KEY_RIGHT: line = move_lines(text, line, 1); break;
      case TUI_KEY_PGUP: line = move_lines(text, line, -page); break;
      case TUI_KEY_PGDN: line = move_lines(text, line, page); break;
      default: break;
    }
    // A key that leaves line where it was, an unknown one included, skips the redraw.
    draw = line != before;
  }
  ui_close_window(saved, x, y);
}

const char *ui_about_item(int activated, int, int *, int *) {
  if (!activated) return nullptr;
  const std::span<const char *const> lines = ui_about_lines();
  int longest = 0;
  for (const char *line : lines) longest = std::max(longest, static_cast<int>(std::strlen(line)));
  tui_saved_area *saved = nullptr;
  int x = 0, y = 0;
  ui_centred_window(longest + ABOUT_MARGIN, ABOUT_HEIGHT, "About TREL", &saved, &x, &y);
  // The eighteen lines fill rows y + 1 to y + 18 of the 20, between the frame's top and bottom.
  // Each is centred on the screen, which matches the window because that is centred too.
  for (size_t i = 0; i < lines.size(); i++) ui_print_centred(y + 1 + static_cast<int>(i), lines[i]);
  tui_get_key();
  ui_close_window(saved, x, y);
  return nullptr;
}

const char *ui_info_item(int activated, int text, int *, int *) {
  if (activated) ui_text_viewer(VIEWER_WIDTH, VIEWER_HEIGHT, nullptr, info_text(text));
  return nullptr;
}
