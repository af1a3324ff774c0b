// Test support for the sound tests: a scripted output device that records what
// the sound core hands it, the one-time core set-up, a log capture, and a
// clock driver that ends frames like the pacer.
#pragma once
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/clkguard.h"
#include "core/log.h"
#include "core/util.h"
#include "sound/sid/sid.h"
#include "sound/sound.h"
#include "support/log_capture.h"

// The CPU clock the sound core follows, its read-modify-write flag and its
// guard, as the machine's set-up wires them.
inline uint32_t test_cpu_clock = 0;
inline uint32_t test_rmw_flag = 0;
inline clock_guard test_clock_guard = {.clock = &test_cpu_clock, .base = 0, .limit = CLOCK_GUARD_LIMIT,
                                       .hooks = nullptr};

namespace sound_test {

struct ScriptState {
  // What init received and what it answers.
  int init_calls = 0, init_rate = 0, init_fragment = 0, init_count = 0;
  double init_seconds = 0;
  int init_result = 0;
  // buffer_status: first answer, later answers.
  int reports_free = 0;
  int status = 0;
  int write_result = 0;
  std::vector<int> write_sizes;
  std::vector<int16_t> samples;
  std::vector<std::string> dumps;
  int closes = 0, suspends = 0, resumes = 0;
  int resume_result = 0;
};

inline ScriptState script;

inline int script_init(warning_set *, const char *, int *rate, int *frag, int *count, double seconds) {
  script.init_calls++;
  script.init_rate = *rate;
  script.init_fragment = *frag;
  script.init_count = *count;
  script.init_seconds = seconds;
  return script.init_result;
}
inline int script_write(warning_set *, const int16_t *s, int n) {
  script.write_sizes.push_back(n);
  script.samples.insert(script.samples.end(), s, s + n);
  return script.write_result;
}
inline int script_dump(warning_set *, int reg, int value, uint32_t cycles) {
  char line[64];
  std::snprintf(line, sizeof line, "%u %d %d", cycles, reg, value);
  script.dumps.push_back(line);
  return 0;
}
inline int script_status(warning_set *, int first) { return first ? script.reports_free : script.status; }
inline void script_close(warning_set *) { script.closes++; }
inline int script_suspend(warning_set *) {
  script.suspends++;
  return 0;
}
inline int script_resume(warning_set *) {
  script.resumes++;
  return script.resume_result;
}

// "script" has a buffer status; "script-file" has none, like the file devices.
inline const sound_sink script_sink = {"script",      script_init,  script_write,   script_dump, nullptr,
                                       script_status, script_close, script_suspend, script_resume};
inline const sound_sink script_file_sink = {"script-file", script_init,  script_write, script_dump, nullptr,
                                            nullptr,       script_close, nullptr,      nullptr};

inline long fake_now = 1000;
inline long fake_seconds() { return fake_now; }
inline std::vector<std::string> error_boxes;
inline void record_error_box(const char *message) { error_boxes.push_back(message); }

// The core is set up once per test program, with the two scripted devices after the six.
inline void setup_once() {
  static bool done = false;
  if (done) return;
  done = true;
  sound_setup({
      .clk = &test_cpu_clock,
      .rmw_flag = &test_rmw_flag,
      .guard = &test_clock_guard,
      .cycles_per_second = 985248,
      .cycles_per_frame = 19656,
  });
  sound_add_sink(&script_sink);
  sound_add_sink(&script_file_sink);
}

// A clean state: closed, every setting at its default, the registers zero.
inline void reset(const char *device = "script") {
  setup_once();
  sound_stop();
  sound_hooks = {record_error_box, nullptr, nullptr, nullptr, fake_seconds};
  error_boxes.clear();
  script = ScriptState{};
  fake_now = 1000;
  sound_core.enabled = 1;
  sound_core.sample_rate = 22050;
  sound_core.buffer_size_ms = 100;
  sound_core.suspend_time = 0;
  sound_core.speed_adjustment = 0;
  sound_core.oversample = 0;
  sound_core.suspended_since = 0;
  sound_core.last_underrun_second = 0;
  sound_core.warp_active = 0;
  sound_core.exact_second = 0;
  sound_core.exact_min_free = 0;
  str_assign(&sound_core.device_name, device);
  str_assign(&sound_core.device_arg, nullptr);
  sid_filters = 1;
  sid_model = 0;
  sid_use_arcus = 0;
  std::memset(sid_shadow_regs, 0, sizeof sid_shadow_regs);
  test_cpu_clock = 1000;
  test_rmw_flag = 0;
  warning_set_clear(nullptr);
}

// Runs frames of 19656 cycles, ending each like the pacer does.
inline void run_frames(int frames, int speed = 100) {
  for (int i = 0; i < frames; i++) {
    test_cpu_clock += 19656;
    sound_end_frame(speed);
  }
}

// Frequency from the rising crossings of the mean, with linear interpolation.
inline double measure_frequency(const std::vector<int16_t> &s, int rate, size_t skip) {
  double mean = 0;
  for (size_t i = skip; i < s.size(); i++) mean += s[i];
  mean /= static_cast<double>(s.size() - skip);
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = skip + 1; i < s.size(); i++) {
    const double a = s[i - 1] - mean, b = s[i] - mean;
    if (a < 0 && b >= 0) {
      const double t = static_cast<double>(i - 1) + a / (a - b);
      if (first < 0) first = t;
      last = t;
      crossings++;
    }
  }
  if (crossings < 2) return 0;
  return (crossings - 1) / ((last - first) / rate);
}

// Runs the clock forward by `cycles`, ending a frame every 19656 cycles and
// once more at the end.
inline void run_cycles(uint32_t cycles) {
  while (cycles > 19656) {
    run_frames(1);
    cycles -= 19656;
  }
  test_cpu_clock += cycles;
  sound_end_frame(100);
}


using trel_test::LogCapture;

}  // namespace sound_test
