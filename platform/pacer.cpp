// The frame pacer, in its least form: the per-frame hook, the host's time and
// the host's per-frame work. Speed settings, warp, frame skipping and the
// keyboard, joystick and LED work come with the machine and the window.
#include "platform/pacer.h"

#include "platform/host.h"

namespace {

double frame_seconds = 1.0 / 50.124542124542124;
pacer_frame_hook frame_hook = nullptr;
uint64_t frames = 0;

}  // namespace

void pacer_setup(double refresh_rate, long cycles_per_second, pacer_frame_hook hook) {
  (void)cycles_per_second;
  if (refresh_rate > 0) frame_seconds = 1.0 / refresh_rate;
  frame_hook = hook;
}

int pacer_end_frame(int skipped) {
  (void)skipped;
  if (frame_hook) frame_hook();
  frames++;
  if (const host_driver *host = host_current()) host->end_frame(frames, frame_seconds);
  return 0;
}

uint64_t pacer_frame_count() { return frames; }
