// The Sound Blaster driver over the emulated card: detection, playback of
// auto-initialised DMA half-buffers and the card's interrupt.
//
// blaster.cpp:       blaster_detect, blaster_open, blaster_close, blaster_set_volume, blaster_irq,
//                    blaster_card_insert, blaster_card_remove
// audio_allegro.cpp: allegro_audio_output (finished halves to Allegro's audio stream)
// The card itself is in sb_card.h.
#pragma once
#include <cstdint>

// Where the card's finished half-buffers go. Called on the card's thread.
struct blaster_output {
  const char *name;
  // Starts playback of `bits` (8 or 16) mono samples at rate Hz in blocks of
  // block_bytes; 0 or -1.
  int (*start)(int rate, int bits, int block_bytes);
  // One finished half-buffer in the card's format (unsigned 8-bit or signed 16-bit).
  void (*play)(const uint8_t *half, int bytes);
  // Non-zero when the output wants its next block now (it paces the card);
  // nullptr when the card paces itself.
  int (*ready)();
  void (*stop)();
};

typedef void (*blaster_refill)(uint8_t *half_buffer);

// Plugs the emulated card in (sixteen_bit: a DSP of version 4, else 2), with its
// output; out nullptr discards the halves. Without a card, detection fails.
void blaster_card_insert(int sixteen_bit, const blaster_output *out);
void blaster_card_remove();

// Non-zero when a usable card was found; *sixteen_bit set for 16-bit playback.
int blaster_detect(int *sixteen_bit);
// Lowers the rate to the card's maximum, raises the block (bytes per half) to
// its minimum, starts auto-initialised playback; non-zero when playback runs.
int blaster_open(int *rate, int *block, blaster_refill refill);
int blaster_close();
// 0..255 master volume through the mixer; -1 on cards without one.
int blaster_set_volume(int volume);
// The card's interrupt: one half-buffer finished. Calls the refill with the
// half to fill, never twice at once.
void blaster_irq(uint8_t *half_buffer);
