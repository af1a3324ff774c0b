// "dummy" and "speed": devices that discard the sound.
#include "sound/sound.h"
#include "sound/sound_sinks.h"

namespace {

// Reports success for each block without keeping it, under two device names that share one write
// function; with no init the core's own rate and fragment sizes stand, and with no buffer_status
// nothing is paced.
int discard_write(warning_set *, const int16_t *, int) { return 0; }

const sound_sink dummy_sink = {"dummy", nullptr, discard_write, nullptr, nullptr,
                               nullptr, nullptr, nullptr,       nullptr};
const sound_sink speed_sink = {"speed", nullptr, discard_write, nullptr, nullptr,
                               nullptr, nullptr, nullptr,       nullptr};

}  // namespace

int dummy_sink_register() { return sound_add_sink(&dummy_sink); }
int speed_sink_register() { return sound_add_sink(&speed_sink); }
