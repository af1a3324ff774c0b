// The keyboard-buffer feeder: text typed into the Kernal's keyboard buffer,
// handed over a buffer's worth at a time whenever the C64 has emptied it.
//
// keybuf.cpp: keybuf_setup, keybuf_queue_text, keybuf_pump, keybuf_c64_idle, keybuf_clear
#pragma once
#include <cstdint>

// Where the Kernal keeps its keyboard buffer and count, the buffer's size, and
// the clock before which nothing is fed (0: feeding is off).
struct keybuf_locations {
  uint16_t buffer_address;
  uint16_t count_address;
  int buffer_size;
  uint32_t min_clock;
};
void keybuf_setup(const keybuf_locations &where);
// Queues the text's characters (PETSCII, a carriage return is 13) and pumps
// once. 0, or -1 with nothing queued when feeding is off or the queue would
// pass 16384 characters.
int keybuf_queue_text(const char *text);
// Hands the next characters to the C64 when it has taken the last ones; once a
// frame and after each queuing.
void keybuf_pump();
// True while the C64's keyboard buffer is empty.
bool keybuf_c64_idle();
// Drops every queued character (for tests and a fresh start).
void keybuf_clear();
