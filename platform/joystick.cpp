// Joystick settings and detection. Host joysticks come with the window
// driver; the headless host has none.
#include "platform/joystick.h"

#include <cstdio>

#include "core/cmdline.h"
#include "core/resources.h"

namespace {

int joy_device_1 = 0;
int joy_device_2 = 0;
int joysticks_found = -1;  // -1 until detected

int joy_device_1_set(int value) {
  joy_device_1 = value;
  return 0;
}

int joy_device_2_set(int value) {
  joy_device_2 = value;
  return 0;
}

const resource_row joy_resources[] = {
    resource_int("JoyDevice1", 0, &joy_device_1, joy_device_1_set),
    resource_int("JoyDevice2", 0, &joy_device_2, joy_device_2_set),
    RESOURCE_END,
};

const option_row joy_options[] = {
    option_set_arg("-joydev1", "JoyDevice1", "<number>", "Set device for joystick port 1"),
    option_set_arg("-joydev2", "JoyDevice2", "<number>", "Set device for joystick port 2"),
    OPTION_END,
};

}  // namespace

int joy_register_settings() { return resource_table_register(joy_resources); }

int joy_register_options() { return cmdline_table_register(joy_options); }

void joy_detect() {
  if (joysticks_found >= 0) return;
  std::fputs("Checking for joysticks...", stdout);
  joysticks_found = 0;
  std::fputs(" No joysticks found.\r\n", stdout);
}

void joy_shutdown() {}

int joy_device(int port) {
  if (port == 1) return joy_device_1;
  if (port == 2) return joy_device_2;
  return -1;
}
