// The sound core's device and engine lifecycle and its catch-up to the
// emulated clock: samples are rendered lazily, at SID accesses and frame ends.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/clkguard.h"
#include "sound/sid/sid.h"
#include "sound/sound.h"
#include "sound/sound_sinks.h"

// Runs the SID engine and one output device from the emulated CPU clock. sound_setup comes first;
// sound_start_device then opens a device and the engine, and sound_stop_device closes both.
// Register reads and stores go through sound_catch_up, which opens the device on demand and
// renders up to the present cycle, so a store affects only the samples after it. The shared sample
// clock is a double counted in cycles, because a sample rarely spans a whole number of them.
sound_core_state sound_core;

void sound_setup(const sound_wiring &wiring) {
  const uint32_t cycles_per_second = wiring.cycles_per_second;
  const uint32_t cycles_per_frame = wiring.cycles_per_frame;
  sound_core.cpu_clk = wiring.clk;
  sound_core.rmw_flag = wiring.rmw_flag;
  sound_core.cycles_per_second = cycles_per_second;
  sound_core.cycles_per_frame = cycles_per_frame;
  // For example, 985248 cycles per second and 19656 per frame give about 50.12 frames.
  sound_core.frames_per_second = cycles_per_frame ? static_cast<double>(cycles_per_second) / cycles_per_frame : 0.0;
  sound_core.warnings = warning_set_create("SOUND", 128);
  sidsynth_setup();
  clock_guard_add_hook(wiring.guard, sound_clk_overflow_callback, nullptr);
  // The order counts: without a device name, sound_start_device takes the first entry, here "sb".
  sb_sink_register();
  dummy_sink_register();
  fs_sink_register();
  speed_sink_register();
  dump_sink_register();
  wav_sink_register();
}

int sound_add_sink(const sound_sink *sink) {
  // The last slot stays empty, so the list is always ended by a nullptr.
  for (int i = 0; i < SOUND_SINK_SLOTS - 1; i++) {
    if (!sound_core.sink_list[i]) {
      sound_core.sink_list[i] = sink;
      return 0;
    }
  }
  return -1;
}

int sound_stop_device(const char *message) {
  if (sound_core.current_sink) {
    warning_set_emit(sound_core.warnings, -1, "closing device `%s'", sound_core.current_sink->name);
    if (sound_core.current_sink->close) sound_core.current_sink->close(sound_core.sink_warnings);
    sound_core.current_sink = nullptr;
  }
  warning_set_free(sound_core.sink_warnings);
  sound_core.sink_warnings = nullptr;
  if (sound_core.synth_state) {
    sidsynth_close(sound_core.synth_state);
    sound_core.synth_state = nullptr;
  }
  if (message) {
    if (sound_hooks.pacer_hold_measurement) sound_hooks.pacer_hold_measurement();
    if (message[0]) {
      if (sound_hooks.error_box)
        sound_hooks.error_box(message);
      else
        log_err(LOG_MAIN, "%s", message);
      // Without this the next sound_catch_up would try the failed device again and repeat the
      // message.
      sound_core.enabled = 0;
      if (sound_hooks.refresh_menus) sound_hooks.refresh_menus();
    }
  }
  sound_core.previous_ramp = 0;
  sound_core.previous_queued = 0;
  // The fixed 1 lets sound_start_device return this call directly as its own failure.
  return 1;
}

void sound_stop() { sound_stop_device(nullptr); }

namespace {

// Finds the smallest power of two, from 4 up, that holds one frame of samples: 22050 Hz at 50
// frames gives q = 441 and a size of 512.
int fragment_size_for(int rate) {
  int f = static_cast<int>(sound_core.frames_per_second);
  if (f < 1) f = 1;  // no frame rate set up yet
  const int q = rate / f;
  if (q <= 2) return 2;
  int size = 4;
  while (size < q) size <<= 1;
  return size;
}

}  // namespace

