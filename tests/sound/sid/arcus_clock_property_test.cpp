// Clocking n cycles in one call against n single cycles, over random register
// settings: the accumulators always agree; with a filter stage on (steps of at
// most 8 cycles) the noise registers and envelopes agree too, except an
// envelope whose count equals its rate limit when the run starts.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>

#include "sound/sid/arcus_chip.h"

namespace {

struct case_rng {
  std::mt19937 gen{0x5EED1234u};  // its sequence is fixed by the standard
  uint32_t next(uint32_t below) { return gen() % below; }
  uint8_t byte() { return static_cast<uint8_t>(gen() & 0xFF); }
};

// Random registers; the test bit is set in one CONTROL write of eight.
void write_random_registers(arcus_chip &a, arcus_chip &b, case_rng &rng) {
  for (int r = 0; r < 25; r++) {
    uint8_t value = rng.byte();
    if (r % 7 == 4 && r < 21 && rng.next(8) != 0) value &= 0xF7;
    if ((r % 7 == 1) && r < 21 && rng.next(4) == 0) value = static_cast<uint8_t>(rng.next(3));  // slow voices
    a.arcus_chip_write(r, value);
    b.arcus_chip_write(r, value);
  }
}

bool count_at_limit(const arcus_envelope &env) { return (env.rate_count & 0x7FFF) == env.rate_limit; }

TEST(ArcusClockProperty, DeltaEqualsSingleCycles) {
  case_rng rng;
  int compared_noise = 0, compared_envelopes = 0, skipped_envelopes = 0;
  for (int c = 0; c < 10000; c++) {
    auto a = std::make_unique<arcus_chip>();
    auto b = std::make_unique<arcus_chip>();
    const uint32_t filters = rng.next(4);  // bit 0 filter, bit 1 output filter
    for (arcus_chip *chip : {a.get(), b.get()}) {
      chip->arcus_chip_set_model(static_cast<int>(rng.gen() & 1));
      chip->arcus_chip_enable_filter(filters & 1);
      chip->arcus_chip_enable_output_filter(filters & 2);
    }
    // Equal states from a warm-up that both chips share, then fresh registers.
    write_random_registers(*a, *b, rng);
    const int warm = static_cast<int>(rng.next(40000));
    a->arcus_chip_clock_delta(warm);
    b->arcus_chip_clock_delta(warm);
    write_random_registers(*a, *b, rng);

    bool at_limit[3];
    for (int v = 0; v < 3; v++) at_limit[v] = count_at_limit(a->voices[v].envelope);
    const int n = 1 + static_cast<int>(rng.next(rng.next(4) == 0 ? 20000 : 600));
    a->arcus_chip_clock_delta(n);
    for (int i = 0; i < n; i++) b->arcus_chip_clock();

    for (int v = 0; v < 3; v++) {
      const arcus_oscillator &oa = a->voices[v].oscillator, &ob = b->voices[v].oscillator;
      ASSERT_EQ(oa.accumulator, ob.accumulator) << "case " << c << " voice " << v << " n " << n;
      if (filters == 0) continue;
      ASSERT_EQ(oa.noise_lfsr, ob.noise_lfsr) << "case " << c << " voice " << v << " n " << n;
      compared_noise++;
      if (at_limit[v]) {
        skipped_envelopes++;
        continue;
      }
      const arcus_envelope &ea = a->voices[v].envelope, &eb = b->voices[v].envelope;
      ASSERT_EQ(ea.rate_count, eb.rate_count) << "case " << c << " voice " << v << " n " << n;
      ASSERT_EQ(ea.exp_count, eb.exp_count) << "case " << c << " voice " << v;
      ASSERT_EQ(ea.level, eb.level) << "case " << c << " voice " << v;
      ASSERT_EQ(ea.frozen_at_zero, eb.frozen_at_zero) << "case " << c << " voice " << v;
      ASSERT_EQ(ea.adsr_phase, eb.adsr_phase) << "case " << c << " voice " << v;
      compared_envelopes++;
    }
    ASSERT_EQ(a->bus_byte, b->bus_byte);
    ASSERT_EQ(a->bus_byte_life, b->bus_byte_life);
  }
  // Most cases compare everything.
  EXPECT_GT(compared_noise, 20000);
  EXPECT_GT(compared_envelopes, 20000);
  EXPECT_LT(skipped_envelopes, 500);
}

// With both stages off a sub-step is the whole call: the accumulators still
// agree, and so does the noise register while the advance stays below 0x80000.
TEST(ArcusClockProperty, UnfilteredNoiseAgreesForShortAdvances) {
  case_rng rng;
  for (int c = 0; c < 2000; c++) {
    auto a = std::make_unique<arcus_chip>();
    auto b = std::make_unique<arcus_chip>();
    for (arcus_chip *chip : {a.get(), b.get()}) {
      chip->arcus_chip_enable_filter(false);
      chip->arcus_chip_enable_output_filter(false);
    }
    write_random_registers(*a, *b, rng);
    int n = 1 + static_cast<int>(rng.next(8));
    for (const arcus_voice &v : a->voices)
      if (static_cast<uint64_t>(n) * v.oscillator.frequency >= 0x80000) n = 1;
    for (int step = 0; step < 50; step++) {
      a->arcus_chip_clock_delta(n);
      for (int i = 0; i < n; i++) b->arcus_chip_clock();
    }
    for (int v = 0; v < 3; v++) {
      ASSERT_EQ(a->voices[v].oscillator.accumulator, b->voices[v].oscillator.accumulator) << c;
      ASSERT_EQ(a->voices[v].oscillator.noise_lfsr, b->voices[v].oscillator.noise_lfsr) << c;
    }
  }
}

}  // namespace
