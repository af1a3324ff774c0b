// Keyboard driver set-up and the C64 keymap: which matrix key (row = CIA1
// port A line, column = port B line) each PC key code presses, and whether the
// virtual shift key goes with it.
#include "platform/keyboard_c64.h"

#include "c64/cart.h"

namespace {

constexpr keymap_entry NONE = {KEYMAP_NO_POSITION, KEYMAP_NO_POSITION, 0};

constexpr keymap_entry key(int row, int column, int shift = 0) {
  return {static_cast<uint8_t>(row), static_cast<uint8_t>(column), shift};
}

struct keymap_row {
  int code;
  keymap_entry entry;
};

// Key codes (set-1 make codes, extended keys as the handler numbers them).
// Codes 108 and above press nothing.
const keymap_row c64_rows[] = {
    {2, key(7, 0)},  {3, key(7, 3)},  {4, key(1, 0)},  {5, key(1, 3)},  {6, key(2, 0)},   // 1-5
    {7, key(2, 3)},  {8, key(3, 0)},  {9, key(3, 3)},  {10, key(4, 0)}, {11, key(4, 3)},  // 6-0
    {12, key(5, 0)}, {13, key(5, 3)}, {14, key(0, 0)}, {15, key(7, 2)},   // - = Backspace Tab
    {16, key(7, 6)}, {17, key(1, 1)}, {18, key(1, 6)}, {19, key(2, 1)}, {20, key(2, 6)},  // Q-T
    {21, key(3, 1)}, {22, key(3, 6)}, {23, key(4, 1)}, {24, key(4, 6)}, {25, key(5, 1)},  // Y-P
    {26, key(5, 6)}, {27, key(6, 1)}, {28, key(0, 1)}, {29, key(7, 5)},   // { } Enter LCtrl
    {30, key(1, 2)}, {31, key(1, 5)}, {32, key(2, 2)}, {33, key(2, 5)}, {34, key(3, 2)},  // A-G
    {35, key(3, 5)}, {36, key(4, 2)}, {37, key(4, 5)}, {38, key(5, 2)},                   // H-L
    {39, key(5, 5)}, {40, key(6, 2)}, {41, key(7, 1)}, {42, key(1, 7, 1)},  // ; ' ` LShift
    {43, key(6, 5)},                                                        // backslash
    {44, key(1, 4)}, {45, key(2, 7)}, {46, key(2, 4)}, {47, key(3, 7)}, {48, key(3, 4)},  // Z-B
    {49, key(4, 7)}, {50, key(4, 4)},                                                     // N M
    {51, key(5, 7)}, {52, key(5, 4)}, {53, key(6, 7)}, {54, key(6, 4)},  // , . / RShift
    {55, key(6, 1)}, {57, key(7, 4)}, {58, key(7, 7)},                   // pad * Space Caps
    {59, key(0, 4)}, {60, key(0, 4, 1)}, {61, key(0, 5)}, {62, key(0, 5, 1)},  // F1-F4
    {63, key(0, 6)}, {64, key(0, 6, 1)}, {65, key(0, 3)}, {66, key(0, 3, 1)},  // F5-F8
    {89, key(6, 3)}, {90, key(0, 7, 1)}, {92, key(0, 2, 1)}, {93, key(0, 2)},  // Home Up Left Right
    {95, key(0, 7)}, {97, key(6, 0)},    {98, key(6, 6)},                      // Down Ins Del
};

}  // namespace

const keymap &keyboard_c64_keymap() {
  static keymap_entry table[KEYMAP_SIZE];
  static const keymap map = [] {
    for (keymap_entry &e : table) e = NONE;  // codes without a row have no matrix position
    for (const keymap_row &r : c64_rows) table[r.code] = r.entry;
    return keymap{table, 1, 7};
  }();
  return map;
}

int keyboard_c64_setup() {
  keyboard_typing_clear();
  keyboard_set_special_key_callback(cart_press_freeze);
  return keyboard_install(1, &keyboard_c64_keymap());
}
