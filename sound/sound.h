// The sound core: turns the SID's register traffic into signed 16-bit mono
// samples in step with the emulated clock and hands them to one output device.
//
// sound_core.cpp:     sound_core, sound_setup, sound_add_sink, sound_start_device, sound_stop_device,
//                     sound_stop, sound_catch_up, sound_sid_read, sound_sid_store,
//                     sound_pending_samples, sound_resync_clock, sound_clk_overflow_callback
// sound_frame.cpp:    sound_end_frame, sound_pause, sound_unpause, sound_warp_notify
// sound_settings.cpp: sound_register_resources, sound_register_options and the setters
// sound_hooks.cpp:    sound_hooks, sound_card, sound_now_seconds
#pragma once
#include <cstdint>

#include "core/clkguard.h"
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

// The host's sound card as the "sb" device drives it; the host layer fills
// it at start-up. Without it the device finds no card.
struct sound_card_calls {
  int (*detect)(int *sixteen_bit);  // non-zero when a card answers (*sixteen_bit set)
  // Clamps the rate and raises the DMA size (bytes per half), both written
  // back, and starts playback with refill called for each half: non-zero on success.
  int (*open)(int *rate, int *dma_size, void (*refill)(uint8_t *half_buffer));
  void (*close)();
  int (*set_volume)(int volume);  // 0-255
};
extern sound_card_calls sound_card;
long sound_now_seconds();

// The sound core's one instance: its settings and its working state.
struct sound_core_state {
  // Settings (written only by their setters, and sample_rate by the open).
  int enabled = 0;              // Sound
  int sample_rate = 22050;      // SoundSampleRate
  char *device_name = nullptr;  // SoundDeviceName
  char *device_arg = nullptr;   // SoundDeviceArg
  int buffer_size_ms = 100;     // SoundBufferSize
  int suspend_time = 0;         // SoundSuspendTime
  int speed_adjustment = 0;     // SoundSpeedAdjustment
  int oversample = 0;           // SoundOversample

  // The machine's wiring (sound_setup): the CPU clock the samples follow and
  // its read-modify-write state.
  uint32_t *cpu_clk = nullptr;
  const uint32_t *rmw_flag = nullptr;

  // The devices and the clock rates of the machine.
  const sound_sink *sink_list[SOUND_SINK_SLOTS] = {};
  uint32_t cycles_per_second = 0;
  uint32_t cycles_per_frame = 0;
  double frames_per_second = 0.0;
  warning_set *warnings = nullptr;
  const sound_sink *current_sink = nullptr;
  warning_set *sink_warnings = nullptr;
  void *synth_state = nullptr;
  // Rendered samples not yet written to the device.
  int16_t sample_buffer[SOUND_BUFFER_SAMPLES] = {};
  int buffered = 0;
  double clock = 0.0;
  uint32_t dump_clock = 0;
  double base_cycles_per_sample = 0.0;
  double speed_factor = 0.0;
  double cycles_per_sample = 0.0;
  int fragment_size = 0;
  int fragment_count = 0;
  int buffer_total = 0;
  int status_reports_free = 0;
  int previous_queued = 0;
  int previous_ramp = 0;
  int device_paused = 0;
  int16_t last_sample = 0;
  int oversample_shift = 0;
  int oversample_factor = 1;
  long suspended_since = 0;
  long last_underrun_second = 0;
  int warp_active = 0;
  long exact_second = 0;
  int exact_min_free = 0;
};
extern sound_core_state sound_core;

// What the sound core needs of the machine.
struct sound_wiring {
  uint32_t *clk;              // the CPU clock
  const uint32_t *rmw_flag;   // 1 during the store of a read-modify-write instruction
  clock_guard *guard;         // the CPU clock's guard
  uint32_t cycles_per_second;
  uint32_t cycles_per_frame;
};
// Once, from the machine's set-up: the wiring and clock rates, the warning set
// "SOUND", the SID engine set-up, the clock-guard hook and the six devices.
void sound_setup(const sound_wiring &wiring);
int sound_register_resources();
int sound_register_options();
// Stores the device in the first empty slot; 0, or -1 when the list is full.
int sound_add_sink(const sound_sink *sink);

// Renders samples up to the CPU clock, opening the device first when none is
// open. 0 while sound runs; non-zero when off, suspended or just failed.
int sound_catch_up();
// Register access from the SID unit: -1 when sound does not run, else the byte.
int sound_sid_read(int reg);
void sound_sid_store(int reg, int value);
// Samples (with fraction) between the sample clock and the CPU clock.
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
