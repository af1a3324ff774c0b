// Allegro's audio stream as the card's output. The stream is a looping sample
// of two halves that hands out a buffer whenever playback has left one: the
// card's thread polls it (ready), fills it with the finished half (play) and
// raises its interrupt, so the stream paces the card. Samples are unsigned
// for Allegro: 16-bit halves are converted from signed.
#include "platform/audio_allegro.h"

#define ALLEGRO_NO_COMPATIBILITY
#include <allegro.h>

#include <cstring>

namespace {

AUDIOSTREAM *stream = nullptr;
void *pending = nullptr;  // the buffer the stream handed out, until played
int stream_bits = 16;

int stream_start(int rate, int bits, int block_bytes) {
  stream_bits = bits;
  const int samples = bits == 16 ? block_bytes / 2 : block_bytes;
  stream = play_audio_stream(samples, bits, 0, rate, 255, 128);
  pending = nullptr;
  return stream ? 0 : -1;
}

int stream_ready() {
  if (!stream) return 0;
  if (!pending) pending = get_audio_stream_buffer(stream);
  return pending != nullptr;
}

void stream_play(const uint8_t *half, int bytes) {
  if (!stream || !pending) return;
  if (stream_bits == 16) {
    auto *dst = static_cast<uint16_t *>(pending);
    for (int i = 0; i < bytes / 2; i++) {
      uint16_t s;
      std::memcpy(&s, half + 2 * i, 2);
      dst[i] = static_cast<uint16_t>(s ^ 0x8000u);
    }
  } else {
    std::memcpy(pending, half, static_cast<size_t>(bytes));
  }
  free_audio_stream_buffer(stream);
  pending = nullptr;
}

void stream_stop() {
  if (stream) stop_audio_stream(stream);
  stream = nullptr;
  pending = nullptr;
}

const blaster_output allegro_output = {"allegro", stream_start, stream_play, stream_ready, stream_stop};

}  // namespace

const blaster_output *allegro_audio_output() {
  if (!digi_driver || digi_driver->id == DIGI_NONE) return nullptr;
  return &allegro_output;
}
