// Ready-made pieces of the menu entries' callbacks for settings.
#include "core/resources.h"
#include "ui/popup.h"

// Lets menu callbacks show and change integer settings by name through the resource calls, keeping
// no state here; a failed flip still falls through to a plain read.
const char *popup_toggle_text(int activated, const char *setting) {
  int value = 0;
  if (!activated || resource_flip(setting, &value) < 0) {
    resource_value current{};
    if (resource_fetch(setting, &current) < 0) return "Unknown";
    value = current.integer;
  }
  return value ? "On" : "Off";
}

const char *popup_radio_value(int activated, int value, int *is_default, const char *setting) {
  if (activated) {
    resource_assign_int(setting, value);
    *is_default = 1;
  } else {
    resource_value current{};
    // A failed read leaves the mark untouched.
    if (resource_fetch(setting, &current) == 0 && current.integer == value) *is_default = 1;
  }
  return nullptr;
}
