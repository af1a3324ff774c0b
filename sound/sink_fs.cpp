// "fs": the bare sample stream (signed 16-bit little-endian, mono) in a file.
#include <cstdio>

#include "sound/sound.h"
#include "sound/sound_sinks.h"
#include "sound/sound_sample_file.h"

namespace {

// Passes each block of rendered samples to a file opened by init and released by close. As it
// offers no buffer_status, the core writes its whole fragments without ramps or speed adjustment.
FILE *fs_stream = nullptr;

int fs_sink_init(warning_set *, const char *arg, int *, int *, int *, double) {
  fs_stream = std::fopen(arg ? arg : "trelsnd.raw", "wb");
  return fs_stream ? 0 : 1;
}

int fs_sink_write(warning_set *, const int16_t *samples, int count) {
  // A short write returns 1, on which the core stops the device.
  return sound_samples_put(fs_stream, samples, count) == count ? 0 : 1;
}

void fs_sink_close(warning_set *) {
  if (fs_stream) std::fclose(fs_stream);
  fs_stream = nullptr;
}

const sound_sink fs_sink = {"fs", fs_sink_init, fs_sink_write, nullptr, nullptr,
                            nullptr, fs_sink_close, nullptr, nullptr};

}  // namespace

int fs_sink_register() { return sound_add_sink(&fs_sink); }
