// The emulated Sound Blaster card. The DSP parses the command subset of
// sb_card.h; starting auto-initialised DMA starts the card's thread, which
// plays one half of the DMA buffer per half period (the output's own pace when
// it has one, else the steady clock), then raises the interrupt for that half.
#include "platform/sb_card.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

struct sb_card {
  int present = 0;
  int dsp_major = 2;
  const blaster_output *out = nullptr;
  // DSP command parser.
  uint8_t command = 0;
  int args_needed = 0, args_got = 0;
  uint8_t args[3] = {};
  uint8_t answer[4] = {};
  int answer_count = 0;
  int reset_latch = 0;
  // Playback settings.
  int rate = 22050;
  int bits = 8;
  uint32_t half_bytes = 0;
  int speaker = 0;
  uint8_t master_volume = 255;
  void (*irq)(uint8_t *half) = nullptr;
  uint8_t dma[SB_DMA_BYTES] = {};
  std::thread pacer;
  std::atomic<bool> playing{false};

  ~sb_card() {
    playing.store(false);
    if (pacer.joinable()) pacer.join();
  }
};

sb_card card;

void card_thread() {
  using clock = std::chrono::steady_clock;
  const auto period = std::chrono::duration<double>(
      static_cast<double>(card.half_bytes) / (card.bits == 16 ? 2 : 1) / card.rate);
  auto due = clock::now();
  int half = 0;
  while (card.playing.load(std::memory_order_acquire)) {
    if (card.out && card.out->ready) {
      if (!card.out->ready()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
    } else {
      due += std::chrono::duration_cast<clock::duration>(period);
      std::this_thread::sleep_until(due);
      if (!card.playing.load(std::memory_order_acquire)) break;
    }
    uint8_t *p = card.dma + half * card.half_bytes;
    if (card.out && card.out->play) card.out->play(p, static_cast<int>(card.half_bytes));
    if (card.irq) card.irq(p);
    half ^= 1;
  }
}

void stop_playback() {
  if (card.playing.exchange(false) && card.pacer.joinable()) card.pacer.join();
  if (card.out && card.out->stop) card.out->stop();
}

void start_playback(int bits, uint32_t half_bytes) {
  stop_playback();
  if (half_bytes == 0 || 2 * half_bytes > SB_DMA_BYTES) return;
  card.bits = bits;
  card.half_bytes = half_bytes;
  if (card.out && card.out->start && card.out->start(card.rate, bits, static_cast<int>(half_bytes)) != 0)
    return;
  card.playing.store(true, std::memory_order_release);
  card.pacer = std::thread(card_thread);
}

void run_command() {
  const uint8_t *a = card.args;
  switch (card.command) {
    case DSP_TIME_CONSTANT:
      card.rate = 1000000 / (256 - a[0]);
      break;
    case DSP_OUTPUT_RATE:
      card.rate = a[0] << 8 | a[1];
      break;
    case DSP_BLOCK_SIZE:
      card.half_bytes = (a[0] | a[1] << 8) + 1u;
      break;
    case DSP_AUTO_8BIT:
      start_playback(8, card.half_bytes);
      break;
    case DSP_AUTO_16BIT:
      start_playback(16, ((a[1] | a[2] << 8) + 1u) * 2u);
      break;
    case DSP_EXIT_AUTO_8BIT:
    case DSP_EXIT_AUTO_16BIT:
      stop_playback();
      break;
    case DSP_SPEAKER_ON:
      card.speaker = 1;
      break;
    case DSP_SPEAKER_OFF:
      card.speaker = 0;
      break;
    case DSP_VERSION:
      card.answer[0] = static_cast<uint8_t>(card.dsp_major);
      card.answer[1] = 0;
      card.answer_count = 2;
      break;
    default:
      break;
  }
}

int args_of(uint8_t command) {
  switch (command) {
    case DSP_TIME_CONSTANT:
      return 1;
    case DSP_OUTPUT_RATE:
    case DSP_BLOCK_SIZE:
      return 2;
    case DSP_AUTO_16BIT:
      return card.dsp_major >= 4 ? 3 : 0;
    default:
      return 0;
  }
}

}  // namespace

void sb_card_insert(int sixteen_bit, const blaster_output *out) {
  sb_card_remove();
  card.present = 1;
  card.dsp_major = sixteen_bit ? 4 : 2;
  card.out = out;
}

void sb_card_remove() {
  stop_playback();
  card.present = 0;
  card.out = nullptr;
}

int sb_card_present() { return card.present; }

void sb_card_reset(int value) {
  if (!card.present) return;
  if (value) {
    card.reset_latch = 1;
    return;
  }
  if (!card.reset_latch) return;
  card.reset_latch = 0;
  stop_playback();
  card.args_needed = card.args_got = 0;
  card.speaker = 0;
  card.answer[0] = DSP_RESET_ANSWER;
  card.answer_count = 1;
}

void sb_card_dsp_write(uint8_t byte) {
  if (!card.present) return;
  if (card.args_got < card.args_needed) {
    card.args[card.args_got++] = byte;
    if (card.args_got == card.args_needed) run_command();
    return;
  }
  card.command = byte;
  card.args_needed = args_of(byte);
  card.args_got = 0;
  if (card.args_needed == 0) run_command();
}

int sb_card_dsp_read() {
  if (!card.present || card.answer_count == 0) return -1;
  const int b = card.answer[0];
  std::memmove(card.answer, card.answer + 1, sizeof card.answer - 1);
  card.answer_count--;
  return b;
}

void sb_card_mixer_write(uint8_t reg, uint8_t value) {
  if (card.present && card.dsp_major >= 4 && reg == MIXER_MASTER_SB16) card.master_volume = value;
}

void sb_card_set_irq_handler(void (*handler)(uint8_t *half)) { card.irq = handler; }

uint8_t *sb_card_dma_buffer() { return card.dma; }
