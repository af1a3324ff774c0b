// The Mouse setting and its options.
#include "platform/mouse.h"

#include "core/cmdline.h"
#include "core/resources.h"

int mouse_enabled = 0;
int mouse_available = 0;
int mouse_moved = 0;

namespace {

int mouse_set(int value) {
  mouse_enabled = value;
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

}  // namespace

int mouse_register_settings() { return resource_table_register(mouse_resources); }

int mouse_register_options() { return cmdline_table_register(mouse_options); }
