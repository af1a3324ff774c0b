// The keyboard handler: set-1 scancode bytes to key codes, the modifier byte,
// hot keys into the command queue, keys offered to the joystick emulation,
// and presses and releases in the keyboard matrix through the keymap in use.
// It runs on the emulation thread: the host's input thread only fills the
// keyboard router's ring (keyboard_router.h).
#include <array>

#include "c64/keyboard_matrix.h"
#include "core/cmdline.h"
#include "core/resources.h"
#include "platform/joystick.h"
#include "platform/keyboard_c64.h"

namespace {

constexpr uint8_t PREFIX_EXTENDED = 0xE0, PREFIX_PAUSE = 0xE1;
constexpr uint8_t RELEASE_BIT = 0x80;
constexpr int PAUSE_BYTES_IGNORED = 5;  // the rest of E1 1D 45 E1 9D C5

// E0h-prefixed codes (bit 7 cleared) to key codes; 0 for the others.
struct extended_row {
  uint8_t after_prefix, code;
};
constexpr extended_row extended_keys[] = {
    {0x1C, 99}, {0x1D, 100}, {0x35, 103}, {0x38, 104}, {0x47, 89}, {0x48, 90},
    {0x49, 91}, {0x4B, 92},  {0x4D, 93},  {0x4F, 94},  {0x50, 95}, {0x51, 96},
    {0x52, 97}, {0x53, 98},  {0x5B, 106}, {0x5C, 107},
};

// Key codes of the modifiers, by bit of the modifier byte.
constexpr int modifier_codes[] = {KEYCODE_LEFT_CTRL,   KEYCODE_RIGHT_CTRL, KEYCODE_LEFT_SHIFT,
                                  KEYCODE_RIGHT_SHIFT, KEYCODE_LEFT_ALT,   KEYCODE_RIGHT_ALT};
constexpr uint8_t CTRL_BITS = 0x03, ALT_BITS = 0x30;

// The hot keys taken while Alt is held, besides letters and digits.
struct alt_hotkey_row {
  int code;
  int32_t command;
};
constexpr alt_hotkey_row alt_hotkeys[] = {
    {KEYCODE_F1, KBD_CMD_FLIP_NEXT}, {KEYCODE_F2, KBD_CMD_FLIP_PREVIOUS},
    {KEYCODE_F3, KBD_CMD_FLIP_ADD},  {KEYCODE_F4, KBD_CMD_FLIP_REMOVE},
    {KEYCODE_PAUSE, KBD_CMD_FREEZE},
};

set1_decoder decoder{};
uint8_t modifiers = 0;

std::array<keymap, KEYMAP_MAX_RECORDS> keymaps{};
int keymap_count = 0;
int keymap_index = 0;  // KeymapIndex
const keymap *current = nullptr;

int extended_code(int byte) {
  for (const extended_row &r : extended_keys)
    if (r.after_prefix == byte) return r.code;
  return 0;
}

void set_modifier(int code, bool down) {
  for (int bit = 0; bit < static_cast<int>(std::size(modifier_codes)); bit++) {
    if (modifier_codes[bit] != code) continue;
    if (down)
      modifiers = static_cast<uint8_t>(modifiers | (1u << bit));
    else
      modifiers = static_cast<uint8_t>(modifiers & ~(1u << bit));
  }
}

// Record value / 2, rounded toward minus infinity, when it exists; else record 0.
void select_keymap() {
  const int record = keymap_index / 2 - (keymap_index % 2 < 0 ? 1 : 0);
  current = keymap_count == 0 ? nullptr : &keymaps[record >= 0 && record < keymap_count ? record : 0];
}

// Presses or releases the key of that code in the matrix, with the virtual
// shift key when its entry asks for it.
void matrix_key(int code, bool down) {
  const keymap &map = keyboard_current_keymap();
  const keymap_entry &e = map.table[code];
  if (e.row == KEYMAP_NO_POSITION || e.column == KEYMAP_NO_POSITION) return;
  void (*change)(int, int) = down ? keyboard_matrix_press : keyboard_matrix_release;
  change(e.row, e.column);
  if (e.shift && map.shift_row >= 0 && map.shift_column >= 0) change(map.shift_row, map.shift_column);
}

// A key pressed while Alt is held: a hot key or nothing.
void alt_press(int code) {
  if (code == KEYCODE_F12) {
    keyboard_queue_command((modifiers & CTRL_BITS) ? KBD_CMD_HARD_RESET : KBD_CMD_RESET, 0);
    return;
  }
  for (const alt_hotkey_row &r : alt_hotkeys) {
    if (r.code != code) continue;
    keyboard_queue_command(r.command, 0);
    return;
  }
  const char c = keyboard_hotkey_char(code);
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) keyboard_queue_command(KBD_CMD_MENU, c);
}

