// The dialogs of the text screen: the error box, the message box, the yes/no
// question, the input box with its line editor, and the text block.
#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ui/popup.h"
#include "ui/tui.h"

namespace {

// Runs modal boxes over the text screen: a box saves the cells under it, opens a framed window,
// waits for keys, then restores and frees the saved cells. The three message dialogs format their
// arguments and share one box routine, differing in style and accepted keys, while the input box
// runs the line editor inside its window. The cells come back afterwards, but the current colour
// stays as the box set it.
constexpr int MESSAGE_BUFFER = 1024;
constexpr int MESSAGE_MARGIN = 10;  // a message is cut to the screen width less this
// The six extra columns are a frame cell and two blanks on either side of the text.
constexpr int BOX_EXTRA_WIDTH = 6, BOX_HEIGHT = 5, BOX_TEXT_ROW = 2;
constexpr int INPUT_MARGIN = 12, INPUT_EXTRA_WIDTH = 4, INPUT_HEIGHT = 4;

struct box_style {
  int frame_fg, frame_bg;
  const char *title;
  int text_fg, text_bg;
};
constexpr box_style error_style = {TUI_YELLOW, TUI_RED, "Error!", TUI_YELLOW, TUI_RED};
constexpr box_style plain_style = {TUI_WHITE, TUI_LIGHT_GREY, nullptr, TUI_BLACK, TUI_LIGHT_GREY};

// Waits for a key that accept takes (nullptr: any); the key, or -1 when none can come.
int wait_key(int (*accept)(int key)) {
  for (;;) {
    const int key = tui_get_key();
    if (key < 0 || !accept || accept(key)) return key;
  }
}

// Codes above 255 become 0 first, because toupper is defined only for character values and EOF.
// wait_key returns a negative key before asking here.
int yes_or_no(int key) {
  const int c = key <= TUI_KEY_LAST_CHARACTER ? std::toupper(key) : 0;
  return c == 'Y' || c == 'N';
}

// Shows the text in a box of the style, waits for a key that accept takes
// and restores the screen; the key.
int message_box(const box_style &style, const std::string &text, int (*accept)(int key)) {
  const int cols = tui_screen_cols(), rows = tui_screen_rows();
  // On 80 columns at most 70 characters stay; the box is then 76 wide at column 2, and its shadow
  // just ends on column 79.
  const int n = std::min(static_cast<int>(text.size()), std::max(cols - MESSAGE_MARGIN, 0));
  const int x = (cols - n - BOX_EXTRA_WIDTH) / 2, y = (rows - BOX_HEIGHT) / 2;
  tui_saved_area *saved = nullptr;
  tui_open_window(x, y, n + BOX_EXTRA_WIDTH, BOX_HEIGHT, style.frame_fg, style.frame_bg, style.title, &saved);
  tui_set_colour(style.text_fg, style.text_bg, 0);
  tui_put_text((cols - n) / 2, y + BOX_TEXT_ROW, n, text.substr(0, static_cast<size_t>(n)).c_str());
  const int key = wait_key(accept);
  // The saved area includes the shadow, so it must go back to the window's own corner.
  tui_restore_area(saved, x, y);
  tui_free_area(saved);
  return key;
}

}  // namespace

void tui_error(const char *format, ...) {
  va_list args;
  va_start(args, format);
  message_box(error_style, tui_vformat(MESSAGE_BUFFER, format, args), nullptr);
  va_end(args);
}

void tui_message(const char *format, ...) {
  va_list args;
  va_start(args, format);
  message_box(plain_style, tui_vformat(MESSAGE_BUFFER, format, args), nullptr);
  va_end(args);
}

int tui_ask_yes_no(const char *format, ...) {
  va_list args;
  va_start(args, format);
  const int key = message_box(plain_style, tui_vformat(MESSAGE_BUFFER, format, args), yes_or_no);
  va_end(args);
  // A negative key means that no answer can come, and it counts as no.
  return key >= 0 && std::toupper(key) == 'Y' ? 1 : 0;
}

