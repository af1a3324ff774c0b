// The menu tree: the main menu that the menu key opens and all its submenus,
// built once at machine set-up from tables of entries, each with its label
// and hot key, help line, value column and the setting or action behind it.
//
// uimenu_tree.cpp:          ui_build_main_menu, c64menu_setup, ui_menu_tree_parts
// uimenu_tree_settings.cpp: ui_build_video_menu, ui_build_other_menu, ui_build_drive_menu,
//                           ui_build_sound_menu, ui_build_joystick_menu, ui_build_c64_video_rows,
//                           ui_build_c64_sound_rows, ui_build_c64_other_rows
#pragma once

struct popup_menu;

// What the machine's main menu holds beyond the entries every machine has.
struct ui_menu_options {
  int tape_entries;       // the tape rows of "Attach Images" and "Detach Images"
  int drive_settings;     // "Dis_k Drive Settings..."
  int traps_entry;        // "Disable Kernal _Traps:"
  int joystick_ports;     // 0, 1 or 2
  int datasette_entries;  // "Datassett_e Control..."
};

// The submenus the machine's own rows are added to.
struct ui_menu_parts {
  popup_menu *attach, *detach, *video, *sound, *other;
};

// Fills the main menu (ui_main_menu) once; a second call does nothing. 0.
int ui_build_main_menu(const ui_menu_options &options);
// The main menu's submenus built by ui_build_main_menu (nullptr before).
const ui_menu_parts &ui_menu_tree_parts();
// The C64's main menu: every entry with two joystick ports, then the
// cartridge, palette, sprite-collision, SID and expansion rows. 0.
int c64menu_setup();

// The settings submenus.
popup_menu *ui_build_video_menu();
popup_menu *ui_build_other_menu(int traps_entry);
popup_menu *ui_build_drive_menu();
popup_menu *ui_build_sound_menu();
popup_menu *ui_build_joystick_menu(int ports);
void ui_build_c64_video_rows(popup_menu *video);
void ui_build_c64_sound_rows(popup_menu *sound);
void ui_build_c64_other_rows(popup_menu *other);
