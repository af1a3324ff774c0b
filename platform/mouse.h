// The 1351 mouse on port 1: its setting and options. The mouse driver comes
// with the window driver.
//
// mouse.cpp: mouse_register_settings, mouse_register_options
#pragma once

int mouse_register_settings();
int mouse_register_options();

extern int mouse_enabled;    // the Mouse setting
extern int mouse_available;  // non-zero once a mouse driver is installed
extern int mouse_moved;      // set by the driver on movement, cleared by the reader
