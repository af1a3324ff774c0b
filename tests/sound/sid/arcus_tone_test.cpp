// A tone of a known register frequency, rendered like the sound core does
// (44100 samples a second from 985248 cycles) and measured from the chip's
// output by its zero crossings: it must be within 0.5 % of
// frequency register x 985248 / 2^24.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "sound/sid/arcus_chip.h"

namespace {

constexpr double CYCLES_PER_SECOND = 985248.0;
constexpr double SAMPLE_RATE = 44100.0;

std::vector<int> render(arcus_chip &chip, double seconds) {
  std::vector<int> out;
  const double per_sample = CYCLES_PER_SECOND / SAMPLE_RATE;
  double sample_time = 0.0;
  long clocked = 0;
  const long count = static_cast<long>(seconds * SAMPLE_RATE);
  for (long i = 0; i < count; i++) {
    sample_time += per_sample;
    int n = static_cast<int>(sample_time - static_cast<double>(clocked));
    chip.arcus_chip_clock_delta(n);
    clocked += n;
    out.push_back(chip.arcus_chip_output());
  }
  return out;
}

// Frequency from the rising crossings of the signal around its mean,
// interpolated between samples; the first 0.2 s let the envelope and the
// output filter settle.
double measured_frequency(const std::vector<int> &s) {
  const size_t from = static_cast<size_t>(0.2 * SAMPLE_RATE);
  double mean = 0;
  for (size_t i = from; i < s.size(); i++) mean += s[i];
  mean /= static_cast<double>(s.size() - from);
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = from + 1; i < s.size(); i++) {
    double a = s[i - 1] - mean, b = s[i] - mean;
    if (a < 0 && b >= 0) {
      double t = (static_cast<double>(i) - 1 + a / (a - b)) / SAMPLE_RATE;
      if (first < 0) first = t;
      last = t;
      crossings++;
    }
  }
  return crossings < 2 ? 0.0 : (crossings - 1) / (last - first);
}

TEST(ArcusTone, MeasuredFrequencyMatchesTheRegister) {
  struct row {
    int model;
    bool filters;
    uint8_t control;  // waveform and gate
    uint16_t frequency;
  };
  const row rows[] = {
      {0, true, 0x11, 7492},    // triangle, 440 Hz
      {0, false, 0x11, 7492},
      {1, true, 0x21, 7492},    // sawtooth
      {1, false, 0x41, 3746},   // pulse, 220 Hz
      {0, true, 0x21, 29968},   // sawtooth, 1760 Hz
  };
  for (const row &r : rows) {
    SCOPED_TRACE(testing::Message() << "model " << r.model << " filters " << r.filters << " control "
                                    << int(r.control) << " frequency " << r.frequency);
    auto chip = std::make_unique<arcus_chip>();
    chip->arcus_chip_set_model(r.model);
    chip->arcus_chip_enable_filter(r.filters);
    chip->arcus_chip_enable_output_filter(r.filters);
    chip->arcus_chip_write(0, static_cast<uint8_t>(r.frequency & 0xFF));
    chip->arcus_chip_write(1, static_cast<uint8_t>(r.frequency >> 8));
    chip->arcus_chip_write(3, 0x08);  // pulse width 50 %
    chip->arcus_chip_write(5, 0x00);
    chip->arcus_chip_write(6, 0xF0);  // sustain at full level
    chip->arcus_chip_write(24, 0x0F);
    chip->arcus_chip_write(4, r.control);
    std::vector<int> samples = render(*chip, 1.2);
    const double expected = r.frequency * CYCLES_PER_SECOND / 16777216.0;
    const double measured = measured_frequency(samples);
    EXPECT_NEAR(measured, expected, expected * 0.005) << "measured " << measured;
  }
}

}  // namespace
