// The sound core: turns the SID's register traffic into signed 16-bit mono
// samples in step with the emulated clock and hands them to one output device.
//
// sound_core.cpp:     sound_setup, sound_add_sink, sound_start_device, sound_stop_device,
//                     sound_stop, sound_catch_up, sound_sid_read, sound_sid_store,
//                     sound_pending_samples, sound_resync_clock, sound_clk_overflow_callback
// sound_frame.cpp:    sound_end_frame, sound_pause, sound_unpause, sound_warp_notify
// sound_settings.cpp: sound_register_resources, sound_register_options and the setters
// sound_hooks.cpp:    sound_hooks, sound_now_seconds
#pragma once
#include <cstdint>

#include "core/log.h"

// An output device. Static data of each device; a missing operation is nullptr.
struct sound_sink {
  const char *name;
  // Opens the device; may change the rate, the fragment size (samples) and the
  // fragment count. 0 on success.
  int (*init)(warning_set *w, const char *arg, int *rate, int *fragment_size, int *fragment_count,
              double seconds);
  int (*write)(warning_set *w, const int16_t *samples, int count);
  // Every register store that reaches the engine, with the cycles since the previous one.
  int (*dump)(warning_set *w, int reg, int value, uint32_t cycles);
  // Once per frame with the engine's state text.
  int (*flush)(warning_set *w, const char *state);
  // first = 1: non-zero when later answers count free space, 0 when they count
  // queued samples. first = 0: that count.
  int (*buffer_status)(warning_set *w, int first);
  void (*close)(warning_set *w);
  int (*suspend)(warning_set *w);
  // Non-zero means still paused.
  int (*resume)(warning_set *w);
};

constexpr int SOUND_SINK_SLOTS = 32;
constexpr int SOUND_BUFFER_SAMPLES = 32768;

// Services of the user interface and the frame pacer that the core calls when
// sound fails or is switched on. Unset entries are skipped; without an error
// box the message goes to the log.
struct sound_host_hooks {
  void (*error_box)(const char *message);
  void (*refresh_menus)();
  void (*pacer_sound_changed)();
  void (*pacer_hold_measurement)();
  // Wall-clock seconds; nullptr means the C library's time of day.
  long (*now_seconds)();
};
extern sound_host_hooks sound_hooks;
long sound_now_seconds();

// Settings (written only by their setters, and SoundSampleRate by the open).
extern int sound_enabled;           // Sound
extern int sound_sample_rate;       // SoundSampleRate
extern char *sound_device_name;     // SoundDeviceName
extern char *sound_device_arg;      // SoundDeviceArg
extern int sound_buffer_size_ms;    // SoundBufferSize
extern int sound_suspend_time;      // SoundSuspendTime
extern int sound_speed_adjustment;  // SoundSpeedAdjustment
extern int sound_oversample;        // SoundOversample

// Core state, one instance.
extern const sound_sink *sound_sink_list[SOUND_SINK_SLOTS];
extern uint32_t sound_cycles_per_second;
extern uint32_t sound_cycles_per_frame;
extern double sound_frames_per_second;
extern warning_set *sound_warnings;
extern const sound_sink *sound_current_sink;
extern warning_set *sound_sink_warnings;
extern void *sidsynth_state;
extern int16_t sound_sample_buffer[SOUND_BUFFER_SAMPLES];
extern int sound_buffered;
extern double sound_clock;
extern uint32_t sound_dump_clock;
extern double sound_base_cycles_per_sample;
extern double sound_speed_factor;
extern double sound_cycles_per_sample;
extern int sound_fragment_size;
extern int sound_fragment_count;
extern int sound_buffer_total;
extern int sound_status_reports_free;
extern int sound_previous_queued;
extern int sound_previous_ramp;
extern int sound_device_paused;
extern int16_t sound_last_sample;
extern int sound_oversample_shift;
extern int sound_oversample_factor;
extern long sound_suspended_since;
extern long sound_last_underrun_second;
extern int sound_warp_active;
extern long sound_exact_second;
extern int sound_exact_min_free;

// Once, from the machine's set-up: the clock rates, the warning set "SOUND",
// the SID engine set-up, the clock-guard hook and the six devices.
void sound_setup(uint32_t cycles_per_second, uint32_t cycles_per_frame);
int sound_register_resources();
int sound_register_options();
// Stores the device in the first empty slot; 0, or -1 when the list is full.
int sound_add_sink(const sound_sink *sink);

// Renders samples up to maincpu_clock, opening the device first when none is
// open. 0 while sound runs; non-zero when off, suspended or just failed.
int sound_catch_up();
// Register access from the SID unit: -1 when sound does not run, else the byte.
int sound_sid_read(int reg);
void sound_sid_store(int reg, int value);
// Samples (with fraction) between the sample clock and maincpu_clock.
double sound_pending_samples();

// Once per emulated frame with the Speed setting (0 in warp or unlimited);
// -1, 0 or +1 for the pacer's sound-delay count.
int sound_end_frame(int speed);
void sound_pause();
void sound_unpause();
void sound_warp_notify(int on);

void sound_resync_clock();
void sound_clk_overflow_callback(uint32_t amount, void *data);

// Opens device and engine: 0, or 1 when nothing runs.
int sound_start_device();
// Closes device and engine. A message (even empty) holds the pacer's
// measurement; a non-empty one is shown and switches Sound off. Returns 1.
int sound_stop_device(const char *message);
void sound_stop();
