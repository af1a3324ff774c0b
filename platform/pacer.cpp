// The frame pacer. The host driver's end_frame waits for the frame's time (the
// headless driver advances its virtual clock instead) and runs its own
// per-frame work. Frame skipping: in warp mode ten frames of every eleven are
// skipped; RefreshRate N > 0 draws one frame of every N; automatic skipping
// (RefreshRate 0) skips only frames the host is late for, which a host that
// waits for each frame never is.
#include "platform/pacer.h"

#include "platform/dos_signals.h"
#include "platform/host.h"
#include "platform/joystick.h"
#include "platform/keyboard_c64.h"
#include "sound/sound.h"

namespace {

double frame_seconds = 1.0 / 50.124542124542124;
pacer_frame_hook frame_hook = nullptr;
uint64_t frames = 0;
int skip_counter = 0;
// Sum of the sound core's answers: positive means frames to run without
// waiting, negative one tick more of waiting. Only a host that waits for real
// time acts on it.
int sound_delay = 0;

int next_frame_skipped() {
  if (pacer_warp_mode) {
    if (skip_counter < 10) {
      skip_counter++;
      return 1;
    }
    skip_counter = 0;
    return 0;
  }
  if (pacer_refresh_rate > 0 && skip_counter < pacer_refresh_rate - 1) {
    skip_counter++;
    return 1;
  }
  skip_counter = 0;
  return 0;
}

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
  // What the frame's host work started (a save, say) is finished by now.
  dos_exit_if_signalled();
  const int skip = next_frame_skipped();
  sound_delay += sound_end_frame(pacer_warp_mode ? 0 : pacer_speed);
  keyboard_run_commands();
  keyboard_typing_frame();
  joy_poll();
  return skip;
}

uint64_t pacer_frame_count() { return frames; }
