// The frame pacer. The host's frame timer advances the tick counter once per
// emulated frame at the wanted speed; the pacer compares it with the frames
// run since the last drawn frame, spins until the emulation is due, decides
// which frames are skipped and measures speed and frame rate every two
// seconds of emulated frames. The tick counter and the sound delay are shared
// with the timer's thread and are atomics.
#include "platform/pacer.h"

#include <atomic>
#include <climits>
#include <cmath>

#include "c64/maincpu.h"
#include "media/keybuf.h"
#include "platform/dos_signals.h"
#include "platform/host.h"
#include "platform/joystick.h"
#include "platform/keyboard_c64.h"
#include "sound/sound.h"

pacer_led_calls pacer_leds = {};

namespace {

constexpr int WARP_SKIPPED_FRAMES = 10;     // skipped frames before each drawn one in warp
constexpr int MAX_SKIPPED_FRAMES = 10;      // at most this many skipped in a row when late
constexpr int NORMAL_SPEED = 100;           // percent
constexpr int TIMER_UNPROGRAMMED = -1;

// Parameters of pacer_setup.
double refresh_rate = 50.124542124542124;
long cycles_per_second = 985248;
pacer_frame_hook frame_hook = nullptr;

// Timer state.
int programmed_speed = TIMER_UNPROGRAMMED;  // percent; 0 no timer
long programmed_period = 0;
std::atomic<int> tick_counter{0};
std::atomic<int> sound_delay{0};

// Skip state.
int skip_counter = 0;

// Measurement state.
int measure_counter = 0;
int measure_skipped = 0;
int hold = 1;
double last_time = 0.0;
uint32_t last_clock = 0;
double speed_percent = 0.0;
double frame_rate = 0.0;

uint64_t frames = 0;

// The timer speed the settings ask for.
int wanted_timer_speed() {
  if (pacer_warp_mode) return 0;
  if (pacer_speed > 0) return pacer_speed;
  // Speed 0 (and below: no limit either): automatic skipping still paces at
  // the real speed.
  return pacer_refresh_rate == 0 ? NORMAL_SPEED : 0;
}

// Reprograms the host timer when the wanted speed changed.
void program_timer(int speed) {
  if (speed == programmed_speed) return;
  programmed_speed = speed;
  const host_driver *host = host_current();
  if (!host) {
    programmed_speed = 0;  // nothing to pace with
    return;
  }
  if (speed == 0) {
    host->timer_remove();
    return;
  }
  programmed_period = pacer_timer_period(speed, refresh_rate);
  if (host->timer_install(pacer_timer_tick, programmed_period) < 0) {
    programmed_speed = 0;
    pacer_speed = 0;  // unlimited from now on; the setter is not called
  }
}

// Spins until the tick counter has passed the skip counter.
void wait_for_tick() {
  const host_driver *host = host_current();
  while (tick_counter.load(std::memory_order_acquire) <= skip_counter) host->wait();
}

bool on_time() {
  return programmed_speed > 0 && skip_counter >= tick_counter.load(std::memory_order_acquire);
}

// Whether the next frame is skipped.
int next_frame_skipped() {
  if (pacer_warp_mode) {
    int skip = 1;
    if (skip_counter >= WARP_SKIPPED_FRAMES) {
      skip_counter = 0;
      tick_counter.store(0, std::memory_order_release);
      skip = 0;
    } else {
      skip_counter++;
    }
    sound_end_frame(0);
    return skip;
  }
  int skip = 0;
  if (pacer_refresh_rate > 0) {
    if (on_time()) wait_for_tick();
    if (skip_counter < pacer_refresh_rate - 1) {
      skip_counter++;
      skip = 1;
    } else {
      tick_counter.store(0, std::memory_order_release);
      skip_counter = 0;
    }
  } else if (on_time()) {
    wait_for_tick();
    tick_counter.store(0, std::memory_order_release);
    skip_counter = 0;
  } else if (skip_counter >= MAX_SKIPPED_FRAMES) {
    tick_counter.store(0, std::memory_order_release);
    skip_counter = 0;
  } else {
    skip_counter++;
    skip = 1;
  }
  sound_delay.fetch_add(sound_end_frame(pacer_speed), std::memory_order_acq_rel);
  return skip;
}

// Every 2 * refresh_rate frames, the speed and frame rate since the
// measurement before. A host clock that did not advance gives no figures.
void measure() {
  if (2.0 * refresh_rate > measure_counter) {
    measure_counter++;
    return;
  }
  const host_driver *host = host_current();
  const double t = host ? host->time_of_day() : 0.0;
  const double elapsed = t - last_time;
  if (!hold && elapsed > 0.0) {
    frame_rate = (measure_counter + 1 - measure_skipped) / elapsed;
    const uint32_t cycles = maincpu_clock - last_clock;
    speed_percent = cycles / elapsed / static_cast<double>(cycles_per_second) * 100.0;
  }
  last_time = t;
  last_clock = maincpu_clock;
  hold = 0;
  measure_skipped = 0;
  measure_counter = 0;
}

// The platform's once-per-frame duties.
// The keyboard interrupt's queued commands (menu, monitor, reset, warp...).
void run_keyboard_commands() { keyboard_run_commands(); }
// The emulated keyboard buffer and the typed text it is fed from.
void pump_keyboard_buffer() {
  keyboard_typing_frame();
  keybuf_pump();
}
// The PC joysticks.
void poll_joysticks() { joy_poll(); }
// The warp LED from WarpMode, and the LEDs to the keyboard when changed.
void update_keyboard_leds() {
  if (pacer_leds.set_warp_led) pacer_leds.set_warp_led(pacer_warp_mode);
  if (pacer_leds.send_leds) pacer_leds.send_leds();
}

}  // namespace

