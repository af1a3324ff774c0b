// The menu entries that do more than change one setting, as entry callbacks
// of the menu engine (activated, parameter, out default flag, out behaviour;
// the value text returned): images attached, detached and autostarted through
// the file selector, the working directory and the file-system device's
// directories, key capture for the joystick key sets, the custom speed, the
// configuration commands, the monitor, reset and quit, and the snapshots.
//
// uiactions.cpp:          ui_attach_disk_item, ui_attach_tape_item, ui_autostart_item,
//                         ui_attach_cart_item, ui_cart_name_item, ui_detach_disk_item,
//                         ui_detach_tape_item, ui_detach_cart_item, ui_fliplist_item,
//                         ui_datasette_item, ui_change_dir_item, ui_same_path
// uiactions_settings.cpp: ui_fsdevice_dir_item, ui_keyset_item, ui_custom_speed_item,
//                         ui_speed_from_text, ui_config_item, ui_monitor_item, ui_quit_item,
//                         ui_reset_item
// uiactions_snapshot.cpp: ui_snapshot_name_item, ui_snapshot_flag_item, ui_snapshot_save_item,
//                         ui_snapshot_load_item, ui_snapshot_name_with_extension,
//                         ui_snapshot_state
#pragma once
#include <string>

// Parameter: unit 8 to 11. Value: the attached image's name or "(none)".
const char *ui_attach_disk_item(int activated, int unit, int *is_default, int *behaviour);
const char *ui_attach_tape_item(int activated, int parameter, int *is_default, int *behaviour);
// Parameter: AUTOSTART_KIND_DISK (8) or AUTOSTART_KIND_TAPE (1).
const char *ui_autostart_item(int activated, int kind, int *is_default, int *behaviour);
// Parameter: the cartridge type of cart_insert.
const char *ui_attach_cart_item(int activated, int type, int *is_default, int *behaviour);
// The attached cartridge's file name or "(none)".
const char *ui_cart_name_item(int activated, int parameter, int *is_default, int *behaviour);
const char *ui_detach_disk_item(int activated, int unit, int *is_default, int *behaviour);
const char *ui_detach_tape_item(int activated, int parameter, int *is_default, int *behaviour);
const char *ui_detach_cart_item(int activated, int parameter, int *is_default, int *behaviour);
// The fliplist operations, by the UI_FLIPLIST_* parameter.
constexpr int UI_FLIPLIST_ADD = 0, UI_FLIPLIST_REMOVE = 1, UI_FLIPLIST_NEXT = 2, UI_FLIPLIST_PREVIOUS = 3;
const char *ui_fliplist_item(int activated, int operation, int *is_default, int *behaviour);
// Parameter: the datasette button.
const char *ui_datasette_item(int activated, int button, int *is_default, int *behaviour);
const char *ui_change_dir_item(int activated, int parameter, int *is_default, int *behaviour);
// Two paths name the same file when they are equal byte for byte: this host
// tells names apart by their case.
bool ui_same_path(const char *a, const char *b);

// Parameter: unit 8 to 11; value: FSDevice<unit>Dir.
const char *ui_fsdevice_dir_item(int activated, int unit, int *is_default, int *behaviour);
// Parameter: key set (1 or 2) * 256 + direction index (the order of the
// KeySet settings' directions); value: the key name of its key code.
constexpr int UI_KEYSET_SHIFT = 8;
const char *ui_keyset_item(int activated, int parameter, int *is_default, int *behaviour);
const char *ui_custom_speed_item(int activated, int parameter, int *is_default, int *behaviour);
// The custom speed of a text: its number (0 without digits) in 0 to 1000.
int ui_speed_from_text(const char *text);
// The configuration commands, by the UI_CONFIG_* parameter.
constexpr int UI_CONFIG_WRITE = 0, UI_CONFIG_LOAD = 1, UI_CONFIG_DEFAULTS = 2;
const char *ui_config_item(int activated, int command, int *is_default, int *behaviour);
const char *ui_monitor_item(int activated, int parameter, int *is_default, int *behaviour);
const char *ui_quit_item(int activated, int parameter, int *is_default, int *behaviour);
// Parameter: UI_RESET_SOFT or UI_RESET_HARD.
constexpr int UI_RESET_SOFT = 0, UI_RESET_HARD = 1;
const char *ui_reset_item(int activated, int kind, int *is_default, int *behaviour);

// The snapshot file name ("_File name:"), the two flags (parameter
// UI_SNAPSHOT_DISKS or UI_SNAPSHOT_ROMS), "_Do it!" and "_Load Snapshot".
constexpr int UI_SNAPSHOT_DISKS = 0, UI_SNAPSHOT_ROMS = 1;
const char *ui_snapshot_name_item(int activated, int parameter, int *is_default, int *behaviour);
const char *ui_snapshot_flag_item(int activated, int flag, int *is_default, int *behaviour);
const char *ui_snapshot_save_item(int activated, int parameter, int *is_default, int *behaviour);
const char *ui_snapshot_load_item(int activated, int parameter, int *is_default, int *behaviour);
// The name with ".tsf" appended when its last part has no '.'.
std::string ui_snapshot_name_with_extension(const std::string &name);
// The menu's own snapshot state: the file name and the two flags.
struct ui_snapshot_settings {
  std::string file_name;
  bool has_name;
  int save_disks, save_roms;
};
ui_snapshot_settings &ui_snapshot_state();
