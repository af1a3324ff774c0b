// The frame pacer's settings Speed, RefreshRate and WarpMode and their options.
#include "core/cmdline.h"
#include "core/resources.h"
#include "platform/pacer.h"
#include "sound/sound.h"

// These initial values match the defaults in the resource table below, and the two should be
// changed together.
int pacer_speed = 100;
int pacer_refresh_rate = 0;
int pacer_warp_mode = 0;

namespace {

// Takes any number: the pacer treats zero and negative speeds alike, as no limit.
int set_speed(int value) {
  pacer_speed = value;
  return 0;
}

// A negative value is refused and the old one kept. With 3, two frames are skipped for each one
// drawn; 1 draws them all.
int set_refresh_rate(int value) {
  if (value < 0) return -1;
  pacer_refresh_rate = value;
  return 0;
}

// The new mode is stored before the sound code is notified, so pacer_warp_mode is already current
// during that call.
int set_warp_mode(int value) {
  pacer_warp_mode = value;
  sound_warp_notify(value);
  return 0;
}

const resource_row pacer_resources[] = {
    resource_int("Speed", 100, &pacer_speed, set_speed),
    resource_int("RefreshRate", 0, &pacer_refresh_rate, set_refresh_rate),
    resource_int("WarpMode", 0, &pacer_warp_mode, set_warp_mode),
    RESOURCE_END,
};

const option_row pacer_options[] = {
    option_set_arg("-speed", "Speed", "<percent>", "Limit emulation speed to specified value"),
    option_set_arg("-refresh", "RefreshRate", "<value>", "Update every <value> frames (`0' for automatic)"),
    option_set_value("-warp", "WarpMode", 1, "Enable warp mode"),
    option_set_value("+warp", "WarpMode", 0, "Disable warp mode"),
    OPTION_END,
};

}  // namespace

int pacer_register_settings() { return resource_table_register(pacer_resources); }

int pacer_register_options() { return cmdline_table_register(pacer_options); }
