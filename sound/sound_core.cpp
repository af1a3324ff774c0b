// The sound core's device and engine lifecycle and its catch-up to the
// emulated clock: samples are rendered lazily, at SID accesses and frame ends.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "c64/maincpu.h"
#include "core/clkguard.h"
#include "sound/sid/sid.h"
#include "sound/sound.h"
#include "sound/sound_sinks.h"

const sound_sink *sound_sink_list[SOUND_SINK_SLOTS];
uint32_t sound_cycles_per_second;
uint32_t sound_cycles_per_frame;
double sound_frames_per_second;
warning_set *sound_warnings = nullptr;
const sound_sink *sound_current_sink = nullptr;
warning_set *sound_sink_warnings = nullptr;
void *sidsynth_state = nullptr;
int16_t sound_sample_buffer[SOUND_BUFFER_SAMPLES];
int sound_buffered;
double sound_clock;
uint32_t sound_dump_clock;
double sound_base_cycles_per_sample;
double sound_speed_factor;
double sound_cycles_per_sample;
int sound_fragment_size;
int sound_fragment_count;
int sound_buffer_total;
int sound_status_reports_free;
int sound_previous_queued;
int sound_previous_ramp;
int sound_device_paused;
int16_t sound_last_sample;
int sound_oversample_shift;
int sound_oversample_factor = 1;
long sound_suspended_since;
long sound_last_underrun_second;
int sound_warp_active;
long sound_exact_second;
int sound_exact_min_free;

void sound_setup(uint32_t cycles_per_second, uint32_t cycles_per_frame) {
  sound_cycles_per_second = cycles_per_second;
  sound_cycles_per_frame = cycles_per_frame;
  sound_frames_per_second = cycles_per_frame ? static_cast<double>(cycles_per_second) / cycles_per_frame : 0.0;
  sound_warnings = warning_set_create("SOUND", 128);
  sidsynth_setup();
  clock_guard_add_hook(&maincpu_clock_guard, sound_clk_overflow_callback, nullptr);
  sb_sink_register();
  dummy_sink_register();
  fs_sink_register();
  speed_sink_register();
  dump_sink_register();
  wav_sink_register();
}

int sound_add_sink(const sound_sink *sink) {
  for (int i = 0; i < SOUND_SINK_SLOTS - 1; i++) {
    if (!sound_sink_list[i]) {
      sound_sink_list[i] = sink;
      return 0;
    }
  }
  return -1;
}

int sound_stop_device(const char *message) {
  if (sound_current_sink) {
    warning_set_emit(sound_warnings, -1, "closing device `%s'", sound_current_sink->name);
    if (sound_current_sink->close) sound_current_sink->close(sound_sink_warnings);
    sound_current_sink = nullptr;
  }
  warning_set_free(sound_sink_warnings);
  sound_sink_warnings = nullptr;
  if (sidsynth_state) {
    sidsynth_close(sidsynth_state);
    sidsynth_state = nullptr;
  }
  if (message) {
    if (sound_hooks.pacer_hold_measurement) sound_hooks.pacer_hold_measurement();
    if (message[0]) {
      if (sound_hooks.error_box)
        sound_hooks.error_box(message);
      else
        log_err(LOG_MAIN, "%s", message);
      sound_enabled = 0;
      if (sound_hooks.refresh_menus) sound_hooks.refresh_menus();
    }
  }
  sound_previous_ramp = 0;
  sound_previous_queued = 0;
  return 1;
}

void sound_stop() { sound_stop_device(nullptr); }

namespace {

int fragment_size_for(int rate) {
  int f = static_cast<int>(sound_frames_per_second);
  if (f < 1) f = 1;  // no frame rate set up yet
  const int q = rate / f;
  if (q <= 2) return 2;
  int size = 4;
  while (size < q) size <<= 1;
  return size;
}

}  // namespace

