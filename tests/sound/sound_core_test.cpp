// The sound core against a scripted device: opening (fragment arithmetic,
// device choice), the catch-up, whole fragments at frame ends, oversampling,
// underrun ramps, the three speed-adjustment modes, suspension and pause.
#include <gtest/gtest.h>

#include <cmath>

#include "core/resources.h"
#include "sound/script_sink.h"

using namespace sound_test;

namespace {

class SoundCore : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { sound_stop(); }
};

TEST_F(SoundCore, FragmentArithmeticAtOpen) {
  struct Case {
    int rate, buffer_ms, want_rate, want_fragment, want_count;
    double want_seconds;
  };
  const Case cases[] = {
      {22050, 100, 22050, 512, 5, 0.1},  {8000, 100, 8000, 256, 4, 0.1},
      {7999, 100, 22050, 512, 5, 0.1},   {50001, 100, 22050, 512, 5, 0.1},
      {44100, 99, 44100, 1024, 5, 0.1},  {44100, 1001, 44100, 1024, 5, 0.1},
      {44100, 1000, 44100, 1024, 44, 1.0}, {50000, 100, 50000, 1024, 5, 0.1},
  };
  for (const Case &c : cases) {
    reset();
    sound_core.sample_rate = c.rate;
    sound_core.buffer_size_ms = c.buffer_ms;
    ASSERT_EQ(sound_catch_up(), 0) << c.rate;
    EXPECT_EQ(script.init_rate, c.want_rate) << c.rate << " " << c.buffer_ms;
    EXPECT_EQ(script.init_fragment, c.want_fragment) << c.rate << " " << c.buffer_ms;
    EXPECT_EQ(script.init_count, c.want_count) << c.rate << " " << c.buffer_ms;
    EXPECT_DOUBLE_EQ(script.init_seconds, c.want_seconds);
    EXPECT_EQ(sound_core.buffer_total, c.want_fragment * c.want_count);
    EXPECT_EQ(sound_core.sample_rate, c.want_rate);  // the accepted rate is written back
    EXPECT_DOUBLE_EQ(sound_core.cycles_per_sample, 985248.0 / c.want_rate);
  }
}

TEST_F(SoundCore, DeviceNamesAreCaseSensitive) {
  str_assign(&sound_core.device_name, "SB");
  EXPECT_NE(sound_catch_up(), 0);
  ASSERT_EQ(error_boxes.size(), 1u);
  EXPECT_EQ(error_boxes[0], "Audio: device `SB' not found or not supported.");
  EXPECT_EQ(sound_core.enabled, 0);
  EXPECT_EQ(sound_core.current_sink, nullptr);
}

TEST_F(SoundCore, FailedInitSwitchesSoundOff) {
  script.init_result = 1;
  EXPECT_NE(sound_catch_up(), 0);
  ASSERT_EQ(error_boxes.size(), 1u);
  EXPECT_EQ(error_boxes[0], "Audio: initialization failed for device `script'.");
  EXPECT_EQ(sound_core.enabled, 0);
  EXPECT_EQ(sound_core.sink_warnings, nullptr);
}

TEST_F(SoundCore, CatchUpCarriesTheFraction) {
  ASSERT_EQ(sound_catch_up(), 0);
  const double cps = 985248.0 / 22050;
  test_cpu_clock += 100;
  ASSERT_EQ(sound_catch_up(), 0);
  EXPECT_EQ(sound_core.buffered, 2);  // 100 / 44.68
  test_cpu_clock += 1;
  ASSERT_EQ(sound_catch_up(), 0);
  EXPECT_EQ(sound_core.buffered, 2);
  EXPECT_NEAR(sound_pending_samples(), (101 - 2 * cps) / cps, 1e-9);
  test_cpu_clock += 34;
  ASSERT_EQ(sound_catch_up(), 0);
  EXPECT_EQ(sound_core.buffered, 3);
}

