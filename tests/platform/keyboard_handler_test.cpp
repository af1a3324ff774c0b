// The keyboard handler on set-1 byte sequences: which keys of the C64 matrix
// are down afterwards.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/keyboard_c64.h"
#include "platform/keyboard_matrix.h"

namespace {

using position = std::pair<int, int>;  // row, column

std::vector<position> keys_down() {
  std::vector<position> down;
  for (int row = 0; row < KEYBOARD_ROWS; row++)
    for (int column = 0; column < KEYBOARD_COLUMNS; column++)
      if (keyboard_matrix[row].load() & (1u << column)) {
        EXPECT_TRUE(keyboard_matrix_columns[column].load() & (1u << row)) << row << "," << column;
        down.emplace_back(row, column);
      }
  return down;
}

TEST(KeyboardHandler, ByteSequencesPressAndReleaseMatrixKeys) {
  const position A{1, 2}, B{3, 4}, SHIFT{1, 7}, CURSOR_DOWN{0, 7}, RIGHT_SHIFT{6, 4};
  struct {
    const char *what;
    std::vector<uint8_t> bytes;
    std::vector<position> down;
  } cases[] = {
      {"make code", {0x1E}, {A}},
      {"make and break", {0x1E, 0x9E}, {}},
      {"two keys, one released", {0x1E, 0x30, 0x9E}, {B}},
      {"extended key with the virtual shift", {0xE0, 0x48}, {CURSOR_DOWN, SHIFT}},
      {"extended key released", {0xE0, 0x48, 0xE0, 0xC8}, {}},
      {"extended key without a position", {0xE0, 0x1E}, {}},
      {"two prefixes: the plain code", {0xE0, 0xE0, 0x36}, {RIGHT_SHIFT}},
      {"Pause: the next five bytes are ignored", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5, 0x1E}, {A}},
      {"a key pressed while Alt is held", {0x38, 0x1E, 0xB8}, {}},
      {"a key released while Alt is held stays down", {0x1E, 0xE0, 0x38, 0x9E, 0xE0, 0xB8}, {A}},
      {"codes beyond the keymap's keys", {0x6C, 0x7F}, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    keyboard_matrix_clear();
    keyboard_reset_state();
    for (uint8_t b : c.bytes) keyboard_irq(b);
    EXPECT_EQ(keys_down(), c.down);
  }
  keyboard_matrix_clear();
  keyboard_reset_state();
}

TEST(KeyboardHandler, ModifierByte) {
  keyboard_reset_state();
  for (uint8_t b : {0x1D, 0xE0, 0x1D, 0x2A, 0x36, 0x38, 0xE0, 0x38}) keyboard_irq(b);
  EXPECT_EQ(keyboard_modifiers(), 0x3F);
  for (uint8_t b : {0x9D, 0xAA, 0xE0, 0xB8}) keyboard_irq(b);
  EXPECT_EQ(keyboard_modifiers(), 0x1A);
  keyboard_reset_state();
  keyboard_matrix_clear();
}

}  // namespace
