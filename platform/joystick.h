// PC joysticks: the settings and options of the joystick ports, detection and
// shut-down.
//
// joystick.cpp: joy_register_settings, joy_register_options, joy_detect, joy_shutdown,
//               joy_device
#pragma once

int joy_register_settings();
int joy_register_options();
// Detects the host joysticks once and reports their number on the console.
void joy_detect();
void joy_shutdown();
// The value of JoyDevice1 (port 1) or JoyDevice2 (port 2); -1 for another port.
int joy_device(int port);
