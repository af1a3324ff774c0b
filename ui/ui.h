// The text user interface's settings, options, set-up and exit hook.
//
// ui_settings.cpp: ui_register_settings, ui_register_options, ui_use_leds
// ui_setup.cpp:    ui_setup, ui_finish_setup, ui_exit_banner
#pragma once

// UseLeds, and the options "-leds" and "+leds". 0 or negative.
int ui_register_settings();
int ui_register_options();
// The value of UseLeds (keyboard LEDs show the drive LEDs).
int ui_use_leds();

// Early set-up, before the configuration file is read. Returns 0.
int ui_setup(int *argc, char **argv);
// Late set-up after logging started: the text screen and the exit hook. 0 or negative.
int ui_finish_setup();
// Exit hook: restores the text screen and prints the version line.
void ui_exit_banner();
