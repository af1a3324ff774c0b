// Envelope generator: attack and release timing, the exponential divider, the
// frozen-at-zero rule, the rate counter's run past 0x7FFF and the two clocking
// forms.
#include <gtest/gtest.h>

#include "sound/sid/arcus_envelope.h"

namespace {

// Gate on with the given registers, the rate counter at 0.
arcus_envelope started(uint8_t attack_decay, uint8_t sustain_release) {
  arcus_envelope env;
  env.arcus_envelope_write_attack_decay(attack_decay);
  env.arcus_envelope_write_sustain_release(sustain_release);
  env.arcus_envelope_write_control(1);
  return env;
}

void clock_single(arcus_envelope &env, uint32_t cycles) {
  for (uint32_t i = 0; i < cycles; i++) env.arcus_envelope_clock();
}

// Rate events of each level step in release, leaving the given level.
uint32_t divider_of(uint32_t level) {
  if (level >= 94) return 1;
  if (level >= 55) return 2;
  if (level >= 27) return 4;
  if (level >= 15) return 8;
  if (level >= 7) return 16;
  return 30;
}

TEST(ArcusEnvelope, ResetState) {
  arcus_envelope env;
  EXPECT_EQ(env.adsr_phase, arcus_envelope::ENV_RELEASE);
  EXPECT_EQ(env.level, 0u);
  EXPECT_TRUE(env.frozen_at_zero);
  EXPECT_EQ(env.rate_limit, 9u);
  EXPECT_FALSE(env.gate);
}

TEST(ArcusEnvelope, AttackZeroPeaksAtCycle2295BothForms) {
  arcus_envelope single = started(0x00, 0xF0);
  clock_single(single, 2294);
  EXPECT_EQ(single.level, 254u);
  EXPECT_EQ(single.adsr_phase, arcus_envelope::ENV_ATTACK);
  single.arcus_envelope_clock();
  EXPECT_EQ(single.level, 255u);
  EXPECT_EQ(single.adsr_phase, arcus_envelope::ENV_DECAY_SUSTAIN);
  EXPECT_EQ(single.rate_count, 0u);

  arcus_envelope delta = started(0x00, 0xF0);
  delta.arcus_envelope_clock_delta(2294);
  EXPECT_EQ(delta.level, 254u);
  delta.arcus_envelope_clock_delta(1);
  EXPECT_EQ(delta.level, 255u);
  EXPECT_EQ(delta.adsr_phase, arcus_envelope::ENV_DECAY_SUSTAIN);

  // The delta form passes the decay period on at once: decay 0x5 after the peak.
  arcus_envelope chunked = started(0x05, 0x00);
  chunked.arcus_envelope_clock_delta(2295 + 220 - 1);
  EXPECT_EQ(chunked.level, 255u);
  chunked.arcus_envelope_clock_delta(1);
  EXPECT_EQ(chunked.level, 254u);
}

TEST(ArcusEnvelope, SustainHoldsAndDecayFreezesAtZero) {
  arcus_envelope hold = started(0x00, 0xF0);
  clock_single(hold, 2295 + 9 * 1000);
  EXPECT_EQ(hold.level, 255u);

  arcus_envelope mid = started(0x00, 0x80);  // sustain 0x88
  mid.arcus_envelope_clock_delta(2295 + 9 * 2000);
  EXPECT_EQ(mid.level, 0x88u);

  arcus_envelope down = started(0x00, 0x00);
  down.arcus_envelope_clock_delta(2295 + 9 * 756 - 1);
  EXPECT_EQ(down.level, 1u);
  down.arcus_envelope_clock_delta(1);
  EXPECT_EQ(down.level, 0u);
  EXPECT_TRUE(down.frozen_at_zero);
  down.arcus_envelope_clock_delta(100000);
  EXPECT_EQ(down.level, 0u);
}

TEST(ArcusEnvelope, DecayOnlyMovesDown) {
  arcus_envelope env = started(0x00, 0x80);
  env.arcus_envelope_clock_delta(2295 + 9 * 2000);
  ASSERT_EQ(env.level, 0x88u);
  // A sustain level above the level does not raise it: the level below it
  // keeps falling, down to 0.
  env.arcus_envelope_write_sustain_release(0xF0);
  env.arcus_envelope_clock_delta(9 * 2);
  EXPECT_LT(env.level, 0x88u);
  env.arcus_envelope_clock_delta(9 * 3000);
  EXPECT_EQ(env.level, 0u);
  EXPECT_TRUE(env.frozen_at_zero);
}

// Release from 255: every level step takes its divider's count of rate periods.
TEST(ArcusEnvelope, ReleaseStepsCountExactly) {
  for (uint8_t release : {0, 1, 3}) {
    SCOPED_TRACE(int(release));
    const uint32_t period = envelope_rate_table[release];
    arcus_envelope env = started(0x00, static_cast<uint8_t>(0xF0 | release));
    clock_single(env, 2295);
    ASSERT_EQ(env.level, 255u);
    ASSERT_EQ(env.rate_count, 0u);
    env.arcus_envelope_write_control(0);
    arcus_envelope delta = env;
    uint32_t cycle = 0, expected_at = 0;
    for (uint32_t level = 255; level > 0; level--) {
      expected_at += divider_of(level) * period;
      while (env.level == level) {
        env.arcus_envelope_clock();
        cycle++;
        ASSERT_LE(cycle, expected_at);
      }
      ASSERT_EQ(cycle, expected_at) << "leaving level " << level;
      ASSERT_EQ(env.level, level - 1);
    }
    EXPECT_EQ(cycle, 756 * period);
    EXPECT_TRUE(env.frozen_at_zero);
    delta.arcus_envelope_clock_delta(756 * period - 1);
    EXPECT_EQ(delta.level, 1u);
    delta.arcus_envelope_clock_delta(1);
    EXPECT_EQ(delta.level, 0u);
    clock_single(env, 100 * period);
    EXPECT_EQ(env.level, 0u);
  }
}

// A limit lowered below the count: the counter runs past 0x7FFF and the next
// event comes 0x8000 + 2 x limit - 1 - count cycles after the change.
TEST(ArcusEnvelope, LoweredLimitDelaysNextEvent) {
  struct row {
    uint32_t count;
    uint8_t attack;
  };
  const row rows[] = {{1000, 0}, {31250, 0}, {10, 0}, {5000, 8}, {393, 8}, {20000, 13}};
  for (const row &r : rows) {
    SCOPED_TRACE(r.count);
    const uint32_t limit = envelope_rate_table[r.attack];
    const uint32_t delay = 0x8000 + 2 * limit - 1 - r.count;
    for (bool single : {true, false}) {
      arcus_envelope env = started(0xF0, 0xF0);  // attack period 31251
      env.arcus_envelope_clock_delta(r.count);
      ASSERT_EQ(env.rate_count, r.count);
      env.arcus_envelope_write_attack_decay(static_cast<uint8_t>(r.attack << 4));
      if (single) {
        uint32_t cycles = 0;
        while (env.level == 0 && cycles <= delay) {
          env.arcus_envelope_clock();
          cycles++;
        }
        EXPECT_EQ(cycles, delay);
      } else {
        env.arcus_envelope_clock_delta(delay - 1);
        EXPECT_EQ(env.level, 0u);
        env.arcus_envelope_clock_delta(1);
      }
      EXPECT_EQ(env.level, 1u);
      EXPECT_EQ(env.rate_count, 0u);
    }
  }
}

// A count equal to the new limit: the delta form makes the event at once, the
// single form runs on past the limit.
TEST(ArcusEnvelope, CountEqualToLimitDiffersByForm) {
  arcus_envelope delta = started(0xF0, 0xF0);
  delta.arcus_envelope_clock_delta(9);
  delta.arcus_envelope_write_attack_decay(0x00);
  arcus_envelope single = delta;
  delta.arcus_envelope_clock_delta(1);
  EXPECT_EQ(delta.level, 1u);
  EXPECT_EQ(delta.rate_count, 1u);

  clock_single(single, 0x8000 + 9 - 2);
  EXPECT_EQ(single.level, 0u);
  single.arcus_envelope_clock();
  EXPECT_EQ(single.level, 1u);
}

TEST(ArcusEnvelope, GateEdgesAndWraps) {
  // Gate reopened at 255: the next attack step wraps to 0 and freezes there.
  arcus_envelope env = started(0x00, 0xF0);
  env.arcus_envelope_clock_delta(2295);
  env.arcus_envelope_write_control(0);
  env.arcus_envelope_write_control(1);
  env.arcus_envelope_clock_delta(9);
  EXPECT_EQ(env.level, 0u);
  EXPECT_TRUE(env.frozen_at_zero);
  env.arcus_envelope_clock_delta(9 * 50);
  EXPECT_EQ(env.level, 0u);
  env.arcus_envelope_write_control(0);
  env.arcus_envelope_write_control(1);  // a new gate edge thaws it
  env.arcus_envelope_clock_delta(9 * 10);
  EXPECT_EQ(env.level, 10u);

  // Gate closed at level 0 before the first attack step: release wraps to 255.
  arcus_envelope early = started(0x00, 0x00);
  early.arcus_envelope_clock_delta(5);
  early.arcus_envelope_write_control(0);
  early.arcus_envelope_clock_delta(4);
  EXPECT_EQ(early.level, 255u);
  EXPECT_FALSE(early.frozen_at_zero);
}

TEST(ArcusEnvelope, RateRegistersTakeEffectByPhase) {
  arcus_envelope env = started(0xF0, 0x00);
  EXPECT_EQ(env.rate_limit, 31251u);
  env.arcus_envelope_write_attack_decay(0x2A);  // attack changed during attack: at once
  EXPECT_EQ(env.rate_limit, 63u);
  env.arcus_envelope_write_sustain_release(0x0F);  // release: only from the release on
  EXPECT_EQ(env.rate_limit, 63u);
  env.arcus_envelope_clock_delta(63 * 255);
  EXPECT_EQ(env.adsr_phase, arcus_envelope::ENV_DECAY_SUSTAIN);
  EXPECT_EQ(env.rate_limit, 1954u);
  env.arcus_envelope_write_attack_decay(0x23);  // decay during decay: at once
  EXPECT_EQ(env.rate_limit, 95u);
  env.arcus_envelope_write_control(0);
  EXPECT_EQ(env.rate_limit, 31251u);
  env.arcus_envelope_write_attack_decay(0x00);  // ignored in release
  EXPECT_EQ(env.rate_limit, 31251u);
}

TEST(ArcusEnvelope, Tables) {
  EXPECT_EQ(exp_divider_table[0], 1);
  for (uint32_t level = 1; level < 256; level++) EXPECT_EQ(exp_divider_table[level], divider_of(level));
  for (int s = 0; s < 16; s++) EXPECT_EQ(sustain_table[s], 0x11 * s);
}

}  // namespace