TEST_F(SoundCore, BufferOverflowAtOneAboveTheBuffer) {
  ASSERT_EQ(sound_catch_up(), 0);
  const double cps = sound_core.cycles_per_sample;
  test_cpu_clock = 1000 + static_cast<uint32_t>(std::ceil(cps * 32768));
  EXPECT_EQ(sound_catch_up(), 0);
  EXPECT_EQ(sound_core.buffered, 32768);

  reset();
  ASSERT_EQ(sound_catch_up(), 0);
  test_cpu_clock = 1000 + static_cast<uint32_t>(std::ceil(cps * 32769));
  EXPECT_NE(sound_catch_up(), 0);
  ASSERT_EQ(error_boxes.size(), 1u);
  EXPECT_EQ(error_boxes[0], "Audio: sound buffer overflow.");
  EXPECT_EQ(sound_core.enabled, 0);
}

TEST_F(SoundCore, FrameEndWritesWholeFragmentsOnly) {
  str_assign(&sound_core.device_name, "script-file");
  ASSERT_EQ(sound_catch_up(), 0);
  // 19656 cycles are 440 samples: less than one 512-sample fragment.
  run_frames(1);
  EXPECT_TRUE(script.write_sizes.empty());
  EXPECT_EQ(sound_core.buffered, 439);
  run_frames(1);
  ASSERT_EQ(script.write_sizes.size(), 1u);
  EXPECT_EQ(script.write_sizes[0], 512);
  EXPECT_EQ(sound_core.buffered, 879 - 512);
  EXPECT_EQ(sound_core.last_sample, script.samples.back());
}

TEST_F(SoundCore, OversamplingAveragesGroupsOfSamples) {
  sound_core.sample_rate = 8000;  // fragment 256
  sound_core.oversample = 2;
  str_assign(&sound_core.device_name, "script-file");
  ASSERT_EQ(sound_catch_up(), 0);
  EXPECT_EQ(sound_core.oversample_factor, 4);
  EXPECT_DOUBLE_EQ(sound_core.cycles_per_sample, 985248.0 / 8000 / 4);
  // 1030 buffered samples with a known pattern; the clock stays put so that
  // the frame end renders nothing new.
  for (int i = 0; i < 1030; i++) sound_core.sample_buffer[i] = static_cast<int16_t>((i % 4) * 100 - 7 * (i / 4));
  sound_core.buffered = 1030;
  sound_end_frame(100);
  ASSERT_EQ(script.write_sizes.size(), 1u);
  ASSERT_EQ(script.write_sizes[0], 256);
  for (int i = 0; i < 256; i++) {
    int sum = 0;
    for (int k = 0; k < 4; k++) sum += (k * 100 - 7 * i);
    EXPECT_EQ(script.samples[static_cast<size_t>(i)], sum >> 2) << i;
  }
  EXPECT_EQ(sound_core.buffered, 6);
  EXPECT_EQ(sound_core.sample_buffer[0], static_cast<int16_t>(0 * 100 - 7 * 256));
}

TEST_F(SoundCore, OversampleSettingAboveThreeIsForcedToThree) {
  LogCapture log;
  resource_registry_init("C64");
  ASSERT_EQ(sound_register_resources(), 0);
  EXPECT_EQ(resource_assign_int("SoundOversample", -1), 0);
  EXPECT_EQ(sound_core.oversample, 3);
  EXPECT_NE(log.text().find("Invalid oversampling factor -1.  Forcing 3."), std::string::npos);
  EXPECT_EQ(resource_assign_int("SoundSuspendTime", -4), 0);
  EXPECT_EQ(sound_core.suspend_time, 0);
}

TEST_F(SoundCore, SettingChangeClosesTheDevice) {
  resource_registry_init("C64");
  ASSERT_EQ(sound_register_resources(), 0);
  ASSERT_EQ(sound_catch_up(), 0);
  ASSERT_NE(sound_core.current_sink, nullptr);
  EXPECT_EQ(resource_assign_int("SoundSampleRate", 44100), 0);
  EXPECT_EQ(sound_core.current_sink, nullptr);
  EXPECT_EQ(script.closes, 1);
  ASSERT_EQ(sound_catch_up(), 0);
  EXPECT_EQ(script.init_rate, 44100);
}

