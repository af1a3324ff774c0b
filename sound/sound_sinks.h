// The six output devices and their registrars, which sound_setup calls in
// this order (so "sb" is the default device).
//
// sink_sb.cpp:    sb_sink_register, sb_sink_init, sb_write, sb_sink_buffer_status,
//                 sb_sink_close, sb_dma_refill, sb_ring_state, sb_sink_forget_detection
// sink_null.cpp:  dummy_sink_register, speed_sink_register
// sink_fs.cpp:    fs_sink_register
// sink_dump.cpp:  dump_sink_register
// sink_wav.cpp:   wav_sink_register
#pragma once
#include <cstdint>

#include "core/log.h"

int sb_sink_register();
int dummy_sink_register();
int fs_sink_register();
int speed_sink_register();
int dump_sink_register();
int wav_sink_register();

// The "sb" device's ring between the emulation and the card's interrupt.
int sb_sink_init(warning_set *w, const char *arg, int *rate, int *fragment_size, int *fragment_count,
                 double seconds);
int sb_write(warning_set *w, const int16_t *samples, int count);
int sb_sink_buffer_status(warning_set *w, int first);
void sb_sink_close(warning_set *w);
// Called from the card's interrupt when a DMA half-buffer is finished: fills it
// with the next block of the ring, or with the last sample when the ring is dry.
void sb_dma_refill(uint8_t *half_buffer);

struct sb_ring_view {
  int detected;
  int sixteen_bit;
  uint32_t ring_size;
  uint32_t queued;
  uint32_t read_pos, write_pos;
  uint32_t block;
  uint16_t last_sample;
  const uint8_t *ring;
};
sb_ring_view sb_ring_state();
// Forgets what detection found, so the next open detects the card again (tests).
void sb_sink_forget_detection();
