// "dump": the SID register traffic as text, one line per store, and the
// engine's state text once per frame.
#include <cstdio>

#include "sound/sound.h"
#include "sound/sound_sinks.h"

namespace {

// Logs the register stores and the engine's state text to a file and drops the samples. Init opens
// the stream, which the dump and flush operations then use unchecked, so both need a successful
// init first; close releases it.
FILE *dump_stream = nullptr;

int dump_sink_init(warning_set *, const char *arg, int *, int *, int *, double) {
  dump_stream = std::fopen(arg ? arg : "trelsnd.sid", "wb");
  return dump_stream ? 0 : 1;
}

int dump_sink_write(warning_set *, const int16_t *, int) { return 0; }

int dump_sink_dump(warning_set *, int reg, int value, uint32_t cycles) {
  // Value 15 stored to register 24, 100 cycles after the previous store, gives "100 24 15".
  return std::fprintf(dump_stream, "%d %d %d\n", static_cast<int>(cycles), reg, value) < 0 ? 1 : 0;
}

int dump_sink_flush(warning_set *, const char *state) {
  if (std::fprintf(dump_stream, "%s", state ? state : "") < 0) return 1;
  return std::fflush(dump_stream);
}

void dump_sink_close(warning_set *) {
  if (dump_stream) std::fclose(dump_stream);
  dump_stream = nullptr;
}

const sound_sink dump_sink = {"dump",          dump_sink_init,  dump_sink_write, dump_sink_dump, dump_sink_flush,
                              nullptr,         dump_sink_close, nullptr,         nullptr};

}  // namespace

int dump_sink_register() { return sound_add_sink(&dump_sink); }
