// The user interface's setting UseLeds and its options.
#include "core/cmdline.h"
#include "core/resources.h"
#include "ui/ui.h"

namespace {

// Keeps the UseLeds flag as a registered setting, which -leds and +leds change by its name, while
// ui_use_leds reads it directly.
int use_leds = 1;

int use_leds_set(int value) {
  // Any value but 0 is stored as 1, so setting 5 reads back as 1.
  use_leds = value ? 1 : 0;
  return 0;
}

const resource_row ui_resources[] = {
    resource_int("UseLeds", 1, &use_leds, use_leds_set),
    RESOURCE_END,
};

const option_row ui_options[] = {
    option_set_value("-leds", "UseLeds", 1, "Show the drive LED on the keyboard LEDs"),
    option_set_value("+leds", "UseLeds", 0, "Do not show the drive LED on the keyboard LEDs"),
    OPTION_END,
};

}  // namespace

int ui_register_settings() { return resource_table_register(ui_resources); }

int ui_register_options() { return cmdline_table_register(ui_options); }

int ui_use_leds() { return use_leds; }
