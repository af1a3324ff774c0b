// The keyboard-buffer feeder: text typed into the Kernal's keyboard buffer.
//
// keybuf.cpp: keybuf_setup
#pragma once
#include <cstdint>

// Where the Kernal keeps its keyboard buffer and count, the buffer's size, and
// the clock before which nothing is fed.
struct keybuf_locations {
  uint16_t buffer_address;
  uint16_t count_address;
  int buffer_size;
  uint32_t min_clock;
};
void keybuf_setup(const keybuf_locations &where);