// With a buffer status: the queue is `total - status` when the device counts
// free space, `status` when it counts queued samples.
TEST_F(SoundCore, UnderrunWritesARampUpToTheFirstSample) {
  ASSERT_EQ(sound_catch_up(), 0);
  for (int i = 0; i < 1536; i++) sound_core.sample_buffer[i] = 1000;
  sound_core.buffered = 1536;
  script.status = 0;  // nothing queued: underrun
  sound_end_frame(100);
  // Ramp of total - W = 2560 - 1536 = 1024 samples (not above half of 2560),
  // then the three fragments.
  ASSERT_EQ(script.write_sizes.size(), 2u);
  EXPECT_EQ(script.write_sizes[0], 1024);
  EXPECT_EQ(script.write_sizes[1], 1536);
  EXPECT_EQ(script.samples[0], 0);
  EXPECT_EQ(script.samples[512], 500);
  EXPECT_EQ(script.samples[1023], 999);
  EXPECT_EQ(sound_core.previous_ramp, 1024);
}

TEST_F(SoundCore, LongUnderrunRampIsHalvedUnlessAdjusting) {
  struct Case {
    int mode, speed, want_ramp;
  };
  // W = 512: h = 2048 > 1280, so modes 0 and 2 with a speed use (5 / 2) x 512.
  const Case cases[] = {{0, 100, 1024}, {2, 100, 1024}, {1, 100, 2048}, {0, 0, 2048}};
  for (const Case &c : cases) {
    reset();
    sound_core.speed_adjustment = c.mode;
    ASSERT_EQ(sound_catch_up(), 0);
    for (int i = 0; i < 512; i++) sound_core.sample_buffer[i] = -300;
    sound_core.buffered = 512;
    script.status = 100;  // queued, at most one fragment: underrun
    sound_end_frame(c.speed);
    ASSERT_GE(script.write_sizes.size(), 1u);
    EXPECT_EQ(script.write_sizes[0], c.want_ramp) << c.mode << " " << c.speed;
  }
}

// The factor after one frame end with Q queued and W written, per mode.
TEST_F(SoundCore, SpeedAdjustmentModes) {
  const double T = 2560;
  struct Case {
    int mode, speed, queued;
    double want;
  };
  const int W = 512;
  const Case cases[] = {
      {0, 100, 1280, 1.0 * (0.9 + 0.12 * (1280 + W) / T)},
      {0, 50, 1280, 0.5 * (0.9 + 0.12 * (1280 + W) / T)},
      {7, 200, 1280, 2.0 * (0.9 + 0.12 * (1280 + W) / T)},  // other values act as 0
      // Adjusting: the integrating term starts from previous_queued = 0.
      {1, 100, 1280, (1.0 + 0.9 * 1280 / T) * (0.9 + 0.12 * (1280 + W) / T)},
      {0, 0, 1280, (1.0 + 0.9 * 1280 / T) * (0.9 + 0.12 * (1280 + W) / T)},
      // Exact: the speed percentage alone.
      {2, 100, 1280, 1.0},
  };
  for (const Case &c : cases) {
    reset();
    sound_core.speed_adjustment = c.mode;
    ASSERT_EQ(sound_catch_up(), 0);
    sound_core.buffered = W;
    script.status = c.queued;
    sound_end_frame(c.speed);
    EXPECT_NEAR(sound_core.speed_factor, c.want, 1e-12) << c.mode << " " << c.speed;
    EXPECT_NEAR(sound_core.cycles_per_sample, sound_core.base_cycles_per_sample * c.want, 1e-9);
    EXPECT_EQ(sound_core.previous_queued, c.queued);
  }
}

