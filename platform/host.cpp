// Choosing and starting the host driver.
#include "platform/host.h"

#include <cstdlib>
#include <cstring>

#include "core/log.h"

// Looks a driver up by name in a table ended by nullptr, starts it, and keeps it in `current` only
// when its start succeeded; until then host_current gives what was there before, normally nullptr.
const host_driver *const host_drivers[] = {
    &host_headless_driver,
    &host_allegro_driver,
    nullptr,
};

namespace {

const host_driver *current = nullptr;

const host_driver *driver_named(const char *name) {
  for (const host_driver *const *d = host_drivers; *d; d++)
    if (std::strcmp((*d)->name, name) == 0) return *d;
  return nullptr;
}

}  // namespace

const host_driver *host_select() {
  const char *wanted = std::getenv("TREL_HOST");
  // An empty variable counts as unset, here and for DISPLAY: TREL_HOST="" with DISPLAY=":0" picks
  // allegro.
  if (!wanted || !*wanted) {
    const char *display = std::getenv("DISPLAY");
    wanted = (display && *display) ? "allegro" : "headless";
  }
  const host_driver *driver = driver_named(wanted);
  if (driver) return driver;
  log_user_error(LOG_MAIN, "Unknown host driver `%s' (TREL_HOST).", wanted);
  return nullptr;
}

int host_start() {
  const host_driver *driver = host_select();
  if (!driver) return -1;
  if (driver->start() < 0) return -1;
  current = driver;
  return 0;
}

void host_machine_ready(log_error_box_fn error_box) {
  // The headless driver has a null machine_ready, so the hook is tested as well as the driver.
  if (current && current->machine_ready) current->machine_ready(error_box);
}

const host_driver *host_current() { return current; }

void host_use(const host_driver *driver) { current = driver; }
