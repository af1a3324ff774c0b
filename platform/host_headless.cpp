// The headless host: no window, no sound, and a virtual clock that advances
// by exactly one frame period per frame, so runs are deterministic. The
// script named by TREL_SCRIPT drives it.
#include <cstdlib>

#include "platform/headless_script.h"
#include "platform/host.h"

namespace {

double virtual_seconds = 0.0;

int headless_start() {
  const char *script = std::getenv("TREL_SCRIPT");
  if (script && *script) headless_script_load(script);
  return 0;
}

void headless_end_frame(uint64_t frame, double frame_seconds) {
  virtual_seconds += frame_seconds;
  headless_script_run_frame(frame);
}

int headless_has_sound() { return 0; }

uint64_t headless_time_us() { return host_headless_time_us(); }

}  // namespace

const host_driver host_headless_driver = {
    "headless", headless_start, headless_end_frame, headless_has_sound, headless_time_us,
};

uint64_t host_headless_time_us() { return static_cast<uint64_t>(virtual_seconds * 1e6 + 0.5); }
