// Joystick settings, the keypad and key-set joysticks, and the host
// joysticks. Key events come from the keyboard handler; the port bytes are
// read by CIA1, each change a single atomic read-modify-write.
#include "platform/joystick.h"

#include <cstdio>
#include <string>
#include <utility>

#include "c64/keyboard_matrix.h"
#include "core/cmdline.h"
#include "core/resources.h"

namespace {

// The selected device of each port, as joy_device_kind values. Setting 1 feeds joy_port_value[0]
// and setting 2 feeds joy_port_value[1].
int joy_device_1 = 0;
int joy_device_2 = 0;
int joysticks_found = -1;  // -1 until detected
const joy_host *host = nullptr;

constexpr int KEY_SETS = 2;
// Key codes per set, in the order of direction_names; 0 marks an entry with no key.
int keysets[KEY_SETS][JOY_KEYSET_KEYS];

// The direction of each key-set entry, in the order of the settings.
constexpr uint8_t keyset_directions[JOY_KEYSET_KEYS] = {
    JOY_UP | JOY_LEFT, JOY_UP,   JOY_UP | JOY_RIGHT,  JOY_RIGHT, JOY_DOWN | JOY_RIGHT,
    JOY_DOWN,          JOY_DOWN | JOY_LEFT, JOY_LEFT, JOY_FIRE,
};
const char *const direction_names[JOY_KEYSET_KEYS] = {
    "NorthWest", "North", "NorthEast", "East", "SouthEast", "South", "SouthWest", "West", "Fire",
};

struct numpad_row {
  int code;
  uint8_t direction;
};
// Codes 76 and 80 both pull down, and 82 and 100 both fire.
constexpr numpad_row numpad_keys[] = {
    {71, JOY_UP | JOY_LEFT},    {72, JOY_UP},   {73, JOY_UP | JOY_RIGHT}, {75, JOY_LEFT},
    {76, JOY_DOWN},             {77, JOY_RIGHT}, {79, JOY_DOWN | JOY_LEFT}, {80, JOY_DOWN},
    {81, JOY_DOWN | JOY_RIGHT}, {82, JOY_FIRE},  {100, JOY_FIRE},
};

// Any number is accepted; one that matches no device leaves the port without input from this code.
int joy_device_1_set(int value) {
  joy_device_1 = value;
  return 0;
}

int joy_device_2_set(int value) {
  joy_device_2 = value;
  return 0;
}

// Every key-set setting stores its value unchecked.
template <int Set, int Key>
int keyset_set(int value) {
  keysets[Set][Key] = value;
  return 0;
}

// A setter receives only the new value, so each key-set entry gets its own keyset_set instance
// with set and key fixed at compile time. The names stay null here because joy_register_settings
// builds them at run time.
template <int Set, int... Keys>
constexpr void keyset_rows(resource_row *rows, std::integer_sequence<int, Keys...>) {
  ((rows[Keys] = resource_int(nullptr, 0, &keysets[Set][Keys], keyset_set<Set, Keys>)), ...);
}

constexpr int JOY_RESOURCES = 2 + KEY_SETS * JOY_KEYSET_KEYS;
// Static storage keeps the characters alive that the resource rows point to.
std::string keyset_names[KEY_SETS][JOY_KEYSET_KEYS];

const option_row joy_options[] = {
    option_set_arg("-joydev1", "JoyDevice1", "<number>", "Set input device for joystick #1"),
    option_set_arg("-joydev2", "JoyDevice2", "<number>", "Set input device for joystick #2"),
    OPTION_END,
};

bool device_used(int device) { return joy_device_1 == device || joy_device_2 == device; }

// Sets or clears bits in every port whose device is the one given.
void change_ports(int device, uint8_t bits, bool set) {
  const int devices[2] = {joy_device_1, joy_device_2};
  for (int port = 0; port < 2; port++) {
    if (devices[port] != device) continue;
    if (set)
      joy_port_value[port].fetch_or(bits, std::memory_order_relaxed);
    else
      joy_port_value[port].fetch_and(static_cast<uint8_t>(~bits), std::memory_order_relaxed);
  }
}

}  // namespace

