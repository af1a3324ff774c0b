// The menu: requested by the hot key's command, opened by the main CPU's trap
// between two instructions, run on the text screen over the desktop with the
// measured speed in the title line, while no emulated time passes.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "c64/maincpu.h"
#include "core/interrupt.h"
#include "platform/pacer.h"
#include "platform/video.h"
#include "sound/sound.h"
#include "ui/popup.h"
#include "ui/tui.h"
#include "ui/ui.h"

namespace {

constexpr const char *MACHINE_NAME = "C64";
constexpr int MENU_CHARSET = 2;
popup_menu *main_menu = nullptr;

void menu_trap(uint16_t, void *data) {
  ui_open_menu(static_cast<int>(reinterpret_cast<intptr_t>(data)));
}

}  // namespace

void ui_request_menu(int hotkey) {
  interrupt_request_trap(&maincpu_int_lines, menu_trap,
                         reinterpret_cast<void *>(static_cast<intptr_t>(hotkey)));
}

popup_menu *ui_main_menu() {
  if (!main_menu) main_menu = popup_menu_new(nullptr, 1);
  return main_menu;
}

void ui_menu_refresh() {
  if (main_menu) popup_refresh(main_menu);
}

std::string ui_menu_title(double speed_percent, double frame_rate) {
  char title[128];
  if (speed_percent > 0 && frame_rate > 0)
    std::snprintf(title, sizeof title, "%s emulator at %d%% speed, %d fps", MACHINE_NAME,
                  static_cast<int>(std::floor(speed_percent)), static_cast<int>(std::floor(frame_rate)));
  else
    std::snprintf(title, sizeof title, "%s emulator", MACHINE_NAME);
  return title;
}

void ui_open_menu(int hotkey) {
  sound_pause();
  const std::string title = ui_menu_title(pacer_speed_percent(), pacer_frame_rate());
  // A PC shows its own lock keys on the LEDs while the menu is open; this
  // host sets no keyboard LEDs (ui_send_leds).
  vga_enter_text_mode();
  tui_set_charset(MENU_CHARSET);
  tui_draw_desktop();
  tui_set_colour(TUI_BLACK, TUI_LIGHT_GREY, 0);
  tui_put_text(tui_screen_cols() - static_cast<int>(title.size()), 0, 0, title.c_str());
  popup_refresh(ui_main_menu());
  popup_run(ui_main_menu(), hotkey);
  vga_leave_text_mode();
  pacer_hold_measurement();
}
