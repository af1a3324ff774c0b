// The frame pacer on a host of our own whose timer ticks once per wait and
// whose clock advances by one timer period per tick: timer periods, the skip
// rules of warp, fixed and automatic skipping, the sound delay, and the
// measurement with its hold and a clock rebase.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "c64/keyboard_matrix.h"
#include "c64/maincpu.h"
#include "platform/host.h"
#include "platform/keyboard_c64.h"
#include "platform/pacer.h"

namespace {

constexpr double PAL_RATE = 50.124542124542124;
constexpr long PAL_CYCLES = 985248;
constexpr uint32_t CYCLES_PER_FRAME = 19656;
constexpr int MEASURE_FRAMES = 102;

struct fake_host {
  void (*tick)() = nullptr;
  long period = 0;
  int installs = 0;
  int waits = 0;
  uint64_t pit_ticks = 0;  // the clock
};
fake_host host;

int fake_install(void (*tick)(), long period) {
  host.tick = tick;
  host.period = period;
  host.installs++;
  return 0;
}
void fake_remove() {
  host.tick = nullptr;
  host.period = 0;
}
double fake_time() { return static_cast<double>(host.pit_ticks) / PACER_PIT_HZ; }
void fake_wait() {
  host.waits++;
  if (!host.tick) return;
  host.pit_ticks += static_cast<uint64_t>(host.period);
  host.tick();
}
void fake_end_frame(uint64_t) {}
int fake_start() { return 0; }
int fake_no_sound() { return 0; }

const host_driver fake_driver = {
    .name = "fake",
    .start = fake_start,
    .end_frame = fake_end_frame,
    .has_sound = fake_no_sound,
    .timer_install = fake_install,
    .timer_remove = fake_remove,
    .time_of_day = fake_time,
    .wait = fake_wait,
    .machine_ready = nullptr,
};

// Each frame runs one PAL frame's worth of cycles.
void run_cycles() { maincpu_clock += CYCLES_PER_FRAME; }

class Pacer : public ::testing::Test {
 protected:
  void SetUp() override {
    host = fake_host{};
    host_use(&fake_driver);
    pacer_speed = 100;
    pacer_refresh_rate = 0;
    pacer_warp_mode = 0;
    maincpu_clock = 6;
    pacer_setup(PAL_RATE, PAL_CYCLES, run_cycles);
  }
  void TearDown() override {
    host_use(nullptr);
    pacer_speed = 100;
    pacer_refresh_rate = 0;
    pacer_warp_mode = 0;
  }
  // The skip answers of n frames, the last frame's answer carried in.
  std::vector<int> frames(int n) {
    std::vector<int> out;
    for (int i = 0; i < n; i++) out.push_back(last_ = pacer_end_frame(last_));
    return out;
  }
  // The waits each of n frames spun through.
  std::vector<int> waits_per_frame(int n) {
    std::vector<int> out;
    for (int i = 0; i < n; i++) {
      const int before = host.waits;
      last_ = pacer_end_frame(last_);
      out.push_back(host.waits - before);
    }
    return out;
  }
  int last_ = 0;
};

TEST(PacerPeriod, PitTicksPerFrameAtEachSpeed) {
  const struct {
    int speed;
    long period;
  } cases[] = {
      {100, 23804}, {50, 47609}, {200, 11902},
      {INT_MAX, 1},  // a huge Speed cannot give a zero period
      {-50, 1},      // nor a negative one
  };
  for (const auto &c : cases) EXPECT_EQ(pacer_timer_period(c.speed, PAL_RATE), c.period) << c.speed;
}

TEST_F(Pacer, TimerIsProgrammedFromTheSettingsAtTheFrameEnd) {
  const struct {
    int speed, refresh, warp;
    int programmed;  // percent, 0 no timer
    long period;
  } cases[] = {
      {100, 0, 0, 100, 23804}, {50, 0, 0, 50, 47609}, {200, 1, 0, 200, 11902},
      {0, 0, 0, 100, 23804},   // no limit, automatic skipping: still real speed
      {0, 3, 0, 0, 0},         // no limit with fixed skipping: no timer
      {-20, 0, 0, 100, 23804}, // a negative Speed is no limit
      {-20, 2, 0, 0, 0},
      {100, 0, 1, 0, 0},       // warp removes the timer
  };
  for (const auto &c : cases) {
    SetUp();
    pacer_speed = c.speed;
    pacer_refresh_rate = c.refresh;
    pacer_warp_mode = c.warp;
    frames(1);
    EXPECT_EQ(pacer_state().programmed_speed, c.programmed) << c.speed << " " << c.refresh << " " << c.warp;
    EXPECT_EQ(host.period, c.period) << c.speed << " " << c.refresh << " " << c.warp;
  }
}

TEST_F(Pacer, SpeedChangeReprogramsOnceAndAFailedInstallRunsUnlimited) {
  frames(3);
  EXPECT_EQ(host.installs, 1);
  pacer_speed = 50;
  frames(2);
  EXPECT_EQ(host.installs, 2);
  EXPECT_EQ(host.period, 47609);

  static const host_driver refusing = [] {
    host_driver d = fake_driver;
    d.timer_install = [](void (*)(), long) { return -1; };
    return d;
  }();
  SetUp();
  host_use(&refusing);
  frames(1);
  EXPECT_EQ(pacer_state().programmed_speed, 0);
  EXPECT_EQ(pacer_speed, 0);
}

TEST_F(Pacer, WarpSkipsTenOfElevenWithoutWaiting) {
  pacer_warp_mode = 1;
  const std::vector<int> one_round = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0};
  std::vector<int> expected = one_round;
  expected.insert(expected.end(), one_round.begin(), one_round.end());
  EXPECT_EQ(frames(22), expected);
  EXPECT_EQ(host.waits, 0);
}