TEST_F(SoundCore, AdjustingModeIntegratesQueueChanges) {
  sound_core.speed_adjustment = 1;
  ASSERT_EQ(sound_catch_up(), 0);
  const double T = 2560;
  double f = 1.0;
  const int queue[] = {1280, 1536, 1024};
  int prev = 0;
  for (int q : queue) {
    sound_core.buffered = 512;
    script.status = q;
    sound_end_frame(100);
    f = f + 0.9 * (q - prev) / T * f;
    f = (0.9 + 0.12 * (q + 512) / T) * f;
    prev = q;
    EXPECT_NEAR(sound_core.speed_factor, f, 1e-12) << q;
  }
}

TEST_F(SoundCore, ExactModeTellsThePacerOncePerSecond) {
  sound_core.speed_adjustment = 2;
  ASSERT_EQ(sound_catch_up(), 0);
  // Each frame: W = 512 written, free space c = 2560 - queued, m = c - W. At
  // the first frame of a new second the answer is for the smallest m seen
  // since the previous answer (0 at program start).
  struct Step {
    long second;
    int queued;
    int want;
  };
  const Step steps[] = {
      {1000, 1280, -1},  // first answer: the minimum is still 0
      {1000, 1280, 0},   // same second, m = 768
      {1001, 1792, 0},   // m = 256: neither at most 0 nor above a fragment
      {1002, 1024, 1},   // m = 1024
      {1003, 2100, -1},  // m = -52
  };
  for (const Step &st : steps) {
    fake_now = st.second;
    sound_core.buffered = 512;
    script.status = st.queued;
    EXPECT_EQ(sound_end_frame(100), st.want) << st.second << " " << st.queued;
    EXPECT_DOUBLE_EQ(sound_core.speed_factor, 1.0);
  }
  // The last frame had c = 460 < W = 512 < Q: only the free space was written.
  EXPECT_EQ(script.write_sizes.back(), 460);
}

TEST_F(SoundCore, RunningTooSlowClosesOrSuspends) {
  ASSERT_EQ(sound_catch_up(), 0);
  sound_core.buffered = 512;
  script.status = 1280;
  sound_end_frame(1);  // 1 %: one frame would need more than the whole buffer
  ASSERT_EQ(error_boxes.size(), 1u);
  EXPECT_EQ(error_boxes[0], "Audio: running too slow.");
  EXPECT_EQ(sound_core.enabled, 0);

  reset();
  LogCapture log;
  sound_core.suspend_time = 3;
  ASSERT_EQ(sound_catch_up(), 0);
  sound_core.buffered = 512;
  script.status = 1280;
  sound_end_frame(1);
  EXPECT_TRUE(error_boxes.empty());
  EXPECT_EQ(sound_core.enabled, 1);
  EXPECT_EQ(sound_core.suspended_since, 1000);
  EXPECT_NE(log.text().find("SOUND: Warning: SUSPEND: disabling sound for 3 secs (running too slow)"),
            std::string::npos);
}

TEST_F(SoundCore, TwoUnderrunsInOneSecondSuspendUntilTheTimeIsUp) {
  LogCapture log;
  sound_core.suspend_time = 5;
  ASSERT_EQ(sound_catch_up(), 0);
  script.status = 0;
  sound_core.buffered = 512;
  sound_end_frame(100);
  EXPECT_EQ(sound_core.suspended_since, 0);
  sound_core.buffered = 512;
  sound_end_frame(100);
  EXPECT_EQ(sound_core.suspended_since, 1000);
  EXPECT_EQ(sound_core.current_sink, nullptr);
  EXPECT_EQ(sound_core.enabled, 1);
  EXPECT_TRUE(error_boxes.empty());
  EXPECT_NE(log.text().find("SUSPEND: disabling sound for 5 secs (buffer overruns)"), std::string::npos);

  // While suspended nothing opens and SID reads get the sound-off answers.
  test_cpu_clock += 1000;
  EXPECT_NE(sound_catch_up(), 0);
  EXPECT_EQ(sound_sid_read(24), -1);
  EXPECT_EQ(sid_io_read(0xD419), 255);
  fake_now = 1004;
  run_frames(1);
  EXPECT_EQ(sound_core.current_sink, nullptr);
  EXPECT_EQ(log.text().find("ENABLE"), std::string::npos);
  fake_now = 1005;
  const int inits = script.init_calls;
  run_frames(1);
  EXPECT_NE(log.text().find("SOUND: Warning: ENABLE"), std::string::npos);
  EXPECT_EQ(script.init_calls, inits + 1);
  EXPECT_NE(sound_core.current_sink, nullptr);
}

