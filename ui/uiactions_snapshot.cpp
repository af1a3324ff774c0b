// Snapshots through the menu: the file name and the two flags the menu keeps,
// writing with them, and loading a file chosen in the selector. The menu runs
// inside the main CPU's trap, between two instructions, where a snapshot may
// be written or loaded.
#include <cstring>
#include <vector>

#include "c64/c64.h"
#include "core/util.h"
#include "ui/popup.h"
#include "ui/ui.h"
#include "ui/uiactions.h"
#include "ui/uifilesel.h"

namespace {

// The name and the two flags live in one static object that ui_snapshot_state hands out by
// reference, so the name, flag and save entries work on the same values until the program ends. A
// name has to be entered before saving, which refuses to run without one. Loading takes its path
// straight from the selector and leaves the kept name and flags as they are.
constexpr int NAME_BUFFER = 1024;
constexpr const char *SNAPSHOT_EXTENSION = ".tsf";
constexpr const char *SNAPSHOT_PATTERN = "*.tsf";

}  // namespace

ui_snapshot_settings &ui_snapshot_state() {
  // Starts with an empty name, has_name false and both flags 0.
  static ui_snapshot_settings state{};
  return state;
}

std::string ui_snapshot_name_with_extension(const std::string &name) {
  const size_t dot = name.rfind('.');
  const size_t separator = name.find_last_of("/\\");
  // A dot counts only in the last part of the path: "game" becomes "game.tsf" and "v1.2/game"
  // becomes "v1.2/game.tsf", while "game.old" stays as it is.
  if (dot == std::string::npos || (separator != std::string::npos && dot < separator))
    return name + SNAPSHOT_EXTENSION;
  return name;
}

const char *ui_snapshot_name_item(int activated, int, int *, int *) {
  ui_snapshot_settings &state = ui_snapshot_state();
  if (activated) {
    std::vector<char> buffer(NAME_BUFFER, '\0');
    // copy writes no terminator; the zero-filled buffer supplies it, since at most 1023 of its
    // 1024 bytes are written.
    state.file_name.copy(buffer.data(), NAME_BUFFER - 1);
    for (;;) {
      // Cancelling keeps the earlier name, because the state is written only after the loop.
      if (tui_input("Save snapshot", "Enter file name:", buffer.data(), NAME_BUFFER - 1) < 0)
        return state.has_name ? state.file_name.c_str() : nullptr;
      str_trim_spaces(buffer.data());
      if (buffer[0]) break;
      // An empty input opens the selector. A chosen path goes back into the input box to be
      // confirmed or edited; without one the box simply appears again.
      if (const char *chosen = fsel_select_file("Save snapshot file", nullptr, SNAPSHOT_PATTERN, nullptr,
                                                nullptr, nullptr)) {
        std::fill(buffer.begin(), buffer.end(), '\0');
        std::strncpy(buffer.data(), chosen, NAME_BUFFER - 1);
      }
    }
    state.file_name = ui_snapshot_name_with_extension(buffer.data());
    state.has_name = true;
  }
  return state.has_name ? state.file_name.c_str() : nullptr;
}

const char *ui_snapshot_flag_item(int activated, int flag, int *, int *) {
  ui_snapshot_settings &state = ui_snapshot_state();
  // Any parameter other than UI_SNAPSHOT_ROMS selects the disk flag.
  int &value = flag == UI_SNAPSHOT_ROMS ? state.save_roms : state.save_disks;
  if (activated) value = !value;
  return value ? "On" : "Off";
}

const char *ui_snapshot_save_item(int activated, int, int *, int *) {
  if (!activated) return nullptr;
  const ui_snapshot_settings &state = ui_snapshot_state();
  if (!state.has_name || state.file_name.empty()) {
    tui_error("Specify a file name first.");
    return nullptr;
  }
  const char *name = state.file_name.c_str();
  if (file_can_open(name) && !tui_ask_yes_no("The specified file already exists.  Replace?  (Y/N)"))
    return nullptr;
  // The ROM flag goes before the disk flag here, the reverse of their order in the settings
  // struct.
  if (c64_snapshot_save(name, state.save_roms, state.save_disks) < 0)
    tui_error("Cannot save snapshot.");
  else
    tui_message("Snapshot saved successfully.");
  return nullptr;
}

const char *ui_snapshot_load_item(int activated, int, int *, int *behaviour) {
  if (!activated) return nullptr;
  const char *path = fsel_select_file("Load snapshot file", nullptr, SNAPSHOT_PATTERN, nullptr, nullptr, nullptr);
  if (!path) return nullptr;
  if (c64_snapshot_load(path) < 0) {
    tui_error("Cannot load snapshot.");
  } else {
    *behaviour = POPUP_CLOSE_ALL;
    ui_menu_refresh();
  }
  return nullptr;
}
