// The two control ports as the host feeds them: the numeric keypad with
// Right Ctrl, two key sets, and two host joysticks, chosen per port by
// JoyDevice1 and JoyDevice2; the settings and options, detection and the
// per-frame poll. The port bytes themselves are in keyboard_matrix.h.
//
// joystick.cpp: joy_register_settings, joy_register_options, joy_detect, joy_shutdown,
//               joy_device, joy_numpad_key, joy_keyset_key, joy_poll, joy_host_install,
//               joy_found
#pragma once
#include <cstdint>

// JoyDevice values.
enum joy_device_kind : int {
  JOYDEV_NONE = 0,
  JOYDEV_NUMPAD = 1,
  JOYDEV_KEYSET_A = 2,
  JOYDEV_KEYSET_B = 3,
  JOYDEV_HOST_1 = 4,
  JOYDEV_HOST_2 = 5,
};

// Direction and fire bits of a port byte.
constexpr uint8_t JOY_UP = 1, JOY_DOWN = 2, JOY_LEFT = 4, JOY_RIGHT = 8, JOY_FIRE = 16;
constexpr int JOY_KEYSET_KEYS = 9;  // north-west, north, north-east, east, south-east,
                                    // south, south-west, west, fire

int joy_register_settings();
int joy_register_options();
// Detects the host joysticks once (later calls do nothing) and reports their
// number on the console.
void joy_detect();
void joy_shutdown();
// The value of JoyDevice1 (port 1) or JoyDevice2 (port 2); -1 for another port.
int joy_device(int port);

// A key event from the keyboard handler: non-zero when a joystick took it (the
// handler then leaves the matrix alone).
int joy_numpad_key(int code, bool pressed);
// Key set 0 (A) or 1 (B) as device JOYDEV_KEYSET_A or _B: 1 when taken.
int joy_keyset_key(int device, int set, int code, bool pressed);
// Once per frame: the host joysticks into the ports that use them.
void joy_poll();

// What a host offers of its joysticks.
struct joy_host {
  // Detects the joysticks: how many were found (0, 1 or 2).
  int (*detect)();
  // Reads the state of every joystick from the device, once per poll.
  void (*poll)();
  // The state read last of joystick 0 or 1 as a port byte (direction and fire bits).
  uint8_t (*read)(int stick);
};
// Installed by the host driver before joy_detect; nullptr: no joysticks.
void joy_host_install(const joy_host *host);
// How many host joysticks joy_detect found.
int joy_found();