TEST_F(SoundCore, WarpDropsSamplesOnlyForDevicesWithBufferStatus) {
  sound_warp_notify(1);
  ASSERT_EQ(sound_catch_up(), 0);
  run_frames(3);
  EXPECT_TRUE(script.write_sizes.empty());
  EXPECT_EQ(sound_core.buffered, 0);

  reset("script-file");
  sound_warp_notify(1);
  ASSERT_EQ(sound_catch_up(), 0);
  run_frames(3);
  EXPECT_EQ(script.write_sizes.size(), 2u);
  sound_warp_notify(0);
}

TEST_F(SoundCore, PauseFadesOneFragmentAndSuspends) {
  ASSERT_EQ(sound_catch_up(), 0);
  sound_core.last_sample = 512;
  sound_pause();
  ASSERT_EQ(script.write_sizes.size(), 1u);
  ASSERT_EQ(script.write_sizes[0], 512);
  EXPECT_EQ(script.samples[0], 512);
  EXPECT_EQ(script.samples[256], 256);
  EXPECT_EQ(script.samples[511], 1);
  EXPECT_EQ(script.suspends, 1);
  EXPECT_EQ(sound_core.device_paused, 1);
  sound_pause();  // already paused: nothing more
  EXPECT_EQ(script.write_sizes.size(), 1u);
  EXPECT_EQ(script.suspends, 1);
  // The next frame end resumes; a device that stays paused keeps the flag.
  script.resume_result = 1;
  run_frames(1);
  EXPECT_EQ(script.resumes, 1);
  EXPECT_EQ(sound_core.device_paused, 1);
  script.resume_result = 0;
  run_frames(1);
  EXPECT_EQ(sound_core.device_paused, 0);
}

TEST_F(SoundCore, FragmentProblemsClose) {
  script.reports_free = 1;
  ASSERT_EQ(sound_catch_up(), 0);
  sound_core.buffered = 512;
  script.status = 3000;  // more free space than the buffer holds
  sound_end_frame(100);
  ASSERT_EQ(error_boxes.size(), 1u);
  EXPECT_EQ(error_boxes[0], "Audio: fragment problems.");
}

TEST_F(SoundCore, ClockRebaseMovesTheSampleClock) {
  ASSERT_EQ(sound_catch_up(), 0);
  test_cpu_clock += 200;
  ASSERT_EQ(sound_catch_up(), 0);
  const double pending = sound_pending_samples();
  const int buffered = sound_core.buffered;
  test_cpu_clock -= 1000;
  sound_clk_overflow_callback(1000, nullptr);
  EXPECT_DOUBLE_EQ(sound_pending_samples(), pending);
  ASSERT_EQ(sound_catch_up(), 0);
  EXPECT_EQ(sound_core.buffered, buffered);
}

TEST_F(SoundCore, StoresReachTheDumpWithCyclesBetween) {
  ASSERT_EQ(sound_catch_up(), 0);
  test_cpu_clock += 7;
  sound_sid_store(4, 0x21);
  test_cpu_clock += 5;
  sound_sid_store(24, 15);
  ASSERT_EQ(script.dumps.size(), 2u);
  EXPECT_EQ(script.dumps[0], "7 4 33");
  EXPECT_EQ(script.dumps[1], "5 24 15");
}

}  // namespace
