// The C64 keyboard on the host: the keyboard driver (the handler that turns
// PC set-1 scancode bytes into keys of the matrix that CIA1 reads, hot keys
// and their command queue), the keymaps and the C64 keymap, the key names,
// and typing text through the matrix (the headless script's `type`).
//
// keyboard_c64.cpp:      keyboard_c64_setup, keyboard_c64_keymap
// keyboard_handler.cpp:  set1_decode, keyboard_install, keyboard_reinstall, keyboard_irq,
//                        keyboard_reset_state, keyboard_modifiers, keyboard_current_keymap,
//                        keyboard_register_settings, keyboard_register_options
// keyboard_commands.cpp: keyboard_queue_command, keyboard_take_command, keyboard_run_commands,
//                        keyboard_command_count, keyboard_command_at, keyboard_clear_commands,
//                        keyboard_set_special_key_callback, keyboard_set_menu_request
// keyboard_names.cpp:    keyboard_key_name, keyboard_hotkey_char
// keyboard_typing.cpp:   keyboard_typing_check, keyboard_typing_queue, keyboard_typing_frame,
//                        keyboard_typing_busy, keyboard_typing_clear
#pragma once
#include <cstdint>

// Installs the keyboard driver with the C64 keymap and sets the freeze hot
// key to the cartridge's freeze button; 0 or negative.
int keyboard_c64_setup();

constexpr int KEYMAP_SIZE = 256;              // entries, indexed by key code
constexpr uint8_t KEYMAP_NO_POSITION = 255;   // row or column of a key that is not in the matrix
constexpr int KEYMAP_MAX_RECORDS = 10;

// Key codes the handler and the joystick code name.
constexpr int KEYCODE_ESC = 1, KEYCODE_LEFT_CTRL = 29, KEYCODE_LEFT_SHIFT = 42,
              KEYCODE_RIGHT_SHIFT = 54, KEYCODE_LEFT_ALT = 56, KEYCODE_F1 = 59, KEYCODE_F2 = 60,
              KEYCODE_F3 = 61, KEYCODE_F4 = 62, KEYCODE_SCROLL_LOCK = 70, KEYCODE_F12 = 88,
              KEYCODE_PGUP = 91, KEYCODE_RIGHT_CTRL = 100, KEYCODE_PAUSE = 101,
              KEYCODE_RIGHT_ALT = 104;
constexpr int KEYCODE_NAMED = 108;  // codes 0-107 have names
constexpr int KEYCODE_COUNT = 128;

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

// Decoding of the set-1 byte stream: E0h prefixes and the six bytes of Pause.
struct set1_decoder {
  int prefix_count;     // E0h bytes since the last key byte
  int bytes_to_ignore;  // after E1h
};
// Takes one byte: 1 when it completes a key event (*code, *down), else 0. A
// code after exactly one E0h goes through the extended-key table (0 for the
// codes it does not list); E1h is a press of Pause (101) and the five bytes
// after it are ignored.
int set1_decode(set1_decoder *decoder, uint8_t byte, int *code, bool *down);

// Installs count keymaps (at most KEYMAP_MAX_RECORDS; -1 and nothing changes
// otherwise), selects the one KeymapIndex names, empties the command queue
// and clears the matrix and the modifiers.
int keyboard_install(int count, const keymap *maps);
// The handler takes the host's keys again (after a text screen): the matrix
// and the modifiers are cleared, the command queue is kept.
void keyboard_reinstall();
// The keymap in use: record KeymapIndex / 2 (rounded toward minus infinity),
// or record 0 when no record has that number.
const keymap &keyboard_current_keymap();
// The KeymapIndex setting and the -keymap option.
int keyboard_register_settings();
int keyboard_register_options();

// Takes one set-1 scancode byte as the keyboard controller sends it: a make
// code presses its key, the same code with bit 7 set releases it. Hot keys
// queue commands; the joystick emulation is offered every key first; while
// Alt is held presses reach neither the joysticks nor the matrix, releases
// reach both all the same.
void keyboard_irq(uint8_t byte);
// Forgets prefixes and held modifiers.
void keyboard_reset_state();
// The modifier byte: bit 0 Left Ctrl, 1 Right Ctrl, 2 Left Shift, 3 Right
// Shift, 4 Left Alt, 5 Right Alt.
uint8_t keyboard_modifiers();

// The hot keys' commands.
enum keyboard_command : int32_t {
  KBD_CMD_MENU = 0,           // argument: the hot key's character, 0 for Esc
  KBD_CMD_RESET = 1,
  KBD_CMD_HARD_RESET = 2,
  KBD_CMD_RESTORE_PRESS = 3,
  KBD_CMD_RESTORE_RELEASE = 4,
  KBD_CMD_WARP = 5,
  KBD_CMD_FREEZE = 6,
  KBD_CMD_FLIP_NEXT = 7,
  KBD_CMD_FLIP_PREVIOUS = 8,
  KBD_CMD_FLIP_ADD = 9,
  KBD_CMD_FLIP_REMOVE = 10,
};
constexpr int KEYBOARD_QUEUE_SIZE = 256;

struct keyboard_queued {
  int32_t command, argument;
};
// The queue is a ring with one producer (the thread that feeds the keyboard
// handler) and one consumer (the emulation thread's frame); each command is
// run once, in the order queued.
// Producer side: appends a command; 0, or -1 when the queue is full (the
// command is dropped without a message).
int keyboard_queue_command(int32_t command, int32_t argument);
// Consumer side: takes the oldest command into *out and frees its slot; 1, or
// 0 when the queue is empty.
int keyboard_take_command(keyboard_queued *out);
// Consumer side: runs the queued commands in order (commands queued meanwhile
// too) until the queue is empty; once per frame on the emulation thread.
void keyboard_run_commands();
// How many commands are waiting, and the waiting command at an index (0 the
// oldest; {-1, 0} outside 0 to count - 1).
int keyboard_command_count();
keyboard_queued keyboard_command_at(int index);
// Consumer side: drops every command waiting.
void keyboard_clear_commands();
// The freeze hot key's action (nullptr: none).
void keyboard_set_special_key_callback(void (*callback)());
// The menu hot key's action: the user interface's request of the menu with
// the hot key (0 for none); nullptr (until the user interface is set up): none.
void keyboard_set_menu_request(void (*request)(int hotkey));

// The name of a key code ("Numpad 8"); "" for codes without one.
const char *keyboard_key_name(int code);
// The character of a key code on the US layout (upper-case letters), 0 for none.
char keyboard_hotkey_char(int code);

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
