// The 1351 mouse on port 1: its setting and options, the set-up of the host's
// mouse driver, and the hook the driver calls on its events (on the host's
// input thread): the buttons act on port 1's byte, movement is read by the
// SID's pot registers.
//
// mouse.cpp: mouse_register_settings, mouse_register_options, mouse_setup,
//            mouse_button_hook, mouse_host_install
#pragma once
#include <atomic>

int mouse_register_settings();
int mouse_register_options();

extern int mouse_enabled;    // the Mouse setting
extern int mouse_available;  // non-zero once a mouse driver is installed
extern std::atomic<int> mouse_moved;  // set by the driver on movement, cleared by the reader

// Event flags of mouse_button_hook.
constexpr int MOUSE_MOVED = 1, MOUSE_LEFT_DOWN = 2, MOUSE_LEFT_UP = 4, MOUSE_RIGHT_DOWN = 8,
              MOUSE_RIGHT_UP = 16;
void mouse_button_hook(int flags);

// What a host offers of its mouse.
struct mouse_host {
  // Installs the driver: 0, or -1 when there is no mouse.
  int (*install)();
  // Lets the driver call mouse_button_hook (on non-zero) or stops it.
  void (*set_hook)(int on);
};
// Installed by the host driver before the machine's set-up; nullptr: no mouse.
void mouse_host_install(const mouse_host *host);
// Machine set-up: installs the host's mouse driver; 0, or -1 (logged) without one.
int mouse_setup();
