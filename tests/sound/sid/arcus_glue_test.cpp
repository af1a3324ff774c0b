// The Arcus engine behind the SID unit: tones through the sound core, the model
// message at every opening, register access caught up to the processor clock,
// the rebase of the glue's counters, and the saturated samples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "sound/script_sink.h"
#include "sound/sid/arcus_glue.h"

using namespace sound_test;

namespace {

// The chip as a unique_ptr that destroys it through the glue.
struct ChipDeleter {
  void operator()(arcus_chip *chip) const { arcus_destroy(chip); }
};
using ChipPtr = std::unique_ptr<arcus_chip, ChipDeleter>;

size_t count_of(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

class ArcusGlue : public ::testing::Test {
 protected:
  void SetUp() override {
    reset("script-file");
    sidsynth_setup();  // the machine's set-up installs the glue
    sid_use_arcus = 1;
  }
  void TearDown() override {
    sound_stop();
    sid_use_arcus = 0;
  }
};

// The sound core's tones (frequency register F plays at F x 985248 / 2^24 Hz)
// with the Arcus engine chosen through SidUseArcus.
TEST_F(ArcusGlue, TonesThroughTheSidUnitHaveTheRegisterFrequency) {
  struct Case {
    const char *name;
    int rate, filters, model;
    uint16_t freq;
    uint8_t control;
  };
  const Case cases[] = {
      {"sawtooth", 22050, 0, 0, 0x1CD6, 0x21}, {"sawtooth", 44100, 1, 0, 0x0E6B, 0x21},
      {"pulse", 22050, 0, 0, 0x1CD6, 0x41},    {"pulse", 44100, 1, 1, 0x2B00, 0x41},
      {"sawtooth", 8000, 0, 1, 0x4400, 0x21},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " at " << c.rate << " Hz, register " << c.freq << ", filters "
                                    << c.filters << ", model " << c.model);
    reset("script-file");
    sid_use_arcus = 1;
    sound_core.sample_rate = c.rate;
    sid_filters = c.filters;
    sid_model = c.model;
    sid_io_store(0xD418, 0x0F);
    ASSERT_EQ(sidsynth_uses_arcus, 1);
    sid_io_store(0xD400, c.freq & 0xFF);
    sid_io_store(0xD401, c.freq >> 8);
    sid_io_store(0xD402, 0x00);
    sid_io_store(0xD403, 0x08);  // pulse width 50 %
    sid_io_store(0xD405, 0x00);
    sid_io_store(0xD406, 0xF0);  // sustain at full level
    sid_io_store(0xD404, c.control);
    run_cycles(985248);
    sound_stop();
    const std::vector<int16_t> &s = script.samples;
    ASSERT_GT(s.size(), static_cast<size_t>(c.rate / 2));
    const double want = c.freq * 985248.0 / 16777216.0;
    // The first 0.2 s let the envelope and the output filter settle.
    const double got = measure_frequency(s, c.rate, static_cast<size_t>(c.rate / 5));
    EXPECT_NEAR(got, want, want * 0.005);
  }
}

TEST_F(ArcusGlue, SaysTheModelAtEveryOpening) {
  LogCapture log;
  ASSERT_EQ(sound_catch_up(), 0);
  EXPECT_EQ(sidsynth_uses_arcus, 1);
  char *text = sidsynth_describe(sound_core.synth_state);  // no state text
  EXPECT_STREQ(text, "");
  std::free(text);
  sound_stop();
  ASSERT_EQ(sound_catch_up(), 0);  // the same model again
  EXPECT_EQ(count_of(log.text(), "ARCUS: Warning: using Arcus MOS6581 emulation"), 2u);
  for (int model : {1, 2, -1}) {
    sid_model = model;
    sound_stop();
    ASSERT_EQ(sound_catch_up(), 0);
  }
  EXPECT_EQ(count_of(log.text(), "ARCUS: Warning: using Arcus MOS8580 emulation"), 3u);
  EXPECT_EQ(count_of(log.text(), "MOS6581"), 2u);
}

// At 30789 samples a second a sample is exactly 32 cycles, so the catch-up is
// free of rounding and lands on the access cycle itself.
class ArcusGlueExact : public ArcusGlue {
 protected:
  void SetUp() override {
    ArcusGlue::SetUp();
    sound_core.sample_rate = 30789;
    sid_filters = 0;
  }
  uint32_t opened_at = 0;
  void open() {
    ASSERT_EQ(sound_catch_up(), 0);
    ASSERT_EQ(sound_core.cycles_per_sample, 32.0);
    opened_at = test_cpu_clock;
  }
  void at(uint32_t cycles_since_open) { test_cpu_clock = opened_at + cycles_since_open; }
};

// Voice 3 sawtooth at frequency $FFFF: OSC3 after d cycles is the top byte of
// the 24-bit accumulator d x $FFFF.
uint8_t osc3_after(uint32_t d) { return static_cast<uint8_t>(((d * 0xFFFFu) & 0xFFFFFFu) >> 16); }

TEST_F(ArcusGlueExact, ReadsSeeTheChipAtTheCycleOfTheRead) {
  sid_shadow_regs[14] = 0xFF;
  sid_shadow_regs[15] = 0xFF;
  sid_shadow_regs[18] = 0x20;
  open();
  // Within one sample, across samples, and several reads in the same cycle.
  for (uint32_t d : {1u, 5u, 31u, 32u, 33u, 33u, 100u, 101u, 1000u, 4097u, 4097u, 70000u}) {
    at(d);
    EXPECT_EQ(sid_io_read(0xD41B), osc3_after(d)) << d;
  }
}

TEST_F(ArcusGlueExact, WritesTakeEffectAtTheCycleOfTheWrite) {
  sid_shadow_regs[14] = 0xFF;
  sid_shadow_regs[15] = 0xFF;
  sid_shadow_regs[18] = 0x20;
  open();
  at(1234);
  sid_io_store(0xD40E, 0x00);  // frequency 0: the accumulator stands still
  sid_io_store(0xD40F, 0x00);
  at(50000);
  EXPECT_EQ(sid_io_read(0xD41B), osc3_after(1234));
}

TEST_F(ArcusGlueExact, WriteOnlyRegistersReadTheLoadedByteFor8192Cycles) {
  for (int r = 0; r < 32; r++) sid_shadow_regs[r] = static_cast<uint8_t>(0x40 + r);
  sid_shadow_regs[4] = 0x08;  // test bit: the voices stay quiet
  sid_shadow_regs[11] = 0x08;
  sid_shadow_regs[18] = 0x08;
  open();
  // Register 24 is the last one loaded; 25 to 31 are not written.
  at(0);
  EXPECT_EQ(sid_io_read(0xD400), 0x40 + 24);
  at(8191);
  EXPECT_EQ(sid_io_read(0xD41F), 0x40 + 24);
  at(8192);
  EXPECT_EQ(sid_io_read(0xD400), 0);
}

// A chip loaded with a sawtooth and a pulse at 890000 cycles per second and
// 40000 samples: 22.25 cycles per sample, exact at any magnitude.
ChipPtr tone_chip() {
  uint8_t regs[32] = {0x34, 0x12, 0x00, 0x08, 0x21, 0x00, 0xF0, 0x00, 0x30, 0x00, 0x06,
                      0x41, 0x00, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                      0x40, 0xF3, 0x1F};
  return ChipPtr(arcus_create(40000, 890000, 1, regs, 0, 0));
}

TEST(ArcusGlueRebase, CrossingTheLimitKeepsTheTimelinesApart) {
  ChipPtr plain = tone_chip(), high = tone_chip(), edge = tone_chip();
  ASSERT_EQ(plain->cycles_per_sample, 22.25);
  plain->sample_time = 0.5;
  const uint32_t start = ARCUS_REBASE_LIMIT - 40;
  high->cycles_clocked = start;
  high->sample_time = start + 0.5;
  int16_t a[3], b[3];
  arcus_render(plain.get(), a, 3);
  arcus_render(high.get(), b, 3);
  // 67 cycles took the high chip past the limit; the rebase took the amount away.
  ASSERT_EQ(plain->cycles_clocked, 67u);
  EXPECT_EQ(high->cycles_clocked, start + 67u - ARCUS_REBASE_AMOUNT);
  EXPECT_EQ(high->sample_time, start + 67.25 - static_cast<double>(ARCUS_REBASE_AMOUNT));
  EXPECT_EQ(high->sample_time - high->cycles_clocked, plain->sample_time - plain->cycles_clocked);
  // The two sound the same from here on.
  std::vector<int16_t> x(4000), y(4000);
  arcus_render(plain.get(), x.data(), 4000);
  arcus_render(high.get(), y.data(), 4000);
  EXPECT_EQ(x, y);
  EXPECT_EQ(std::vector<int16_t>(a, a + 3), std::vector<int16_t>(b, b + 3));

  // Landing exactly on the limit is not above it: no rebase.
  edge->cycles_clocked = ARCUS_REBASE_LIMIT - 22;
  edge->sample_time = edge->cycles_clocked + 0.0;
  arcus_render(edge.get(), a, 1);
  EXPECT_EQ(edge->cycles_clocked, ARCUS_REBASE_LIMIT);
}

TEST(ArcusGlueRender, SamplesSaturateAndUnclockedSamplesRepeat) {
  ChipPtr chip = tone_chip();
  // More samples than cycles: the first sample of each pair clocks nothing and
  // takes the output as it stands.
  chip->cycles_per_sample = 0.5;
  struct Case {
    int32_t output_value;
    int16_t sample;
  };
  const Case cases[] = {
      {0, 0},
      {11 * 1234, 1234},
      {-11 * 4321, -4321},
      {11 * 32767 + 10, 32767},
      {11 * 32768, 32767},  // the low 16 bits would read -32768
      {11 * 40000, 32767},
      {11 * 65536, 32767},  // ... and 0
      {-11 * 32768 - 10, -32768},
      {-11 * 32769, -32768},
      {-11 * 65537, -32768},
      {INT32_MAX, 32767},
      {INT32_MIN, -32768},
  };
  for (const Case &c : cases) {
    chip->output_filter.output_value = c.output_value;
    const uint32_t clocked = chip->cycles_clocked;
    int16_t s[1];
    arcus_render(chip.get(), s, 1);
    ASSERT_EQ(chip->cycles_clocked, clocked);
    EXPECT_EQ(s[0], c.sample) << c.output_value;
    arcus_render(chip.get(), s, 1);  // clocks one cycle
    ASSERT_EQ(chip->cycles_clocked, clocked + 1);
  }
  // A request for no samples renders nothing.
  const double time = chip->sample_time;
  EXPECT_EQ(arcus_render(chip.get(), nullptr, 0), 0);
  EXPECT_EQ(chip->sample_time, time);
}

TEST(ArcusGlueRender, WholeCyclesOfAGapAreAlwaysDefined) {
  EXPECT_EQ(arcus_whole_cycles(0.999), 0);
  EXPECT_EQ(arcus_whole_cycles(-5.0), 0);
  EXPECT_EQ(arcus_whole_cycles(std::nan("")), 0);
  EXPECT_EQ(arcus_whole_cycles(22.75), 22);
  EXPECT_EQ(arcus_whole_cycles(1e300), 2147483647);
}

}  // namespace