int tui_input(const char *title, const char *prompt, char *buffer, int max_length) {
  const int cols = tui_screen_cols(), rows = tui_screen_rows();
  int field = max_length + 1;
  // The field has one cell more than the text, for the cursor behind the last character. On 80
  // columns it stops at 68 cells, and longer text scrolls.
  if (field >= cols - INPUT_MARGIN) field = cols - INPUT_MARGIN;
  const int x = (cols - field - INPUT_EXTRA_WIDTH) / 2, y = (rows - INPUT_HEIGHT) / 2;
  tui_saved_area *saved = nullptr;
  tui_open_window(x, y, field + INPUT_EXTRA_WIDTH, INPUT_HEIGHT, TUI_WHITE, TUI_LIGHT_GREY, title, &saved);
  tui_set_colour(TUI_BLACK, TUI_LIGHT_GREY, 0);
  tui_put_text(x + 2, y + 1, field, prompt ? prompt : "");
  const int result = tui_edit_line(x + 2, y + 2, buffer, max_length, field, TUI_BLACK, TUI_CYAN);
  tui_restore_area(saved, x, y);
  tui_free_area(saved);
  return result;
}

// Edits in place, starting at the first character. Each pass keeps 0 <= cursor <= length <=
// max_length and view <= cursor < view + field_width, where view is the index of the text shown in
// the first cell; a new key case must keep both.
int tui_edit_line(int x, int y, char *buffer, int max_length, int field_width, int fg, int bg) {
  if (max_length < 0) max_length = 0;
  if (field_width < 1) field_width = 1;
  // The buffer holds max_length characters and the zero: a longer text is cut there.
  int length = static_cast<int>(strnlen(buffer, static_cast<size_t>(max_length)));
  buffer[length] = '\0';
  int cursor = 0, view = 0;
  tui_block_cursor();
  for (;;) {
    tui_set_colour(fg, bg, 0);
    // The whole field is repainted before each key, with blanks past the end, so deleted
    // characters leave no trace.
    for (int i = 0; i < field_width; i++)
      tui_put_char(x + i, y, view + i < length ? static_cast<uint8_t>(buffer[view + i]) : ' ');
    tui_goto(x + cursor - view, y);
    const int key = tui_get_key();
    switch (key) {
      case TUI_KEY_ENTER: tui_hide_cursor(); return 0;
      case -1:  // no key can come: cancelled
      case TUI_KEY_ESC: tui_hide_cursor(); return -1;
      case TUI_KEY_BACKSPACE:
        if (cursor > 0) {
          // The count includes the closing zero: with ABCD and cursor 2, three bytes move down,
          // giving ACD and cursor 1.
          std::memmove(buffer + cursor - 1, buffer + cursor, static_cast<size_t>(length - cursor + 1));
          length--;
          cursor--;
          if (view > cursor) view = cursor;
        }
        break;
      case TUI_KEY_DELETE:
        if (cursor < length) {
          std::memmove(buffer + cursor, buffer + cursor + 1, static_cast<size_t>(length - cursor));
          length--;
        }
        break;
      case TUI_KEY_LEFT:
        if (cursor > 0) cursor--;
        if (view > cursor) view = cursor;
        break;
      case TUI_KEY_RIGHT:
        if (cursor < length) cursor++;
        // Scrolls just far enough to keep the cursor in the last cell: in a field of 5, cursor 5
        // makes view 1.
        if (cursor >= view + field_width) view = cursor - field_width + 1;
        break;
      case TUI_KEY_HOME: cursor = view = 0; break;
      case TUI_KEY_END:
        cursor = length;
        // Ten characters in a field of 5 give view 6: the last four and a blank cell for the
        // cursor.
        view = std::max(length - field_width + 1, 0);
        break;
      default:
        if (key >= ' ' && key <= TUI_KEY_LAST_CHARACTER && key != 0x7F && length < max_length) {
          // The tail moves up together with its zero before the new character is stored; the
          // length check above guarantees the room.
          std::memmove(buffer + cursor + 1, buffer + cursor, static_cast<size_t>(length - cursor + 1));
          buffer[cursor] = static_cast<char>(key);
          length++;
          cursor++;
          if (cursor >= view + field_width) view = cursor - field_width + 1;
        }
        break;
    }
  }
}

void tui_text_area(int x, int y, int width, int rows, const char *text) {
  const char *p = text ? text : "";
  for (int row = 0; row < rows; row++) {
    for (int column = 0; column < width; column++) {
      if (*p && *p != '\n')
        tui_put_char(x + column, y + row, static_cast<uint8_t>(*p++));
      else
        tui_put_char(x + column, y + row, ' ');
    }
    // A newline right after a full row is taken here too, so a line exactly width long gives no
    // empty row. A longer line runs on into the next row.
    if (*p == '\n') p++;
  }
}