int sound_start_device() {
  if (sound_suspend_time > 0 && sound_suspended_since != 0) return 1;
  const char *name = sound_device_name && sound_device_name[0] ? sound_device_name : nullptr;
  const char *arg = sound_device_arg && sound_device_arg[0] ? sound_device_arg : nullptr;
  const int length = sound_buffer_size_ms >= 100 && sound_buffer_size_ms <= 1000 ? sound_buffer_size_ms : 100;
  const double seconds = length / 1000.0;
  int rate = sound_sample_rate >= 8000 && sound_sample_rate <= 50000 ? sound_sample_rate : 22050;
  int fragment = fragment_size_for(rate);
  int count = static_cast<int>((seconds * rate + fragment - 1) / fragment);
  if (count < 3) count = 3;

  const sound_sink *sink = nullptr;
  for (int i = 0; i < SOUND_SINK_SLOTS && sound_sink_list[i]; i++) {
    if (!name || std::strcmp(sound_sink_list[i]->name, name) == 0) {
      sink = sound_sink_list[i];
      break;
    }
  }
  char message[512];
  if (!sink) {
    std::snprintf(message, sizeof message, "Audio: device `%s' not found or not supported.",
                  name ? name : "(none)");
    return sound_stop_device(message);
  }
  if (sink->init) {
    char set_name[64];
    std::snprintf(set_name, sizeof set_name, "SOUND(%s)", sink->name);
    sound_sink_warnings = warning_set_create(set_name, 128);
    if (sink->init(sound_sink_warnings, arg, &rate, &fragment, &count, seconds) != 0) {
      std::snprintf(message, sizeof message, "Audio: initialization failed for device `%s'.", sink->name);
      return sound_stop_device(message);
    }
  }
  sound_current_sink = sink;
  sound_device_paused = 0;
  sound_last_sample = 0;
  sound_fragment_size = fragment;
  sound_fragment_count = count;
  sound_buffer_total = fragment * count;
  sound_buffered = 0;
  warning_set_emit(sound_warnings, -1, "opened device `%s' speed %dHz fragsize %.3fs bufsize %.3fs",
                   sink->name, rate, static_cast<double>(fragment) / rate,
                   static_cast<double>(sound_buffer_total) / rate);
  sound_sample_rate = rate;

  sound_oversample_shift = sound_oversample;
  sound_oversample_factor = 1 << sound_oversample_shift;
  sidsynth_state = sidsynth_open(rate * sound_oversample_factor, static_cast<int>(sound_cycles_per_second));
  if (!sidsynth_state) return sound_stop_device("Audio: Cannot initialize sound module");
  if (sink->buffer_status) sound_status_reports_free = sink->buffer_status(sound_sink_warnings, 1);

  sound_cycles_per_sample = static_cast<double>(sound_cycles_per_second) / rate;
  if (sound_oversample_factor > 1) {
    sound_cycles_per_sample /= sound_oversample_factor;
    warning_set_emit(sound_warnings, -1, "using %dx oversampling", sound_oversample_factor);
  }
  sound_base_cycles_per_sample = sound_cycles_per_sample;
  sound_speed_factor = 1.0;
  sound_dump_clock = maincpu_clock;
  sound_clock = maincpu_clock;
  return 0;
}

int sound_catch_up() {
  if (!sound_enabled) return 1;
  if (sound_suspend_time > 0 && sound_suspended_since != 0) return 1;
  if (!sound_current_sink) {
    const int r = sound_start_device();
    if (r) return r;
  }
  const double behind = (static_cast<double>(maincpu_clock) - sound_clock) / sound_cycles_per_sample;
  if (!(behind >= 1.0)) return 0;
  if (std::floor(behind) > static_cast<double>(SOUND_BUFFER_SAMPLES - sound_buffered)) {
    sound_stop_device("Audio: sound buffer overflow.");
    return 1;
  }
  const int n = static_cast<int>(behind);
  sidsynth_render(sidsynth_state, sound_sample_buffer + sound_buffered, n);
  sound_buffered += n;
  sound_clock += sound_cycles_per_sample * n;
  return 0;
}

int sound_sid_read(int reg) {
  if (sound_catch_up()) return -1;
  return sidsynth_read(sidsynth_state, reg) & 0xFF;
}

void sound_sid_store(int reg, int value) {
  if (sound_catch_up()) return;
  sidsynth_store(sidsynth_state, reg, static_cast<uint8_t>(value));
  if (sound_current_sink->dump) {
    const int r = sound_current_sink->dump(sound_sink_warnings, reg, value, maincpu_clock - sound_dump_clock);
    sound_dump_clock = maincpu_clock;
    if (r) sound_stop_device("Audio: store to sounddevice failed.");
  }
}

double sound_pending_samples() {
  if (sound_cycles_per_sample == 0.0) return 0.0;
  return (static_cast<double>(maincpu_clock) - sound_clock) / sound_cycles_per_sample;
}

void sound_resync_clock() {
  sound_dump_clock = maincpu_clock;
  sound_clock = maincpu_clock;
  sound_buffered = 0;
  if (sidsynth_state) sidsynth_resync(sidsynth_state, maincpu_clock);
}

void sound_clk_overflow_callback(uint32_t amount, void *data) {
  (void)data;
  sound_clock -= amount;
  sound_dump_clock -= amount;
  if (sidsynth_state) sidsynth_clk_overflow(sidsynth_state, amount);
}
