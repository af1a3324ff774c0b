// The menu entries behind settings that need more than a toggle: the file-
// system device's directories, the joystick key sets' keys, the custom
// speed; and the configuration commands, the monitor, reset and quit.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "c64/c64.h"
#include "c64/maincpu.h"
#include "core/config_file.h"
#include "core/dos_paths.h"
#include "core/interrupt.h"
#include "core/resources.h"
#include "core/util.h"
#include "media/fsdevice.h"
#include "media/serial_bus.h"
#include "monitor/mon_core.h"
#include "platform/keyboard_c64.h"
#include "ui/popup.h"
#include "ui/tui.h"
#include "ui/ui.h"
#include "ui/uiactions.h"
#include "ui/uiinfo.h"

namespace {

constexpr int PATH_INPUT_LENGTH = 255;
constexpr int SPEED_INPUT_LENGTH = 25;
constexpr int SPEED_MAX = 1000;
constexpr int CAPTURE_WIDTH = 60, CAPTURE_HEIGHT = 5, CAPTURE_TEXT_ROW = 2;
constexpr int KEYSET_DIRECTIONS = 9;
constexpr int KEYSET_FIRE = 8;

// The directions of the KeySet settings, in their order.
constexpr const char *keyset_directions[KEYSET_DIRECTIONS] = {
    "NorthWest", "North", "NorthEast", "East", "SouthEast", "South", "SouthWest", "West", "Fire",
};

std::string keyset_setting(int parameter) {
  const int set = parameter >> UI_KEYSET_SHIFT;
  const int direction = std::clamp(parameter & 0xFF, 0, KEYSET_DIRECTIONS - 1);
  return "KeySet" + std::to_string(set) + keyset_directions[direction];
}

// The next raw key code that is not an Alt key; 0 when none can come.
int capture_key(int direction) {
  tui_saved_area *saved = nullptr;
  int x = 0, y = 0;
  ui_centred_window(CAPTURE_WIDTH, CAPTURE_HEIGHT, nullptr, &saved, &x, &y);
  char text[128];
  std::snprintf(text, sizeof text, "Press key for %s%s (Esc for none)...",
                direction == KEYSET_FIRE ? "" : "direction ", keyset_directions[direction]);
  ui_print_centred(y + CAPTURE_TEXT_ROW, text);
  int code;
  do code = tui_read_raw_key();
  while (code == KEYCODE_LEFT_ALT || code == KEYCODE_RIGHT_ALT);
  ui_close_window(saved, x, y);
  return code;
}

}  // namespace

const char *ui_fsdevice_dir_item(int activated, int unit, int *, int *) {
  static std::string shown;
  const std::string setting = "FSDevice" + std::to_string(unit) + "Dir";
  resource_value value{};
  const char *dir = resource_fetch(setting.c_str(), &value) == 0 && value.text ? value.text : "";
  if (activated) {
    const size_t dir_length = std::strlen(dir);
    const int length = std::max(PATH_INPUT_LENGTH, 2 * static_cast<int>(dir_length));
    std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
    std::copy_n(dir, dir_length, buffer.begin());
    if (tui_input("Insert path", "Path:", buffer.data(), length) == 0) {
      str_trim_spaces(buffer.data());
      fsdevice_change_dir(unit, buffer.data());
    }
    dir = resource_fetch(setting.c_str(), &value) == 0 && value.text ? value.text : "";
  }
  shown = dir;
  return shown.c_str();
}

const char *ui_keyset_item(int activated, int parameter, int *, int *) {
  const std::string setting = keyset_setting(parameter);
  if (activated) {
    const int code = capture_key(std::clamp(parameter & 0xFF, 0, KEYSET_DIRECTIONS - 1));
    // No key can ever come: the key stays as it was.
    if (code > 0) resource_assign_int(setting.c_str(), code == KEYCODE_ESC ? 0 : code);
  }
  resource_value value{};
  if (resource_fetch(setting.c_str(), &value) < 0) return nullptr;
  return keyboard_key_name(value.integer);
}

int ui_speed_from_text(const char *text) { return std::clamp(resource_text_value(text), 0, SPEED_MAX); }

const char *ui_custom_speed_item(int activated, int, int *, int *) {
  if (!activated) return nullptr;
  char buffer[SPEED_INPUT_LENGTH + 1] = {};
  // The box shows its prompt as it is: one percent sign.
  if (tui_input("Maximum Speed", "Enter maximum speed (%):", buffer, SPEED_INPUT_LENGTH) == 0)
    resource_assign_int("Speed", ui_speed_from_text(buffer));
  return nullptr;
}

const char *ui_config_item(int activated, int command, int *, int *) {
  if (!activated) return nullptr;
  switch (command) {
    case UI_CONFIG_WRITE:
      if (resource_file_save(nullptr) < 0) {
        tui_error("Cannot save settings.");
        // The usual cause: the folder the configuration lives in is read-only.
        if (access(dos_boot_dir(), W_OK) != 0)
          tui_error("The folder %s cannot be written to.", dos_boot_dir());
      } else {
        tui_message("Settings saved successfully.");
      }
      break;
    case UI_CONFIG_LOAD: {
      const int rc = resource_file_load(nullptr);
      ui_menu_refresh();
      if (rc < 0)
        tui_error("Cannot load settings.");
      else
        tui_message("Settings loaded successfully.");
      break;
    }
    case UI_CONFIG_DEFAULTS:
      resource_apply_defaults();
      ui_menu_refresh();
      tui_message("Default settings restored.");
      break;
    default: break;
  }
  return nullptr;
}

// The menu runs inside the main CPU's trap: the registers are exported.
// With the standard input at its end the menus stay, after a word about it.
const char *ui_monitor_item(int activated, int, int *, int *behaviour) {
  if (activated && ui_monitor_input_closed()) {
    *behaviour = POPUP_STAY;
    return nullptr;
  }
  if (activated) {
    mon_set_caller_space(MON_SPACE_COMPUTER);
    mon_enter(maincpu_registers.pc & 0xFFFF);
  }
  return nullptr;
}

const char *ui_reset_item(int activated, int kind, int *is_default, int *) {
  if (!activated) return nullptr;
  *is_default = 0;
  if (kind == UI_RESET_HARD)
    c64_cold_start();
  else
    interrupt_request(&maincpu_int_lines, PENDING_RESET);
  return nullptr;
}

const char *ui_quit_item(int activated, int, int *, int *) {
  if (!activated) return nullptr;
  tui_normal_cursor();
  tui_set_colour(TUI_LIGHT_GREY, TUI_BLACK, 0);
  for (int row = 0; row < tui_screen_rows(); row++) tui_hline(0, row, ' ', tui_screen_cols());
  bus_unit_detach(-1);
  std::exit(0);
}
