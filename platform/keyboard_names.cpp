// Key names by key code (the key-set menu items show them) and the US layout's
// characters of the keys, which the Alt hot keys are looked up in.
#include "platform/keyboard_c64.h"

namespace {

const char *const key_names[KEYCODE_NAMED] = {
    "None", "Esc", "1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "-", "=", "Backspace", "Tab",
    "Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P", "{", "}", "Enter", "Left Ctrl",
    "A", "S", "D", "F", "G", "H", "J", "K", "L", ";", "'", "`", "Left Shift", "\\",
    "Z", "X", "C", "V", "B", "N", "M", ",", ".", "/", "Right Shift", "Numpad *", "Left Alt",
    "Space", "Caps Lock", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10",
    "Num Lock", "Scroll Lock", "Numpad 7", "Numpad 8", "Numpad 9", "Numpad -", "Numpad 4",
    "Numpad 5", "Numpad 6", "Numpad +", "Numpad 1", "Numpad 2", "Numpad 3", "Numpad 0",
    "Numpad .", "SysReq", "85", "86", "F11", "F12", "Home", "Up", "PgUp", "Left", "Right", "End",
    "Down", "PgDown", "Ins", "Del", "Numpad Enter", "Right Ctrl", "Pause", "PrtScr", "Numpad /",
    "Right Alt", "Break", "Left Win95", "Right Win95",
};

// Codes 0-57 of the US layout (0: no character); the rest have none but the
// numpad's "-" (74) and "+" (78).
constexpr char us_layout[] =
    "\0\0331234567890-=\b\tQWERTYUIOP[]\r\0ASDFGHJKL;'`\0\\ZXCVBNM,./\0*\0 ";
constexpr int NUMPAD_MINUS = 74, NUMPAD_PLUS = 78;

}  // namespace

const char *keyboard_key_name(int code) {
  return code >= 0 && code < KEYCODE_NAMED ? key_names[code] : "";
}

char keyboard_hotkey_char(int code) {
  if (code >= 0 && code < static_cast<int>(sizeof us_layout) - 1) return us_layout[code];
  if (code == NUMPAD_MINUS) return '-';
  if (code == NUMPAD_PLUS) return '+';
  return 0;
}
