// The Mouse setting and its options, the mouse driver's set-up and its hook.
#include "platform/mouse.h"

#include "c64/keyboard_matrix.h"
#include "core/cmdline.h"
#include "core/log.h"
#include "core/resources.h"
#include "platform/joystick.h"
#include "sound/sid/sid.h"

int mouse_enabled = 0;
int mouse_available = 0;
std::atomic<int> mouse_moved{0};

namespace {

// Borrowed, not owned: the record must stay valid as long as the setting can change, since
// apply_hook calls through it.
const mouse_host *host = nullptr;

// Does nothing until a driver is installed, so the setting may change earlier; mouse_setup calls
// this again to catch up.
void apply_hook() {
  if (host && mouse_available) host->set_hook(mouse_enabled != 0);
}

int mouse_set(int value) {
  mouse_enabled = value;
  apply_hook();
  return 0;
}

const resource_row mouse_resources[] = {
    resource_int("Mouse", 0, &mouse_enabled, mouse_set),
    RESOURCE_END,
};

const option_row mouse_options[] = {
    option_set_value("-mouse", "Mouse", 1, "Enable emulation of the 1351 proportional mouse"),
    option_set_value("+mouse", "Mouse", 0, "Disable emulation of the 1351 proportional mouse"),
    OPTION_END,
};

// The atomic read-modify-write changes one bit and keeps the others, even when another thread
// updates the same byte.
void port_1_bit(uint8_t bit, bool set) {
  if (set)
    joy_port_value[JOY_PORT_1].fetch_or(bit, std::memory_order_relaxed);
  else
    joy_port_value[JOY_PORT_1].fetch_and(static_cast<uint8_t>(~bit), std::memory_order_relaxed);
}

}  // namespace

int mouse_register_settings() { return resource_table_register(mouse_resources); }

int mouse_register_options() { return cmdline_table_register(mouse_options); }

void mouse_host_install(const mouse_host *h) { host = h; }

int mouse_setup() {
  // Done before the driver is tried, so the SID has its pointers even when the set-up fails.
  sid_mouse = {.enabled = &mouse_enabled, .available = &mouse_available, .moved = &mouse_moved};
  log_info(LOG_MAIN, "Attempting to initialize the mouse driver... ");
  if (!host || host->install() < 0) {
    log_err(LOG_MAIN, "Mouse initialization failed!");
    mouse_available = 0;
    return -1;
  }
  log_info(LOG_MAIN, "Mouse is available.");
  // Must come before apply_hook, which tests this flag.
  mouse_available = 1;
  apply_hook();
  return 0;
}

// Each flag is tested on its own, so one call may carry several. If down and up of a button arrive
// together, the bit ends up cleared.
void mouse_button_hook(int flags) {
  if (flags & MOUSE_MOVED) mouse_moved.store(1, std::memory_order_relaxed);
  if (flags & MOUSE_LEFT_DOWN) port_1_bit(JOY_FIRE, true);
  if (flags & MOUSE_LEFT_UP) port_1_bit(JOY_FIRE, false);
  if (flags & MOUSE_RIGHT_DOWN) port_1_bit(JOY_UP, true);
  if (flags & MOUSE_RIGHT_UP) port_1_bit(JOY_UP, false);
}
