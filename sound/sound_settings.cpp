// The sound settings and options. Every setter stores its value and closes the
// device and the engine; the next catch-up reopens them with the new values.
#include "core/cmdline.h"
#include "core/resources.h"
#include "core/util.h"
#include "sound/sound.h"


namespace {

// The pacer hook is optional and runs only for a nonzero value, after enabled is stored, so it
// already sees the new setting. It also runs when sound was on before.
int set_sound(int value) {
  sound_core.enabled = value;
  if (value && sound_hooks.pacer_sound_changed) sound_hooks.pacer_sound_changed();
  sound_stop();
  return 0;
}

int set_sample_rate(int value) {
  sound_core.sample_rate = value;
  sound_stop();
  return 0;
}

int set_device_name(const char *value) {
  str_assign(&sound_core.device_name, value);
  sound_stop();
  return 0;
}

int set_device_arg(const char *value) {
  str_assign(&sound_core.device_arg, value);
  sound_stop();
  return 0;
}

int set_buffer_size(int value) {
  sound_core.buffer_size_ms = value;
  sound_stop();
  return 0;
}

// A negative time is stored as 0 and still reported as success.
int set_suspend_time(int value) {
  sound_core.suspend_time = value < 0 ? 0 : value;
  sound_stop();
  return 0;
}

int set_speed_adjustment(int value) {
  sound_core.speed_adjustment = value;
  sound_stop();
  return 0;
}

// The cast turns negative values into large unsigned ones, so one comparison catches both ends: -1
// becomes 3 just as 4 does. The call still returns 0, so a bad factor is corrected, not refused.
int set_oversample(int value) {
  if (static_cast<unsigned>(value) > 3u) {
    log_warn(LOG_MAIN, "Invalid oversampling factor %d.  Forcing 3.", value);
    value = 3;
  }
  sound_core.oversample = value;
  sound_stop();
  return 0;
}

// Each row ties a setting's name and default to the sound_core field that its setter writes; the
// two must name the same field, or the stored and the reported value would differ. RESOURCE_END
// must stay last.
const resource_row sound_resources[] = {
    resource_int("Sound", 0, &sound_core.enabled, set_sound),
    resource_int("SoundSampleRate", 22050, &sound_core.sample_rate, set_sample_rate),
    resource_string("SoundDeviceName", nullptr, &sound_core.device_name, set_device_name),
    resource_string("SoundDeviceArg", nullptr, &sound_core.device_arg, set_device_arg),
    resource_int("SoundBufferSize", 100, &sound_core.buffer_size_ms, set_buffer_size),
    resource_int("SoundSuspendTime", 0, &sound_core.suspend_time, set_suspend_time),
    resource_int("SoundSpeedAdjustment", 0, &sound_core.speed_adjustment, set_speed_adjustment),
    resource_int("SoundOversample", 0, &sound_core.oversample, set_oversample),
    RESOURCE_END,
};

// These rows reach the settings by name, so a name changed in sound_resources must be changed here
// too. SoundSuspendTime and SoundOversample have no option in this table.
const option_row sound_options[] = {
    option_set_value("-sound", "Sound", 1, "Enable sound playback"),
    option_set_value("+sound", "Sound", 0, "Disable sound playback"),
    option_set_arg("-soundrate", "SoundSampleRate", "<value>", "Set sound sample rate to <value> Hz"),
    option_set_arg("-soundbufsize", "SoundBufferSize", "<value>", "Set sound buffer size to <value> msec"),
    option_set_arg("-sounddev", "SoundDeviceName", "<name>", "Specify sound driver"),
    option_set_arg("-soundarg", "SoundDeviceArg", "<args>", "Specify initialization parameters for sound driver"),
    option_set_arg("-soundsync", "SoundSpeedAdjustment", "<sync>",
                   "Set sound speed adjustment (0: flexible, 1: adjusting, 2: exact)"),
    OPTION_END,
};

}  // namespace

int sound_register_resources() { return resource_table_register(sound_resources); }

int sound_register_options() { return cmdline_table_register(sound_options); }
