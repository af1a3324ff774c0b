// The emulated Sound Blaster card: the DSP's command subset the driver uses,
// the mixer's master volume, the auto-initialised DMA buffer of two halves and
// the card's interrupt, raised from the card's own thread after each half.
//
// sb_card.cpp: sb_card_insert, sb_card_remove, sb_card_present, sb_card_reset,
//              sb_card_dsp_write, sb_card_dsp_read, sb_card_mixer_write,
//              sb_card_set_irq_handler, sb_card_dma_buffer
#pragma once
#include <cstdint>

#include "platform/blaster.h"

// DSP commands the driver sends.
constexpr uint8_t DSP_TIME_CONSTANT = 0x40;   // 8-bit rate: 256 - 1000000 / rate
constexpr uint8_t DSP_OUTPUT_RATE = 0x41;     // DSP 4: rate high, low
constexpr uint8_t DSP_BLOCK_SIZE = 0x48;      // DSP 2: bytes per half - 1, low, high
constexpr uint8_t DSP_AUTO_8BIT = 0x1C;       // start 8-bit auto-initialised DMA
constexpr uint8_t DSP_AUTO_16BIT = 0xB6;      // DSP 4: mode, samples per half - 1 low, high
constexpr uint8_t DSP_EXIT_AUTO_8BIT = 0xDA;
constexpr uint8_t DSP_EXIT_AUTO_16BIT = 0xD9;
constexpr uint8_t DSP_SPEAKER_ON = 0xD1;
constexpr uint8_t DSP_SPEAKER_OFF = 0xD3;
constexpr uint8_t DSP_VERSION = 0xE1;
constexpr uint8_t DSP_RESET_ANSWER = 0xAA;
constexpr uint8_t MIXER_MASTER_SB16 = 0x30;

constexpr uint32_t SB_DMA_BYTES = 65536;  // both halves

void sb_card_insert(int sixteen_bit, const blaster_output *out);
void sb_card_remove();
int sb_card_present();
// The reset port: 1 then 0; the DSP then answers DSP_RESET_ANSWER. Stops playback.
void sb_card_reset(int value);
void sb_card_dsp_write(uint8_t byte);
// The next answer byte, or -1 when none is waiting.
int sb_card_dsp_read();
void sb_card_mixer_write(uint8_t reg, uint8_t value);
// The interrupt handler the card calls after each finished half, with that half.
void sb_card_set_irq_handler(void (*handler)(uint8_t *half));
uint8_t *sb_card_dma_buffer();
