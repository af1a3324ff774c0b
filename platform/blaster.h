// The Sound Blaster driver over the emulated card: finding the card from the
// BLASTER variable and by probing, the DSP version, playback of a DMA buffer
// of two halves with a refill per card interrupt, the mixer's volume.
//
// blaster.cpp:       blaster_port, blaster_dma, blaster_irq_line, blaster_card_type,
//                    blaster_error, blaster_detect, blaster_open, blaster_close,
//                    blaster_set_volume, blaster_irq, blaster_card_insert,
//                    blaster_card_remove, blaster_forget, blaster_state
// audio_allegro.cpp: allegro_audio_output (finished halves to Allegro's audio stream)
// The card and the PC parts around it are in sb_card.h.
#pragma once
#include <cstdint>

// Where the card's finished blocks go. Called on the card's thread.
struct blaster_output {
  const char *name;
  // Starts playback of `bits` (8 or 16) mono samples at rate Hz in blocks of
  // block_bytes; 0 or -1.
  int (*start)(int rate, int bits, int block_bytes);
  // One finished block in the card's format (unsigned 8-bit or signed 16-bit).
  void (*play)(const uint8_t *half, int bytes);
  // Non-zero when the output wants its next block now (it paces the card);
  // nullptr when the card paces itself.
  int (*ready)();
  void (*stop)();
};

typedef void (*blaster_refill)(uint8_t *half_buffer);

// Card settings, -1 until set (by BLASTER, detection or the user).
extern int blaster_port;       // base port
extern int blaster_dma;        // DMA channel
extern int blaster_irq_line;   // IRQ
extern int blaster_card_type;  // 2 SB 1.0, 3 SB 1.5, 4 SB 2.0, 5 SB Pro, 6 SB 16; 1 any, -1 detect
// Why detection failed ("Sound Blaster not found", "Older SB version detected").
extern const char *blaster_error;

// Plugs the emulated card in at port 220h, IRQ 5, DMA 1 and 5 (sixteen_bit:
// DSP 4.05, else 2.01), its blocks going to out (nullptr: it paces itself).
void blaster_card_insert(int sixteen_bit, const blaster_output *out);
void blaster_card_remove();

// -1 when a card was found (*sixteen_bit set for 16-bit playback), 0 when not.
int blaster_detect(int *sixteen_bit);
// Clamps the rate to the card's maximum and raises the DMA size (bytes per
// half) to its minimum, both written back, and starts playback; -1 on
// success, 0 on failure.
int blaster_open(int *rate, int *dma_size, blaster_refill refill);
void blaster_close();
// The voice volume 0-255 through the mixer: 0, or -1 below DSP version 3.00.
int blaster_set_volume(int volume);
// The card's interrupt handler: refills the half just played, never twice at once.
void blaster_irq();

// Forgets the settings and versions detection found (tests).
void blaster_forget();
struct blaster_view {
  int hardware_version, working_version;
  int vector, sixteen_bit, max_rate;
  const char *name;
  int open;
};
blaster_view blaster_state();