void key_event(int code, bool down) {
  set_modifier(code, down);
  if (code == KEYCODE_PGUP) keyboard_queue_command(down ? KBD_CMD_RESTORE_PRESS : KBD_CMD_RESTORE_RELEASE, 0);
  if (down && code == KEYCODE_ESC) {
    keyboard_queue_command(KBD_CMD_MENU, 0);
    return;
  }
  if (down && code == KEYCODE_SCROLL_LOCK) {
    keyboard_queue_command(KBD_CMD_WARP, 0);
    return;
  }
  // Alt keeps presses from the C64; a release always goes on, so that a key
  // held before Alt and let go under it does not stay down.
  if (down && (modifiers & ALT_BITS)) {
    alt_press(code);
    return;
  }
  if (!joy_numpad_key(code, down)) matrix_key(code, down);
}

int keymap_index_set(int value) {
  keymap_index = value;
  select_keymap();
  return 0;
}

const resource_row keyboard_resources[] = {
    resource_int("KeymapIndex", 0, &keymap_index, keymap_index_set),
    RESOURCE_END,
};

const option_row keyboard_options[] = {
    option_set_arg("-keymap", "KeymapIndex", "<number>", "Specify index of used keymap"),
    OPTION_END,
};

}  // namespace

int set1_decode(set1_decoder *d, uint8_t byte, int *code, bool *down) {
  if (d->bytes_to_ignore > 0) {
    d->bytes_to_ignore--;
    return 0;
  }
  if (byte == PREFIX_EXTENDED) {
    d->prefix_count++;
    return 0;
  }
  if (byte == PREFIX_PAUSE) {
    d->bytes_to_ignore = PAUSE_BYTES_IGNORED;
    *down = true;
    *code = KEYCODE_PAUSE;
  } else {
    *down = (byte & RELEASE_BIT) == 0;
    *code = byte & ~RELEASE_BIT;
    if (d->prefix_count == 1) *code = extended_code(*code);
  }
  d->prefix_count = 0;
  return 1;
}

int keyboard_install(int count, const keymap *maps) {
  if (count < 0 || count > KEYMAP_MAX_RECORDS) return -1;
  for (int i = 0; i < count; i++) keymaps[i] = maps[i];
  keymap_count = count;
  select_keymap();
  keyboard_clear_commands();
  keyboard_reinstall();
  return 0;
}

void keyboard_reinstall() {
  keyboard_matrix_clear();
  keyboard_reset_state();
}

const keymap &keyboard_current_keymap() {
  // Before installation: the C64's own map, so that the handler always has one.
  return current ? *current : keyboard_c64_keymap();
}

int keyboard_register_settings() { return resource_table_register(keyboard_resources); }

int keyboard_register_options() { return cmdline_table_register(keyboard_options); }

void keyboard_irq(uint8_t byte) {
  int code = 0;
  bool down = false;
  if (set1_decode(&decoder, byte, &code, &down)) key_event(code, down);
}

void keyboard_reset_state() {
  decoder = {};
  modifiers = 0;
}

uint8_t keyboard_modifiers() { return modifiers; }
