// The frame pacer: the end of every emulated frame, the host timer that
// paces it, frame skipping, warp, and the measured speed and frame rate.
//
// pacer.cpp:          pacer_setup, pacer_end_frame, pacer_hold_measurement,
//                     pacer_speed_percent, pacer_frame_rate, pacer_clk_overflow,
//                     pacer_timer_tick, pacer_sound_changed, pacer_timer_period,
//                     pacer_frame_count, pacer_state, pacer_set_sound_delay
// pacer_settings.cpp: pacer_speed, pacer_refresh_rate, pacer_warp_mode,
//                     pacer_register_settings, pacer_register_options
#pragma once
#include <cstdint>

typedef void (*pacer_frame_hook)();

// The host timer's clock: one tick of the PC's interval timer.
constexpr double PACER_PIT_HZ = 1193181.0;

// Installs the pacer for that frame rate and clock; the hook (may be nullptr)
// is called once per emulated frame. Registers pacer_clk_overflow with the
// main CPU's clock guard and sets the hold flag.
void pacer_setup(double refresh_rate, long cycles_per_second, pacer_frame_hook hook);
// The user interface's LEDs, which the frame end updates; the user interface
// fills the record at set-up (an empty entry is skipped).
struct pacer_led_calls {
  void (*set_warp_led)(int on);
  void (*send_leds)();
};
extern pacer_led_calls pacer_leds;
// Called after each frame's output (skipped: non-zero when it was not drawn):
// runs the per-frame hook, programs the host timer, waits for real time,
// decides the next frame's skip, measures, and does the per-frame duties.
// Returns 1 when the next frame is to be skipped, else 0.
int pacer_end_frame(int skipped);
// Real time stopped counting for the emulation (menu, monitor, reset, a
// sound pause): the next measurement only sets a new starting point.
void pacer_hold_measurement();
// The last measured speed in percent and frames per second; -1 while held.
double pacer_speed_percent();
double pacer_frame_rate();
// The main clock was rebased by amount.
void pacer_clk_overflow(uint32_t amount, void *data);
// The host timer's callback (another thread): swallows a tick while the
// sound delay is negative, else advances the tick counter.
void pacer_timer_tick();
// Sound output was switched on; changes nothing.
void pacer_sound_changed();
// The host timer's period in PIT ticks per frame at speed percent of the
// refresh rate, at least 1.
long pacer_timer_period(int speed, double refresh_rate);
// Frames ended so far.
uint64_t pacer_frame_count();

// The pacer's inner state, for tests and the status display.
struct pacer_state_view {
  int programmed_speed;  // -1 nothing programmed yet, 0 no timer
  long period;           // of the timer programmed last
  int ticks;             // tick counter
  int sound_delay;       // > 0 ticks to add, < 0 ticks to swallow
  int skip_counter;      // frames since the last drawn frame
  int measure_counter;   // frames since the last measurement
  int hold;              // hold flag
};
pacer_state_view pacer_state();
void pacer_set_sound_delay(int delay);

// Settings.
extern int pacer_speed;         // Speed: percent of the real machine, 0 no limit
extern int pacer_refresh_rate;  // RefreshRate: draw one frame of every N, 0 automatic
extern int pacer_warp_mode;     // WarpMode
int pacer_register_settings();
int pacer_register_options();
