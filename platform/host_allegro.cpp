// The window host: Allegro's display, its timer as the pacer's frame timer,
// sound through the emulated Sound Blaster when Allegro found a real sound
// driver, and the same optional script as the headless host (TREL_SCRIPT),
// so that a window run can be driven too.
#define ALLEGRO_NO_COMPATIBILITY
#include <allegro.h>
#include <sys/time.h>

#include <cstdlib>
#include <thread>

#include "core/log.h"
#include "platform/audio_allegro.h"
#include "platform/blaster.h"
#include "platform/dos_signals.h"
#include "platform/headless_script.h"
#include "platform/host.h"
#include "platform/input_allegro.h"
#include "platform/video.h"

namespace {

void (*timer_tick)() = nullptr;
int timer_running = 0;

// Allegro's timer thread calls this; the pacer's callback is fixed at install.
void allegro_timer_proc() {
  if (timer_tick) timer_tick();
}

// Allegro's sound, and the emulated card plugged in when a real driver
// answered: its silent driver gives no clock, and then there is no card.
// The card is taken out again before Allegro shuts down (exit hooks run in
// reverse order, and Allegro's was registered before this one).
void allegro_sound_start() {
  if (install_sound(DIGI_AUTODETECT, MIDI_NONE, nullptr) != 0) return;
  const blaster_output *out = allegro_audio_output();
  if (!out) return;
  blaster_card_insert(1, out);
  std::atexit(blaster_card_remove);
}

// The window's error box goes before the window does: exit hooks run in
// reverse order, and the video's was registered by vga_start.
void forget_error_box() { log_set_error_box(nullptr); }

int allegro_start() {
  if (vga_start() < 0) {
    const char *display = std::getenv("DISPLAY");
    log_user_error(LOG_MAIN, "Cannot open the window on display `%s' (DISPLAY).", display ? display : "");
    return -1;
  }
  std::atexit(forget_error_box);
  if (install_timer() != 0) {
    log_user_error(LOG_MAIN, "Cannot install the timer: %s", allegro_error);
    return -1;
  }
  allegro_sound_start();
  // Allegro installed its own handlers for the fatal signals: ours again.
  dos_reinstall_signals();
  video_display_install(video_allegro_display());
  input_allegro_install();
  if (input_allegro_start() < 0) return -1;
  const char *script = std::getenv("TREL_SCRIPT");
  if (script && *script) headless_script_load(script);
  return 0;
}

// From now on the user's errors are shown in the window as well.
void allegro_machine_ready(log_error_box_fn error_box) { log_set_error_box(error_box); }

void allegro_end_frame(uint64_t frame) {
  input_allegro_frame();
  headless_script_run_frame(frame);
  if (video_allegro_close_requested()) std::exit(0);
}

int allegro_has_sound() { return allegro_audio_output() != nullptr; }

int allegro_timer_install(void (*tick)(), long period) {
  if (!tick || period <= 0) return -1;
  timer_tick = tick;
  if (install_int_ex(allegro_timer_proc, period) != 0) return -1;
  timer_running = 1;
  return 0;
}

void allegro_timer_remove() {
  if (timer_running) remove_int(allegro_timer_proc);
  timer_running = 0;
}

double allegro_time_of_day() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
}

// The pacer's spin: the timer runs on another thread, so give it the CPU.
void allegro_wait() { std::this_thread::yield(); }

}  // namespace

const host_driver host_allegro_driver = {
    .name = "allegro",
    .start = allegro_start,
    .end_frame = allegro_end_frame,
    .has_sound = allegro_has_sound,
    .timer_install = allegro_timer_install,
    .timer_remove = allegro_timer_remove,
    .time_of_day = allegro_time_of_day,
    .wait = allegro_wait,
    .machine_ready = allegro_machine_ready,
};
