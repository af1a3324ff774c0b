// Host drivers: what the emulation needs of the machine it runs on, as a
// record of operations. "headless" has no window and no sound and runs on
// virtual time; "allegro" shows the emulation window and runs in real time.
//
// host.cpp:          host_drivers, host_select, host_start, host_machine_ready, host_current,
//                    host_use
// host_headless.cpp: host_headless_driver, host_headless_seconds
// host_allegro.cpp:  host_allegro_driver
#pragma once
#include <cstdint>

#include "core/log.h"

struct host_driver {
  const char *name;
  // Brings the host up (display, sound, input); 0, or -1 after logging why.
  int (*start)();
  // After every frame, once the pacer has waited: the host's per-frame work
  // (the script, the window's close button). frame counts from 1.
  void (*end_frame)(uint64_t frame);
  // Non-zero when the host can play sound.
  int (*has_sound)();
  // The frame timer: calls tick every period / PACER_PIT_HZ seconds from now
  // on, on a thread of the host's (again: a new period); 0 or -1.
  int (*timer_install)(void (*tick)(), long period);
  void (*timer_remove)();
  // The time of day in seconds, to the microsecond.
  double (*time_of_day)();
  // One pass of the pacer's wait for the next tick.
  void (*wait)();
  // The machine is set up, so the text screen has its font from the
  // character ROM: a host with a window shows the user's errors there from
  // now on in the box given (log_set_error_box). nullptr: the host shows no
  // error box.
  void (*machine_ready)(log_error_box_fn error_box);
};

// Every driver of this build, ended by nullptr.
extern const host_driver *const host_drivers[];
extern const host_driver host_headless_driver;
extern const host_driver host_allegro_driver;

// Chooses the driver: TREL_HOST names it; without it, "headless" when DISPLAY
// is unset and "allegro" otherwise. nullptr, said to the user, for an unknown name.
const host_driver *host_select();
// Selects and starts the driver; 0, or -1 (said to the user).
int host_start();
// Tells the running driver that the machine is set up (its machine_ready),
// with the user interface's error box.
void host_machine_ready(log_error_box_fn error_box);
// The running driver, or nullptr before host_start.
const host_driver *host_current();
// Makes driver the running one without starting it (tests); nullptr for none.
void host_use(const host_driver *driver);

// The virtual clock of the headless driver: one timer period per wait.
double host_headless_seconds();
