// The user interface core: what the emulation calls when it needs the user
// (the menu, the error box, the JAM dialog, the 40-track question), the drive
// and warp LEDs, and the interface's settings, set-up and exit hook.
//
// ui_settings.cpp: ui_register_settings, ui_register_options, ui_use_leds
// ui_setup.cpp:    ui_setup, ui_finish_setup, ui_exit_banner
// ui_menu.cpp:     ui_request_menu, ui_open_menu, ui_main_menu, ui_menu_title, ui_menu_refresh
// ui_boxes.cpp:    ui_error_box, ui_show_error_box, ui_jam_dialog, ui_monitor_input_closed,
//                  ui_ask_extend_image
// ui_leds.cpp:     ui_enable_drive_leds, ui_show_drive_track, ui_set_drive_led,
//                  ui_set_warp_led, ui_send_leds, ui_led_byte
#pragma once
#include <string>

#include "core/log.h"

struct popup_menu;

constexpr const char *TREL_VERSION_TEXT = "1.0a";

// UseLeds, and the options "-leds" and "+leds". 0 or negative.
int ui_register_settings();
int ui_register_options();
// The value of UseLeds (keyboard LEDs show the drive LEDs).
int ui_use_leds();

// Early set-up, before the configuration file is read. Returns 0.
int ui_setup(int *argc, char **argv);
// Late set-up after logging started: the text screen, the sound core's
// error box and menu refresh, the drive core's indicators, the exit hook.
// 0 or negative.
int ui_finish_setup();
// Exit hook: restores the text screen and prints the version line.
void ui_exit_banner();

// The menu hot key's command: the main CPU's trap opens the menu at the next
// instruction boundary with the hot key (0 for none).
void ui_request_menu(int hotkey);
// Runs the main menu on the text screen; no emulated time passes meanwhile.
void ui_open_menu(int hotkey);
// The main menu (made empty on first use; the menu tree fills it).
popup_menu *ui_main_menu();
// The title line of the menu screen for the measured speed and frame rate.
std::string ui_menu_title(double speed_percent, double frame_rate);
// When the main menu exists, re-reads the values shown beside all its items
// (the machine's ui_refresh_menus, through ui_hooks).
void ui_menu_refresh();

// The error box on the text screen, waiting for a key; the formatted text
// (cut at 1023 characters) is shown as it is.
void ui_error_box(const char *format, ...) TREL_PRINTF(1, 2);
// The JAM dialog (the machine's ui_report_jam, through ui_hooks): shows the
// message (also logged) on the text screen with three answers and returns
// what the CPU does next: UI_JAM_RESET (R), UI_JAM_POWER_UP with the RAM
// refilled (P), UI_JAM_MONITOR (M); any other value meets the JAM again. With
// no key to come it answers UI_JAM_POWER_UP.
int ui_jam_dialog(const char *message);
// The same box for a text that was logged already (the window's error box
// of log_user_error).
void ui_show_error_box(const char *text);
// The monitor reads its commands from its console, the standard input. When
// that is at its end (TREL was started from a desktop) the monitor would close at once:
// a message box on the text screen says so instead, and the result is 1.
// 0 when the monitor can be opened.
int ui_monitor_input_closed();
// "Extend disk image in drive 8 to 40 tracks?  (Y/N)": 1 yes, 0 no.
int ui_ask_extend_image();

// The LED byte: bit 0 warp, bit 2 drive activity (drives 8 and 9 share it).
// mask bit 0 drive 8, bit 1 drive 9: the LED of a drive whose bit is clear is
// switched off; colours (may be nullptr) are the drives' LED colour codes.
void ui_enable_drive_leds(int mask, const int *colours);
void ui_show_drive_track(int drive, double track);
void ui_set_drive_led(int drive, int on);
void ui_set_warp_led(int on);
// Once per frame: the LED byte, when it changed, to the host's LEDs (this
// host has none it could set: the byte is only remembered).
void ui_send_leds();
int ui_led_byte();
