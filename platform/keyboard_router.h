// Where the host's keys go. The host's input thread turns each key event into
// its set-1 bytes and appends them to a single-producer ring; the emulation
// thread drains the ring once per frame and hands the bytes on according to
// the mode: to the keyboard handler while the emulation runs, as BIOS-style
// key codes (a character, or 256 + the scan code) while a text screen is
// shown, or as key codes of pressed keys while a key is being chosen. The
// headless script's `key` feeds the same road without the ring.
//
// keyboard_router.cpp: keyboard_router_push_key, keyboard_router_drain, keyboard_router_feed,
//                      keyboard_router_set_mode, keyboard_router_mode, keyboard_text_read,
//                      keyboard_capture_read, keyboard_router_clear
#pragma once
#include <cstdint>

enum class keyboard_mode { emulation, text, capture };

// Set-1 make codes as the host table gives them: the code, SET1_EXTENDED for
// the E0h-prefixed keys, or SET1_PAUSE; 0 is a key without a code.
constexpr uint16_t SET1_EXTENDED = 0x100;
constexpr uint16_t SET1_PAUSE = 0x245;
constexpr int KEYBOARD_RING_EVENTS = 256;

// Producer side (the host's input thread): one key event. A release of Pause
// sends nothing, as on the PC; an event that finds the ring full is dropped.
void keyboard_router_push_key(uint16_t set1_code, bool released);
// Consumer side (the emulation thread): feeds the ring's events on. So that a
// key pressed and released within one frame is seen by the C64, a drain stops
// before a release when it already fed a press; the rest waits for the next.
void keyboard_router_drain();
// One set-1 byte, on the emulation thread, to where the mode sends it.
void keyboard_router_feed(uint8_t byte);
// Entering the emulation reinstalls the handler (matrix and modifiers cleared).
void keyboard_router_set_mode(keyboard_mode mode);
keyboard_mode keyboard_router_mode();
// The next BIOS-style key code of the text mode's queue: a character code, or
// 256 + the make code for keys without one; -1 when the queue is empty.
int keyboard_text_read();
// The key code of the next key pressed in the capture mode; -1 for none.
int keyboard_capture_read();
// Empties the ring and the queues.
void keyboard_router_clear();
