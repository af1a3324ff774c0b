// The C64 keyboard on the host: set-up of the keyboard driver, the C64 keymap,
// the keyboard handler that turns PC set-1 scancode bytes into keys of the
// matrix that CIA1 reads (the headless script's `key`), and typing text
// through the matrix (the headless script's `type`).
//
// keyboard_c64.cpp:     keyboard_c64_setup, keyboard_c64_keymap
// keyboard_handler.cpp: keyboard_irq, keyboard_reset_state, keyboard_modifiers
// keyboard_typing.cpp:  keyboard_typing_check, keyboard_typing_queue, keyboard_typing_frame,
//                       keyboard_typing_busy, keyboard_typing_clear
#pragma once
#include <cstdint>

// Installs the keyboard driver with the C64 keymap; 0 or negative. The host's
// own keyboard does not reach the handler yet: the matrix is cleared and left
// to the headless script.
int keyboard_c64_setup();

constexpr int KEYMAP_SIZE = 256;              // entries, indexed by key code
constexpr uint8_t KEYMAP_NO_POSITION = 255;   // row or column of a key that is not in the matrix

struct keymap_entry {
  uint8_t row, column;
  int32_t shift;  // non-zero: the virtual shift key goes with it
};

struct keymap {
  const keymap_entry *table;  // KEYMAP_SIZE entries
  int shift_row, shift_column;  // the virtual shift key; negative: none
};

// The C64 keymap (virtual shift at row 1, column 7).
const keymap &keyboard_c64_keymap();

// Takes one set-1 scancode byte as the keyboard controller sends it: a make
// code presses its key, the same code with bit 7 set releases it, one E0h
// before a code selects the extended keys, and E1h (Pause) is a press of key
// code 101 whose next five bytes are ignored. While Alt is held keys do not
// reach the matrix. Hot keys and their commands are not built yet.
void keyboard_irq(uint8_t byte);
// Forgets prefixes and held modifiers.
void keyboard_reset_state();
// The modifier byte: bit 0 Left Ctrl, 1 Right Ctrl, 2 Left Shift, 3 Right
// Shift, 4 Left Alt, 5 Right Alt.
uint8_t keyboard_modifiers();

// Text to type: ASCII letters (either case), digits, blank and the C64's
// punctuation; "\n" stands for RETURN. 0 when every character has a key, -1 not.
int keyboard_typing_check(const char *text);
// Appends the keys of the text to the queue; -1 (nothing queued) when
// keyboard_typing_check refuses it or the queue is full.
int keyboard_typing_queue(const char *text);
// Once per frame end: each key is held for 2 frames and released 2 frames
// before the next is pressed.
void keyboard_typing_frame();
// Non-zero while keys are queued or held.
int keyboard_typing_busy();
void keyboard_typing_clear();
