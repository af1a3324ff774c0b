// The headless host: no window, no sound, and a virtual clock. Its frame
// timer never runs by itself: each wait of the pacer advances the clock by
// one timer period and delivers that tick, so runs are deterministic and the
// script runs at the same point of every frame. The script named by
// TREL_SCRIPT drives it.
#include <cstdlib>

#include "platform/headless_script.h"
#include "platform/host.h"
#include "platform/pacer.h"

namespace {

uint64_t virtual_pit_ticks = 0;  // the clock, in timer ticks
long timer_period = 0;           // 0: no timer
void (*timer_tick)() = nullptr;

int headless_start() {
  const char *script = std::getenv("TREL_SCRIPT");
  if (script && *script) headless_script_load(script);
  return 0;
}

void headless_end_frame(uint64_t frame) { headless_script_run_frame(frame); }

int headless_has_sound() { return 0; }

int headless_timer_install(void (*tick)(), long period) {
  if (!tick || period <= 0) return -1;
  timer_tick = tick;
  timer_period = period;
  return 0;
}

void headless_timer_remove() {
  timer_tick = nullptr;
  timer_period = 0;
}

double headless_time_of_day() { return host_headless_seconds(); }

void headless_wait() {
  if (!timer_tick) return;
  virtual_pit_ticks += static_cast<uint64_t>(timer_period);
  timer_tick();
}

}  // namespace

const host_driver host_headless_driver = {
    .name = "headless",
    .start = headless_start,
    .end_frame = headless_end_frame,
    .has_sound = headless_has_sound,
    .timer_install = headless_timer_install,
    .timer_remove = headless_timer_remove,
    .time_of_day = headless_time_of_day,
    .wait = headless_wait,
    .machine_ready = nullptr,  // no window: the user's errors never wait for a key
};

double host_headless_seconds() { return static_cast<double>(virtual_pit_ticks) / PACER_PIT_HZ; }