void pacer_setup(double rate, long cycles, pacer_frame_hook hook) {
  static bool hooked = false;
  if (rate > 0) refresh_rate = rate;
  if (cycles > 0) cycles_per_second = cycles;
  frame_hook = hook;
  if (!hooked) {
    clock_guard_add_hook(&maincpu_clock_guard, pacer_clk_overflow, nullptr);
    hooked = true;
  }
  sound_hooks.pacer_hold_measurement = pacer_hold_measurement;
  sound_hooks.pacer_sound_changed = pacer_sound_changed;
  // A fresh start: the first frame programs the timer.
  programmed_speed = TIMER_UNPROGRAMMED;
  programmed_period = 0;
  tick_counter.store(0);
  sound_delay.store(0);
  skip_counter = 0;
  measure_counter = measure_skipped = 0;
  hold = 1;
}

int pacer_end_frame(int skipped) {
  if (frame_hook) frame_hook();
  frames++;
  program_timer(wanted_timer_speed());
  if (skipped) measure_skipped++;
  if (sound_delay.load(std::memory_order_acquire) > 0) {
    sound_delay.fetch_sub(1, std::memory_order_acq_rel);
    tick_counter.fetch_add(1, std::memory_order_acq_rel);
  }
  const int skip = next_frame_skipped();
  if (const host_driver *host = host_current()) host->end_frame(frames);
  // What the frame's host work started (a save, say) is finished by now.
  dos_exit_if_signalled();
  measure();
  run_keyboard_commands();
  pump_keyboard_buffer();
  poll_joysticks();
  update_keyboard_leds();
  return skip;
}

void pacer_hold_measurement() { hold = 1; }

double pacer_speed_percent() { return hold ? -1.0 : speed_percent; }

double pacer_frame_rate() { return hold ? -1.0 : frame_rate; }

void pacer_clk_overflow(uint32_t amount, void *) { last_clock -= amount; }

void pacer_timer_tick() {
  int delay = sound_delay.load(std::memory_order_acquire);
  while (delay < 0) {
    if (sound_delay.compare_exchange_weak(delay, delay + 1, std::memory_order_acq_rel)) return;
  }
  tick_counter.fetch_add(1, std::memory_order_acq_rel);
}

void pacer_sound_changed() {}

long pacer_timer_period(int speed, double rate) {
  const double period = std::trunc(PACER_PIT_HZ / (speed / 100.0 * rate) + 0.5);
  // A huge speed would round to no period at all, a negative one below it.
  if (!(period >= 1.0)) return 1;
  if (period > static_cast<double>(LONG_MAX)) return LONG_MAX;
  return static_cast<long>(period);
}

uint64_t pacer_frame_count() { return frames; }

pacer_state_view pacer_state() {
  return {.programmed_speed = programmed_speed,
          .period = programmed_period,
          .ticks = tick_counter.load(),
          .sound_delay = sound_delay.load(),
          .skip_counter = skip_counter,
          .measure_counter = measure_counter,
          .hold = hold};
}

void pacer_set_sound_delay(int delay) { sound_delay.store(delay, std::memory_order_release); }
