// The Sound Blaster driver, talking to the emulated card through its DSP and
// mixer. The card's interrupt reaches the device's refill through blaster_irq,
// guarded by a busy flag so that the refill never runs twice at once.
#include "platform/blaster.h"

#include <atomic>
#include <cstring>

#include "platform/sb_card.h"

namespace {

blaster_refill refill_callback = nullptr;
std::atomic<bool> irq_busy{false};
int sixteen = 0;
int opened = 0;

// Resets the DSP; 0 when it answers.
int dsp_reset() {
  sb_card_reset(1);
  sb_card_reset(0);
  for (int tries = 0; tries < 100; tries++)
    if (sb_card_dsp_read() == DSP_RESET_ANSWER) return 0;
  return -1;
}

}  // namespace

void blaster_card_insert(int sixteen_bit, const blaster_output *out) { sb_card_insert(sixteen_bit, out); }

void blaster_card_remove() {
  blaster_close();
  sb_card_remove();
}

int blaster_detect(int *sixteen_bit) {
  if (!sb_card_present() || dsp_reset() != 0) return 0;
  sb_card_dsp_write(DSP_VERSION);
  const int major = sb_card_dsp_read();
  sb_card_dsp_read();
  if (major < 2) return 0;
  sixteen = major >= 4;
  *sixteen_bit = sixteen;
  return 1;
}

int blaster_open(int *rate, int *block, blaster_refill refill) {
  if (!sb_card_present() || dsp_reset() != 0) return 0;
  const int max_rate = sixteen ? 44100 : 22050;
  if (*rate > max_rate) *rate = max_rate;
  if (*rate < 4000) *rate = 4000;
  // At least 5 ms per half, and whole samples.
  const int bytes_per_sample = sixteen ? 2 : 1;
  int min_block = *rate / 200 * bytes_per_sample;
  if (*block < min_block) *block = min_block;
  *block -= *block % bytes_per_sample;
  if (*block <= 0 || 2u * static_cast<uint32_t>(*block) > SB_DMA_BYTES) return 0;

  refill_callback = refill;
  std::memset(sb_card_dma_buffer(), sixteen ? 0 : 0x80, 2u * static_cast<uint32_t>(*block));
  sb_card_set_irq_handler(blaster_irq);
  sb_card_dsp_write(DSP_SPEAKER_ON);
  if (sixteen) {
    sb_card_dsp_write(DSP_OUTPUT_RATE);
    sb_card_dsp_write(static_cast<uint8_t>(*rate >> 8));
    sb_card_dsp_write(static_cast<uint8_t>(*rate & 0xFF));
    const int samples = *block / 2 - 1;
    sb_card_dsp_write(DSP_AUTO_16BIT);
    sb_card_dsp_write(0x10);  // mono, signed
    sb_card_dsp_write(static_cast<uint8_t>(samples & 0xFF));
    sb_card_dsp_write(static_cast<uint8_t>(samples >> 8));
  } else {
    const int tc = 256 - 1000000 / *rate;
    *rate = 1000000 / (256 - tc);  // the rate the time constant really gives
    sb_card_dsp_write(DSP_TIME_CONSTANT);
    sb_card_dsp_write(static_cast<uint8_t>(tc));
    sb_card_dsp_write(DSP_BLOCK_SIZE);
    sb_card_dsp_write(static_cast<uint8_t>((*block - 1) & 0xFF));
    sb_card_dsp_write(static_cast<uint8_t>((*block - 1) >> 8));
    sb_card_dsp_write(DSP_AUTO_8BIT);
  }
  opened = 1;
  return 1;
}

int blaster_close() {
  if (!opened) return 0;
  opened = 0;
  sb_card_dsp_write(sixteen ? DSP_EXIT_AUTO_16BIT : DSP_EXIT_AUTO_8BIT);
  sb_card_dsp_write(DSP_SPEAKER_OFF);
  dsp_reset();
  sb_card_set_irq_handler(nullptr);
  refill_callback = nullptr;
  return 0;
}

int blaster_set_volume(int volume) {
  if (!sixteen) return -1;
  sb_card_mixer_write(MIXER_MASTER_SB16, static_cast<uint8_t>(volume));
  return 0;
}

void blaster_irq(uint8_t *half_buffer) {
  if (irq_busy.exchange(true, std::memory_order_acquire)) return;
  if (refill_callback) refill_callback(half_buffer);
  irq_busy.store(false, std::memory_order_release);
}
