// "wav": a 44-byte RIFF/WAVE header (16-bit mono PCM) and the sample stream;
// the two size fields hold "xxxx" until the device is closed.
#include <cstdio>

#include "sound/sound.h"
#include "sound/sound_sample_file.h"
#include "sound/sound_sinks.h"

namespace {

// Writes a header with placeholder sizes, appends the samples while counting them, and on close
// seeks back to fill in the sizes. The count adds up what sound_samples_put returns, not what was
// asked for, so a short write is not overstated in the header.
FILE *wav_stream = nullptr;
uint32_t wav_samples = 0;

int wav_sink_init(warning_set *, const char *arg, int *rate, int *, int *, double) {
  wav_stream = std::fopen(arg ? arg : "trelsnd.wav", "wb");
  if (!wav_stream) return 1;
  wav_samples = 0;
  const uint32_t r = static_cast<uint32_t>(*rate);
  bool ok = std::fwrite("RIFFxxxxWAVEfmt ", 1, 16, wav_stream) == 16;
  // In order: format block length, PCM, one channel, sample rate, bytes per second, bytes per
  // sample, bits per sample. A rate of 22050 gives 44100 bytes per second.
  ok = ok && sound_put_le(wav_stream, 16, 4) == 0 && sound_put_le(wav_stream, 1, 2) == 0 &&
       sound_put_le(wav_stream, 1, 2) == 0 && sound_put_le(wav_stream, r, 4) == 0 &&
       sound_put_le(wav_stream, r * 2, 4) == 0 && sound_put_le(wav_stream, 2, 2) == 0 &&
       sound_put_le(wav_stream, 16, 2) == 0;
  ok = ok && std::fwrite("dataxxxx", 1, 8, wav_stream) == 8;
  return ok ? 0 : 1;
}

int wav_sink_write(warning_set *, const int16_t *samples, int count) {
  const int put = sound_samples_put(wav_stream, samples, count);
  wav_samples += static_cast<uint32_t>(put);
  return put == count ? 0 : 1;
}

void wav_sink_close(warning_set *) {
  if (!wav_stream) return;
  const uint32_t bytes = wav_samples * 2;
  // The RIFF size leaves out its own first 8 bytes, hence 44 - 8 = 36 plus the data: 1000 samples
  // give 2000 and 2036.
  if (std::fseek(wav_stream, 4, SEEK_SET) == 0) sound_put_le(wav_stream, 36 + bytes, 4);
  // The first size ends at offset 8, so 32 bytes further on is offset 40, the data size.
  if (std::fseek(wav_stream, 32, SEEK_CUR) == 0) sound_put_le(wav_stream, bytes, 4);
  std::fclose(wav_stream);
  wav_stream = nullptr;
}

const sound_sink wav_sink = {"wav", wav_sink_init, wav_sink_write, nullptr, nullptr,
                             nullptr, wav_sink_close, nullptr, nullptr};

}  // namespace

int wav_sink_register() { return sound_add_sink(&wav_sink); }