int joy_register_settings() {
  static resource_row rows[JOY_RESOURCES + 1];
  rows[0] = resource_int("JoyDevice1", 0, &joy_device_1, joy_device_1_set);
  rows[1] = resource_int("JoyDevice2", 0, &joy_device_2, joy_device_2_set);
  keyset_rows<0>(rows + 2, std::make_integer_sequence<int, JOY_KEYSET_KEYS>{});
  keyset_rows<1>(rows + 2 + JOY_KEYSET_KEYS, std::make_integer_sequence<int, JOY_KEYSET_KEYS>{});
  for (int set = 0; set < KEY_SETS; set++) {
    for (int key = 0; key < JOY_KEYSET_KEYS; key++) {
      keyset_names[set][key] = "KeySet" + std::to_string(set + 1) + direction_names[key];
      // Same layout as keyset_rows: two device rows, then nine per set. Set 1, key 3 lands in row
      // 2 + 9 + 3 = 14 as KeySet2East.
      rows[2 + set * JOY_KEYSET_KEYS + key].name = keyset_names[set][key].c_str();
    }
  }
  rows[JOY_RESOURCES] = RESOURCE_END;
  return resource_table_register(rows);
}

int joy_register_options() { return cmdline_table_register(joy_options); }

void joy_host_install(const joy_host *h) { host = h; }

void joy_detect() {
  if (joysticks_found >= 0) return;
  std::fputs("Checking for joysticks...", stdout);
  // Without a host the count becomes 0, which also counts as detected, so a host installed later
  // is not asked.
  joysticks_found = host ? host->detect() : 0;
  if (joysticks_found >= 2) {
    joysticks_found = 2;
    std::fputs(" Two joysticks found.", stdout);
  } else if (joysticks_found == 1) {
    std::fputs(" One joystick found.\r\n", stdout);
  } else {
    // Also turns a negative result into 0, since -1 would mean not yet detected.
    joysticks_found = 0;
    std::fputs(" No joysticks found.\r\n", stdout);
  }
  std::fflush(stdout);
}

int joy_found() { return joysticks_found < 0 ? 0 : joysticks_found; }

void joy_shutdown() {}

// Ports count from 1 here, but from 0 in joy_port_value.
int joy_device(int port) {
  if (port == 1) return joy_device_1;
  if (port == 2) return joy_device_2;
  return -1;
}

int joy_keyset_key(int device, int set, int code, bool pressed) {
  if (set < 0 || set >= KEY_SETS || !device_used(device)) return 0;
  for (int key = 0; key < JOY_KEYSET_KEYS; key++) {
    // Unlisted extended keys arrive as code 0, so the zero test keeps them from matching
    // unassigned entries. If a code appears twice in a set, the first entry wins.
    if (keysets[set][key] == 0 || keysets[set][key] != code) continue;
    change_ports(device, keyset_directions[key], pressed);
    return 1;
  }
  return 0;
}

// The keypad and both key sets are all tried, so one key can drive several devices. A non-zero
// result, on press or release, makes key_event skip the matrix.
int joy_numpad_key(int code, bool pressed) {
  uint8_t direction = 0;
  if (device_used(JOYDEV_NUMPAD)) {
    for (const numpad_row &r : numpad_keys)
      if (r.code == code) direction = r.direction;
    if (direction) change_ports(JOYDEV_NUMPAD, direction, pressed);
  }
  const int a = joy_keyset_key(JOYDEV_KEYSET_A, 0, code, pressed);
  const int b = joy_keyset_key(JOYDEV_KEYSET_B, 1, code, pressed);
  return direction | a | b;
}

void joy_poll() {
  if (joy_found() == 0 || !host) return;
  // Refreshes the state that the reads below return, so it must come first.
  host->poll();
  const int devices[2] = {joy_device_1, joy_device_2};
  for (int stick = 0; stick < joy_found(); stick++) {
    const int device = JOYDEV_HOST_1 + stick;
    if (!device_used(device)) continue;
    const uint8_t bits = host->read(stick);
    // Replaces the whole port byte, unlike change_ports, because the host reports all directions
    // and fire at once.
    for (int port = 0; port < 2; port++)
      if (devices[port] == device) joy_port_value[port].store(bits, std::memory_order_relaxed);
  }
}
