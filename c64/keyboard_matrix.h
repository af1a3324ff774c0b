// The C64 keyboard matrix and the joystick port bytes: the machine's state, which
// the host fills.
// The host's keyboard, joystick and mouse code writes them from its own
// threads; CIA1 reads them on the emulation thread without a lock, entry by
// entry, so a read may see a change half applied across rows.
//
// keyboard_matrix.cpp: keyboard_matrix, keyboard_matrix_columns, joy_port_value,
//                      keyboard_matrix_press, keyboard_matrix_release, keyboard_matrix_clear
#pragma once
#include <atomic>
#include <cstdint>

constexpr int KEYBOARD_ROWS = 16;     // rows 0-7 on CIA1 port A, 8-10 the extra key lines
constexpr int KEYBOARD_COLUMNS = 8;   // CIA1 port B

// Bit c of row r (low byte) is set while the key at row r, column c is down.
extern std::atomic<uint32_t> keyboard_matrix[KEYBOARD_ROWS];
// Bit r of column c is set while the same key is down (the matrix seen from port B).
extern std::atomic<uint32_t> keyboard_matrix_columns[KEYBOARD_COLUMNS];

// Index 0 is joystick port 1, index 1 port 2. Active-high bits: 0 up, 1 down,
// 2 left, 3 right, 4 fire.
constexpr int JOY_PORT_1 = 0, JOY_PORT_2 = 1;
extern std::atomic<uint8_t> joy_port_value[2];

// Keep rows and columns in step (row 0-15, column 0-7).
void keyboard_matrix_press(int row, int column);
void keyboard_matrix_release(int row, int column);
void keyboard_matrix_clear();