TEST_F(Pacer, FixedSkippingDrawsOneOfNAndEveryFrameWaitsForItsTick) {
  pacer_refresh_rate = 3;
  EXPECT_EQ(frames(6), (std::vector<int>{1, 1, 0, 1, 1, 0}));
  EXPECT_EQ(host.waits, 6);

  SetUp();
  pacer_refresh_rate = 1;
  EXPECT_EQ(waits_per_frame(4), (std::vector<int>{1, 1, 1, 1}));
  EXPECT_EQ(last_, 0);

  SetUp();  // Speed 0 with RefreshRate 3: no timer, no waits, every third frame
  pacer_speed = 0;
  pacer_refresh_rate = 3;
  EXPECT_EQ(frames(6), (std::vector<int>{1, 1, 0, 1, 1, 0}));
  EXPECT_EQ(host.waits, 0);
}

TEST_F(Pacer, AutomaticSkippingWaitsWhenOnTimeAndSkipsAtMostTenWhenLate) {
  EXPECT_EQ(waits_per_frame(3), (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(last_, 0);

  // Slower than real time: two ticks arrive during every frame.
  std::vector<int> answers;
  for (int i = 0; i < 12; i++) {
    pacer_timer_tick();
    pacer_timer_tick();
    answers.push_back(last_ = pacer_end_frame(last_));
  }
  EXPECT_EQ(answers, (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1}));
  EXPECT_EQ(pacer_state().skip_counter, 1);
  EXPECT_EQ(pacer_state().ticks, 2);  // the backlog was dropped at the drawn frame
}

TEST_F(Pacer, SoundDelayAddsOrSwallowsTicks) {
  pacer_refresh_rate = 1;
  pacer_set_sound_delay(3);
  EXPECT_EQ(waits_per_frame(5), (std::vector<int>{0, 0, 0, 1, 1}));
  EXPECT_EQ(pacer_state().sound_delay, 0);

  SetUp();
  pacer_refresh_rate = 1;
  pacer_set_sound_delay(-3);
  EXPECT_EQ(waits_per_frame(3), (std::vector<int>{4, 1, 1}));
  EXPECT_EQ(pacer_state().sound_delay, 0);
}

TEST_F(Pacer, MeasurementEvery102FramesWithHoldAndRebase) {
  EXPECT_EQ(pacer_speed_percent(), -1.0);
  frames(MEASURE_FRAMES);  // the first measurement: a starting point only
  EXPECT_EQ(pacer_state().hold, 0);
  frames(MEASURE_FRAMES - 1);
  EXPECT_EQ(pacer_state().measure_counter, MEASURE_FRAMES - 1);
  frames(1);
  EXPECT_NEAR(pacer_speed_percent(), 100.0, 0.01);
  EXPECT_NEAR(pacer_frame_rate(), PAL_RATE, 0.01);

  // Held: -1, then the old figures after the next measurement, then new ones.
  pacer_hold_measurement();
  pacer_speed = 50;
  frames(MEASURE_FRAMES / 2);
  EXPECT_EQ(pacer_speed_percent(), -1.0);
  EXPECT_EQ(pacer_frame_rate(), -1.0);
  frames(MEASURE_FRAMES - MEASURE_FRAMES / 2);
  EXPECT_NEAR(pacer_speed_percent(), 100.0, 0.01);
  frames(MEASURE_FRAMES);
  EXPECT_NEAR(pacer_speed_percent(), 50.0, 0.01);
  EXPECT_NEAR(pacer_frame_rate(), PAL_RATE / 2, 0.01);

  // A rebase of the main clock between two measurements.
  frames(MEASURE_FRAMES / 2);
  maincpu_clock -= 0x100000;
  pacer_clk_overflow(0x100000, nullptr);
  frames(MEASURE_FRAMES - MEASURE_FRAMES / 2);
  EXPECT_NEAR(pacer_speed_percent(), 50.0, 0.01);
}

TEST_F(Pacer, SkippedFramesDoNotCountAsDrawn) {
  pacer_refresh_rate = 2;
  frames(2 * MEASURE_FRAMES);
  EXPECT_NEAR(pacer_frame_rate(), PAL_RATE / 2, 0.01);
  EXPECT_NEAR(pacer_speed_percent(), 100.0, 0.01);
}

// The keyboard's resets run in the frame's keyboard duty: the frame after
// reads -1, and the measurement after that only sets a new starting point.
TEST_F(Pacer, KeyboardResetsHoldTheMeasurement) {
  const struct {
    const char *what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"Alt + F12", {0x38, 0x58, 0xD8, 0xB8}},
      {"Right Alt + F12", {0xE0, 0x38, 0x58, 0xD8, 0xE0, 0xB8}},
      {"Ctrl + Alt + F12", {0x1D, 0x38, 0x58, 0xD8, 0xB8, 0x9D}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    keyboard_reset_state();
    keyboard_clear_commands();
    maincpu_int_lines.pending = 0;
    frames(2 * MEASURE_FRAMES);
    ASSERT_NEAR(pacer_speed_percent(), 100.0, 0.01);
    for (uint8_t b : c.bytes) keyboard_irq(b);
    frames(1);
    EXPECT_TRUE(maincpu_int_lines.pending & PENDING_RESET);
    EXPECT_EQ(pacer_state().hold, 1);
    EXPECT_EQ(pacer_speed_percent(), -1.0);
    EXPECT_EQ(pacer_frame_rate(), -1.0);
    maincpu_int_lines.pending = 0;
    keyboard_matrix_clear();
  }
  keyboard_reset_state();
}

}  // namespace
