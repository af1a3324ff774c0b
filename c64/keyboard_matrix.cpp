// The shared keyboard matrix and joystick bytes.
#include "c64/keyboard_matrix.h"

// Each held key is stored twice, by row and by column, so either view takes one load.
std::atomic<uint32_t> keyboard_matrix[KEYBOARD_ROWS];
std::atomic<uint32_t> keyboard_matrix_columns[KEYBOARD_COLUMNS];
std::atomic<uint8_t> joy_port_value[2];

void keyboard_matrix_press(int row, int column) {
  if (row < 0 || row >= KEYBOARD_ROWS || column < 0 || column >= KEYBOARD_COLUMNS) return;
  // Row 8, column 3 sets $08 in row entry 8 and $100 in column entry 3.
  keyboard_matrix[row].fetch_or(1u << column, std::memory_order_relaxed);
  keyboard_matrix_columns[column].fetch_or(1u << row, std::memory_order_relaxed);
}

void keyboard_matrix_release(int row, int column) {
  if (row < 0 || row >= KEYBOARD_ROWS || column < 0 || column >= KEYBOARD_COLUMNS) return;
  // Presses are not counted: one release undoes repeated ones.
  keyboard_matrix[row].fetch_and(~(1u << column), std::memory_order_relaxed);
  keyboard_matrix_columns[column].fetch_and(~(1u << row), std::memory_order_relaxed);
}

// Leaves joy_port_value as it is.
void keyboard_matrix_clear() {
  for (auto &row : keyboard_matrix) row.store(0, std::memory_order_relaxed);
  for (auto &col : keyboard_matrix_columns) col.store(0, std::memory_order_relaxed);
}
