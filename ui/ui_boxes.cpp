// What the emulation asks of the user while it runs: the error box, the JAM
// dialog and the 40-track question, each on the text screen over the desktop
// and back to the emulation's graphics afterwards.
#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/ui_hooks.h"
#include "monitor/mon_core.h"
#include "platform/video.h"
#include "ui/popup.h"
#include "ui/tui.h"
#include "ui/ui.h"

namespace {

// The dialogs switch to text mode, draw the desktop, run one box and switch back before they
// return, so the emulation finds its graphics again. ui_error_box formats and logs its text, then
// hands it to ui_show_error_box, which only displays it. ui_jam_dialog logs the message and leaves
// the key loop to jam_box, which looks each key up in jam_answers. ui_monitor_input_closed
// switches no screen, so it must be called with text mode already on.
constexpr int MESSAGE_BUFFER = 1024;
constexpr int BOX_CHARSET = 2;
constexpr int MESSAGE_MARGIN = 10;
constexpr int JAM_EXTRA_WIDTH = 6, JAM_HEIGHT = 7, JAM_TEXT_ROW = 2, JAM_CHOICE_ROW = 4;
constexpr const char *JAM_CHOICES = "R: Reset  P: Power-up reset  M: Monitor";
constexpr const char *MONITOR_INPUT_CLOSED = "The monitor reads the terminal TREL started from: its input is closed.";

struct jam_answer {
  int key, answer;
};
constexpr jam_answer jam_answers[] = {
    {'R', UI_JAM_RESET},
    {'P', UI_JAM_POWER_UP},
    {'M', UI_JAM_MONITOR},
};

void enter_text_screen() {
  vga_enter_text_mode();
  tui_set_charset(BOX_CHARSET);
  tui_draw_desktop();
}

void leave_text_screen() { vga_leave_text_mode(); }

// The JAM box: the message and the three answers; the answer chosen.
int jam_box(const std::string &text) {
  const int cols = tui_screen_cols(), rows = tui_screen_rows();
  const int room = std::max(cols - MESSAGE_MARGIN, 0);
  const int n = std::min(static_cast<int>(text.size()), room);
  const int choices = static_cast<int>(std::strlen(JAM_CHOICES));
  // The wider of the two lines sets the width, up to the room the screen leaves. On 80 columns
  // room is 70; a message of 20 characters against the 39 of the choices gives inner 39, a window
  // 45 wide and x = 17.
  const int inner = std::min(std::max(n, choices), room);
  const int x = (cols - inner - JAM_EXTRA_WIDTH) / 2, y = (rows - JAM_HEIGHT) / 2;
  tui_saved_area *saved = nullptr;
  tui_open_window(x, y, inner + JAM_EXTRA_WIDTH, JAM_HEIGHT, TUI_YELLOW, TUI_RED, "Error!", &saved);
  tui_set_colour(TUI_YELLOW, TUI_RED, 0);
  tui_put_text((cols - n) / 2, y + JAM_TEXT_ROW, n, text.substr(0, static_cast<size_t>(n)).c_str());
  tui_put_text((cols - std::min(choices, inner)) / 2, y + JAM_CHOICE_ROW, std::min(choices, inner), JAM_CHOICES);
  int answer = UI_JAM_POWER_UP;
  for (bool chosen = false; !chosen;) {
    const int key = tui_get_key();
    if (key < 0) break;
    // Codes above the character range become 0, which matches no row, and never reach toupper,
    // which is not defined for them. Both 'r' and 'R' find the reset row.
    const int c = key <= TUI_KEY_LAST_CHARACTER ? std::toupper(key) : 0;
    for (const jam_answer &a : jam_answers)
      if (a.key == c) {
        answer = a.answer;
        chosen = true;
      }
    // The dialog stays for another answer when the monitor cannot be used.
    if (chosen && answer == UI_JAM_MONITOR && ui_monitor_input_closed()) chosen = false;
  }
  tui_restore_area(saved, x, y);
  tui_free_area(saved);
  return answer;
}

}  // namespace

void ui_error_box(const char *format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = tui_vformat(MESSAGE_BUFFER, format, args);
  va_end(args);
  // The text is already formatted, so it goes in as an argument; a percent sign in it is then
  // printed and not read as a conversion.
  log_err(LOG_MAIN, "%s", text.c_str());
  ui_show_error_box(text.c_str());
}

void ui_show_error_box(const char *text) {
  enter_text_screen();
  tui_error("%s", text);
  leave_text_screen();
}

int ui_jam_dialog(const char *message) {
  const std::string text = message;
  log_info(LOG_MAIN, "%s", text.c_str());
  enter_text_screen();
  const int answer = jam_box(text);
  leave_text_screen();
  return answer;
}

int ui_monitor_input_closed() {
  // A 0 comes back without any output while the console can still be read; a 1 means the user has
  // already been told.
  if (!mon_console_at_end()) return 0;
  log_warn(LOG_MAIN, "%s", MONITOR_INPUT_CLOSED);
  tui_message("%s", MONITOR_INPUT_CLOSED);
  return 1;
}

int ui_ask_extend_image() {
  enter_text_screen();
  const int yes = tui_ask_yes_no("Extend disk image in drive 8 to 40 tracks?  (Y/N)");
  leave_text_screen();
  return yes;
}
