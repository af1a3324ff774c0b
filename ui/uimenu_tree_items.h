// Entry callbacks of the menu tree made from a setting's name: an "On"/"Off"
// toggle, a radio entry, and a value column that names the setting's value.
//
// (inline: ui_toggle_item, ui_radio_item, ui_named_value, ui_named_value_item)
#pragma once
#include <span>

#include "core/resources.h"
#include "ui/popup.h"

// A setting's value and the text the menu shows for it.
struct ui_value_name {
  int value;
  const char *text;
};

template <const char *Setting>
const char *ui_toggle_item(int activated, int, int *, int *) {
  return popup_toggle_text(activated, Setting);
}

// The parameter is the value the entry sets.
template <const char *Setting>
const char *ui_radio_item(int activated, int value, int *is_default, int *) {
  return popup_radio_value(activated, value, is_default, Setting);
}

// The text of the setting's current value; other for a value not in names.
inline const char *ui_named_value(const char *setting, std::span<const ui_value_name> names, const char *other) {
  resource_value current{};
  if (resource_fetch(setting, &current) < 0) return other;
  for (const ui_value_name &name : names)
    if (name.value == current.integer) return name.text;
  return other;
}

template <const char *Setting, const auto &Names, const char *Other>
const char *ui_named_value_item(int, int, int *, int *) {
  return ui_named_value(Setting, Names, Other);
}
