// The keyboard handler: set-1 scancode bytes to key codes, the modifier byte,
// and presses and releases in the keyboard matrix through the keymap.
#include "platform/keyboard_c64.h"
#include "platform/keyboard_matrix.h"

namespace {

constexpr uint8_t PREFIX_EXTENDED = 0xE0, PREFIX_PAUSE = 0xE1;
constexpr uint8_t RELEASE_BIT = 0x80;
constexpr int PAUSE_BYTES_IGNORED = 5;  // the rest of E1 1D 45 E1 9D C5
constexpr int KEY_PAUSE = 101;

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
constexpr int modifier_codes[] = {29, 100, 42, 54, 56, 104};
constexpr uint8_t ALT_BITS = 0x30;

int prefix_count = 0;   // E0h bytes since the last key byte
int bytes_to_ignore = 0;  // after E1h
uint8_t modifiers = 0;

int extended_code(uint8_t byte) {
  for (const extended_row &r : extended_keys)
    if (r.after_prefix == byte) return r.code;
  return 0;
}

void set_modifier(int code, bool down) {
  for (int bit = 0; bit < static_cast<int>(sizeof modifier_codes / sizeof modifier_codes[0]); bit++) {
    if (modifier_codes[bit] != code) continue;
    if (down)
      modifiers = static_cast<uint8_t>(modifiers | (1u << bit));
    else
      modifiers = static_cast<uint8_t>(modifiers & ~(1u << bit));
  }
}

// Presses or releases the key of that code in the matrix, with the virtual
// shift key when its entry asks for it.
void matrix_key(int code, bool down) {
  const keymap &map = keyboard_c64_keymap();
  const keymap_entry &e = map.table[code];
  if (e.row == KEYMAP_NO_POSITION || e.column == KEYMAP_NO_POSITION) return;
  void (*change)(int, int) = down ? keyboard_matrix_press : keyboard_matrix_release;
  change(e.row, e.column);
  if (e.shift && map.shift_row >= 0 && map.shift_column >= 0) change(map.shift_row, map.shift_column);
}

}  // namespace

void keyboard_irq(uint8_t byte) {
  if (bytes_to_ignore > 0) {
    bytes_to_ignore--;
    return;
  }
  if (byte == PREFIX_EXTENDED) {
    prefix_count++;
    return;
  }
  bool down;
  int code;
  if (byte == PREFIX_PAUSE) {
    bytes_to_ignore = PAUSE_BYTES_IGNORED;
    down = true;
    code = KEY_PAUSE;
  } else {
    down = (byte & RELEASE_BIT) == 0;
    code = byte & ~RELEASE_BIT;
    if (prefix_count == 1) code = extended_code(static_cast<uint8_t>(code));
  }
  set_modifier(code, down);
  if ((modifiers & ALT_BITS) == 0) matrix_key(code, down);
  prefix_count = 0;
}

void keyboard_reset_state() {
  prefix_count = 0;
  bytes_to_ignore = 0;
  modifiers = 0;
}

uint8_t keyboard_modifiers() { return modifiers; }