int sound_start_device() {
  // While suspended nothing is opened, until sound_end_frame clears suspended_since.
  if (sound_core.suspend_time > 0 && sound_core.suspended_since != 0) return 1;
  const char *name = sound_core.device_name && sound_core.device_name[0] ? sound_core.device_name : nullptr;
  const char *arg = sound_core.device_arg && sound_core.device_arg[0] ? sound_core.device_arg : nullptr;
  const int length = sound_core.buffer_size_ms >= 100 && sound_core.buffer_size_ms <= 1000 ? sound_core.buffer_size_ms : 100;
  const double seconds = length / 1000.0;
  int rate = sound_core.sample_rate >= 8000 && sound_core.sample_rate <= 50000 ? sound_core.sample_rate : 22050;
  int fragment = fragment_size_for(rate);
  // Rounds up to whole fragments: 0.1 s at 22050 Hz is 2205 samples, and (2205 + 511) / 512 gives
  // 5.
  int count = static_cast<int>((seconds * rate + fragment - 1) / fragment);
  if (count < 3) count = 3;

  const sound_sink *sink = nullptr;
  for (int i = 0; i < SOUND_SINK_SLOTS && sound_core.sink_list[i]; i++) {
    if (!name || std::strcmp(sound_core.sink_list[i]->name, name) == 0) {
      sink = sound_core.sink_list[i];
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
    sound_core.sink_warnings = warning_set_create(set_name, 128);
    if (sink->init(sound_core.sink_warnings, arg, &rate, &fragment, &count, seconds) != 0) {
      std::snprintf(message, sizeof message, "Audio: initialization failed for device `%s'.", sink->name);
      return sound_stop_device(message);
    }
  }
  // Set before the engine is opened, so that sound_stop_device also closes the device if
  // sidsynth_open fails.
  sound_core.current_sink = sink;
  sound_core.device_paused = 0;
  sound_core.last_sample = 0;
  sound_core.fragment_size = fragment;
  sound_core.fragment_count = count;
  sound_core.buffer_total = fragment * count;
  sound_core.buffered = 0;
  warning_set_emit(sound_core.warnings, -1, "opened device `%s' speed %dHz fragsize %.3fs bufsize %.3fs",
                   sink->name, rate, static_cast<double>(fragment) / rate,
                   static_cast<double>(sound_core.buffer_total) / rate);
  sound_core.sample_rate = rate;

  sound_core.oversample_shift = sound_core.oversample;
  sound_core.oversample_factor = 1 << sound_core.oversample_shift;
  // The engine runs at a multiple of the device's rate, and sound_end_frame averages the samples
  // back down. A shift of 2 turns 22050 Hz into 88200 Hz.
  sound_core.synth_state = sidsynth_open(rate * sound_core.oversample_factor, static_cast<int>(sound_core.cycles_per_second));
  if (!sound_core.synth_state) return sound_stop_device("Audio: Cannot initialize sound module");
  if (sink->buffer_status) sound_core.status_reports_free = sink->buffer_status(sound_core.sink_warnings, 1);

  // Cycles per engine sample: 985248 / 22050 is about 44.68, and fourfold oversampling brings it
  // to about 11.17.
  sound_core.cycles_per_sample = static_cast<double>(sound_core.cycles_per_second) / rate;
  if (sound_core.oversample_factor > 1) {
    sound_core.cycles_per_sample /= sound_core.oversample_factor;
    warning_set_emit(sound_core.warnings, -1, "using %dx oversampling", sound_core.oversample_factor);
  }
  sound_core.base_cycles_per_sample = sound_core.cycles_per_sample;
  sound_core.speed_factor = 1.0;
  // Both clocks start at the present cycle, so the time before the open is not rendered.
  sound_core.dump_clock = *sound_core.cpu_clk;
  sound_core.clock = *sound_core.cpu_clk;
  return 0;
}

int sound_catch_up() {
  if (!sound_core.enabled) return 1;
  if (sound_core.suspend_time > 0 && sound_core.suspended_since != 0) return 1;
  if (!sound_core.current_sink) {
    const int r = sound_start_device();
    if (r) return r;
  }
  const double behind = (static_cast<double>(*sound_core.cpu_clk) - sound_core.clock) / sound_core.cycles_per_sample;
  // The negated test also returns here when behind is NaN.
  if (!(behind >= 1.0)) return 0;
  // Compared as doubles before the conversion below, since a very large gap would not fit in an
  // int.
  if (std::floor(behind) > static_cast<double>(SOUND_BUFFER_SAMPLES - sound_core.buffered)) {
    sound_stop_device("Audio: sound buffer overflow.");
    return 1;
  }
  const int n = static_cast<int>(behind);
  sidsynth_render(sound_core.synth_state, sound_core.sample_buffer + sound_core.buffered, n);
  sound_core.buffered += n;
  // Moves on by whole samples and leaves the fraction for the next call: at 44.68 cycles per
  // sample, 100 cycles render 2 samples and about 10.64 cycles remain.
  sound_core.clock += sound_core.cycles_per_sample * n;
  return 0;
}

int sound_sid_read(int reg) {
  if (sound_catch_up()) return -1;
  // The mask keeps a good read within 0 to 255, apart from the -1 for no sound.
  return sidsynth_read(sound_core.synth_state, reg) & 0xFF;
}

void sound_sid_store(int reg, int value) {
  if (sound_catch_up()) return;
  sidsynth_store(sound_core.synth_state, reg, static_cast<uint8_t>(value));
  // current_sink is set here, because sound_catch_up returns 0 only with a device open.
  if (sound_core.current_sink->dump) {
    const int r = sound_core.current_sink->dump(sound_core.sink_warnings, reg, value, *sound_core.cpu_clk - sound_core.dump_clock);
    sound_core.dump_clock = *sound_core.cpu_clk;
    if (r) sound_stop_device("Audio: store to sounddevice failed.");
  }
}

double sound_pending_samples() {
  // The divisor is zero until a device has been opened for the first time.
  if (sound_core.cycles_per_sample == 0.0) return 0.0;
  return (static_cast<double>(*sound_core.cpu_clk) - sound_core.clock) / sound_core.cycles_per_sample;
}

void sound_resync_clock() {
  sound_core.dump_clock = *sound_core.cpu_clk;
  sound_core.clock = *sound_core.cpu_clk;
  // The waiting samples belong to the time before the clock jumped, so they are dropped.
  sound_core.buffered = 0;
  if (sound_core.synth_state) sidsynth_resync(sound_core.synth_state, *sound_core.cpu_clk);
}

void sound_clk_overflow_callback(uint32_t amount, void *data) {
  (void)data;
  // The sample clock, the dump clock and the engine all go back by the same amount, which keeps
  // their distance to a CPU clock lowered by it.
  sound_core.clock -= amount;
  sound_core.dump_clock -= amount;
  if (sound_core.synth_state) sidsynth_clk_overflow(sound_core.synth_state, amount);
}
