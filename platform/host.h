// Host drivers: what the emulation needs of the machine it runs on, as a
// record of operations. "headless" has no window and no sound and runs on
// virtual time; "allegro" shows the emulation window and runs in real time.
//
// host.cpp:          host_drivers, host_select, host_start, host_current
// host_headless.cpp: host_headless_driver, host_headless_time_us
// host_allegro.cpp:  host_allegro_driver
#pragma once
#include <cstdint>

struct host_driver {
  const char *name;
  // Brings the host up (display, sound, input); 0, or -1 after logging why.
  int (*start)();
  // After every frame: waits until the frame's time has come (advancing the
  // clock), then does the host's per-frame work. frame counts from 1.
  void (*end_frame)(uint64_t frame, double frame_seconds);
  // Non-zero when the host can play sound.
  int (*has_sound)();
  // The host's clock as the emulation sees it, in microseconds.
  uint64_t (*time_us)();
};

// Every driver of this build, ended by nullptr.
extern const host_driver *const host_drivers[];
extern const host_driver host_headless_driver;
extern const host_driver host_allegro_driver;

// Chooses the driver: TREL_HOST names it; without it, "headless" when DISPLAY
// is unset and "allegro" otherwise. nullptr, logged, for an unknown name.
const host_driver *host_select();
// Selects and starts the driver; 0, or -1.
int host_start();
// The running driver, or nullptr before host_start.
const host_driver *host_current();

// The virtual clock of the headless driver in microseconds.
uint64_t host_headless_time_us();
