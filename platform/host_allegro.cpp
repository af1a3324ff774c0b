// The window host: Allegro's display, real-time pacing on the host's steady
// clock, sound when Allegro found a card, and the same optional script as the
// headless host (TREL_SCRIPT), so that a window run can be driven too.
#include <chrono>
#include <cstdlib>
#include <thread>

#include "core/startup.h"
#include "platform/audio_allegro.h"
#include "platform/dos_signals.h"
#include "platform/headless_script.h"
#include "platform/host.h"
#include "platform/input_allegro.h"
#include "platform/video.h"

namespace {

using steady = std::chrono::steady_clock;

steady::time_point start_time;
double due_seconds = 0.0;  // real time at which the current frame ends

int allegro_start() {
  if (vga_start() < 0) return -1;
  // Allegro installed its own handlers for the fatal signals: ours again.
  dos_install_signals(startup_core_dump());
  video_display_install(video_allegro_display());
  input_allegro_install();
  if (input_allegro_start() < 0) return -1;
  start_time = steady::now();
  due_seconds = 0.0;
  const char *script = std::getenv("TREL_SCRIPT");
  if (script && *script) headless_script_load(script);
  return 0;
}

double elapsed_seconds() {
  return std::chrono::duration<double>(steady::now() - start_time).count();
}

void allegro_end_frame(uint64_t frame, double frame_seconds) {
  due_seconds += frame_seconds;
  const double now = elapsed_seconds();
  if (due_seconds > now) {
    std::this_thread::sleep_for(std::chrono::duration<double>(due_seconds - now));
  } else if (now - due_seconds > 0.25) {
    due_seconds = now;  // far behind (a stop in a debugger): do not race to catch up
  }
  input_allegro_frame();
  headless_script_run_frame(frame);
  if (video_allegro_close_requested()) std::exit(0);
}

int allegro_has_sound() { return allegro_audio_output() != nullptr; }

uint64_t allegro_time_us() { return static_cast<uint64_t>(elapsed_seconds() * 1e6); }

}  // namespace

const host_driver host_allegro_driver = {
    "allegro", allegro_start, allegro_end_frame, allegro_has_sound, allegro_time_us,
};
