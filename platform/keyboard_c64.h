// The C64 keyboard on the host: set-up of the keyboard driver, and typing
// text through the matrix that CIA1 reads (the headless script's `type`).
//
// keyboard_c64.cpp:    keyboard_c64_setup
// keyboard_typing.cpp: keyboard_typing_check, keyboard_typing_queue, keyboard_typing_frame,
//                      keyboard_typing_busy, keyboard_typing_clear
#pragma once

// Installs the keyboard driver with the C64 keymap; 0 or negative. The PC
// keyboard driver is not built yet: the matrix is cleared and left to the
// headless script.
int keyboard_c64_setup();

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
