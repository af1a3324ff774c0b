// The fast engine on its own: the combined-waveform tables' telling rows, the
// noise sequence against a reference shift register, attack times, and the
// corner cases of oscillator, envelope and mix.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sound/sid/fastsid.h"
#include "sound/script_sink.h"
#include "sound/sound.h"

namespace {

// With this clock, one sample at the default rate spans about 44.7 processor cycles.
constexpr int RATE = 22050;
constexpr int CLOCK = 985248;

// Tests put the starting registers into sid_shadow_regs before open() and send later changes
// through fastsid_store. They also set engine fields directly where a state would otherwise take
// many samples to reach.
class FastSid : public ::testing::Test {
 protected:
  // The shadow registers, filter switch, model and clock are globals that outlive a test, so each
  // test starts by putting them back to known values.
  void SetUp() override {
    sidsynth_setup();
    std::memset(sid_shadow_regs, 0, sizeof sid_shadow_regs);
    sid_filters = 0;
    sid_model = 0;
    test_cpu_clock = 1000;
    sound_core.cpu_clk = &test_cpu_clock;  // the engine reads the clock through the core
  }
  void TearDown() override {
    if (e) fastsid_close(e);
  }
  // The old pointer is overwritten, so a test that opens a second engine has to close the first
  // one itself; TearDown closes only the last.
  void open(int rate = RATE) { e = fastsid_open(rate, CLOCK); }
  // Rendering moves the engine on by n samples. Callers that only want the state advanced drop the
  // returned vector.
  std::vector<int16_t> render(int n) {
    std::vector<int16_t> out(static_cast<size_t>(n));
    fastsid_render(e, out.data(), n);
    return out;
  }
  sidsynth_engine *e = nullptr;
};

TEST(FastSidTables, CombinedWaveformsHaveTheirTellingRows) {
  const uint8_t *ts = fastsid_combined_ts;
  for (int i = 0; i <= 125; i++) ASSERT_EQ(ts[i], 0) << i;
  EXPECT_EQ(ts[126], 1);
  EXPECT_EQ(ts[127], 3);
  for (int i = 252; i <= 255; i++) EXPECT_EQ(ts[i], 7) << i;
  for (int i = 4088; i <= 4095; i++) EXPECT_EQ(ts[i], 255) << i;

  const uint8_t *pt = fastsid_combined_pt6581;
  // first stays at -1 until a nonzero entry is met. The strict comparison for max_at keeps the
  // lowest index when the largest value occurs more than once.
  int first = -1, max_at = 0;
  for (int i = 0; i < 512; i++) {
    if (first < 0 && pt[i]) first = i;
    if (pt[i] > pt[max_at]) max_at = i;
  }
  EXPECT_EQ(first, 123);
  EXPECT_EQ(pt[123], 95);
  EXPECT_EQ(max_at, 269);
  EXPECT_EQ(pt[269], 254);
  for (int i = 400; i < 512; i++) ASSERT_EQ(pt[i], 0) << i;

  const uint8_t *pt8 = fastsid_combined_pt8580;
  first = -1, max_at = 0;
  for (int i = 0; i < 4096; i++) {
    if (first < 0 && pt8[i]) first = i;
    if (pt8[i] > pt8[max_at]) max_at = i;
  }
  EXPECT_EQ(first, 510);
  EXPECT_EQ(pt8[510], 28);
  EXPECT_EQ(pt8[511], 63);
  EXPECT_EQ(max_at, 2041);
  EXPECT_EQ(pt8[2041], 255);
  EXPECT_EQ(pt8[4095], 0);

  const uint8_t *ps = fastsid_combined_ps8580;
  EXPECT_EQ(ps[255], 7);
  EXPECT_EQ(ps[511], 31);
  for (int i = 4088; i <= 4095; i++) EXPECT_EQ(ps[i], 255) << i;

  const uint8_t *pts = fastsid_combined_pts8580;
  EXPECT_EQ(pts[1023], 15);
  EXPECT_EQ(pts[2039], 112);
  for (int i = 4091; i <= 4095; i++) EXPECT_EQ(pts[i], 255) << i;
}

// fastsid_build_tables refills the same global tables for the model it is given, so each group of
// checks has to stand between its own call and the next.
TEST(FastSidTables, BasicWaveforms) {
  fastsid_build_tables(0);
  EXPECT_EQ(fastsid_wave_triangle[0], 0);
  // The triangle rises by 16 per entry, 2047 x 16 = 32752, then falls from 32767 by the same step:
  // 32767 - 32752 leaves 15 at the end.
  EXPECT_EQ(fastsid_wave_triangle[2047], 32752);
  EXPECT_EQ(fastsid_wave_triangle[2048], 32767);
  EXPECT_EQ(fastsid_wave_triangle[4095], 15);
  EXPECT_EQ(fastsid_wave_sawtooth[4095], 32760);
  EXPECT_EQ(fastsid_wave_pulse[4095], 0);
  EXPECT_EQ(fastsid_wave_pulse[4096], 0x7FFF);
  // The upper 4096 entries are those with the pulse high. The MOS6581 source has 512 entries, each
  // spread over 8 places, so entry 123 begins at 4096 + 984, and its byte 95 is scaled by 128 to
  // 15 bits.
  EXPECT_EQ(fastsid_wave_pulse_tri[4096 + 123 * 8], 95 * 128);
  EXPECT_EQ(fastsid_wave_pulse_saw[4096 + 4095], 0);  // 6581: silent
  fastsid_build_tables(1);
  EXPECT_EQ(fastsid_wave_pulse_saw[4096 + 4095], 255 * 128);
  // The table for this model has 4096 entries and is indexed one to one, so source entry 511 with
  // value 63 lands at 4096 + 511.
  EXPECT_EQ(fastsid_wave_pulse_tri[4096 + 511], 63 * 128);
}

// A 23-bit shift register clocked one step at a time, fed back from bits 22 and 17.
struct ReferenceNoise {
  uint32_t r = 0x7FFFF8;
  // The mask drops the bit shifted out of position 22. From the start value bits 22 and 17 are
  // both 1, so a 0 is fed in and the register becomes 0x7FFFF0.
  void step() { r = ((r << 1) | (((r >> 22) ^ (r >> 17)) & 1)) & 0x7FFFFF; }
  // Gathers eight taps with bit 22 as the top bit of the result and bit 2 as the lowest. The start
  // value has all of them set but bit 2, which gives 0xFE.
  uint8_t byte() const {
    const int bits[8] = {22, 20, 16, 13, 11, 7, 4, 2};
    uint8_t b = 0;
    for (int i = 0; i < 8; i++) b = static_cast<uint8_t>(b << 1 | ((r >> bits[i]) & 1));
    return b;
  }
};

TEST(FastSidNoise, SixteenStepsAtOnceMatchSingleSteps) {
  ReferenceNoise ref;
  uint32_t fast = NOISE_RESET;
  for (int n = 0; n < 200; n++) {
    for (int m = 0; m < 16; m++) {
      // The partial steps run on a copy, so ref stays on the 16-step boundary that fast stands
      // for.
      ReferenceNoise part = ref;
      for (int k = 0; k < m; k++) part.step();
      // Only the low 23 bits belong to the shift register, so anything the engine's word holds
      // above them is masked off.
      ASSERT_EQ(fastsid_noise_partial(fast, static_cast<uint32_t>(m)) & 0x7FFFFF, part.r) << n << " " << m;
    }
    for (int k = 0; k < 16; k++) ref.step();
    fast = fastsid_noise_16(fast);
    ASSERT_EQ(fast & 0x7FFFFF, ref.r) << n;
  }
}

TEST_F(FastSid, NoiseSequenceFromResetMatchesTheReference) {
  // Voice 3 noise at a frequency that wraps about every 1.4 samples.
  sid_shadow_regs[14] = 0x00;
  sid_shadow_regs[15] = 0x40;
  sid_shadow_regs[18] = 0x80;
  open();
  const sidsynth_voice &v = e->voices[2];
  // Each wrap of the phase clocks the register 16 times; between wraps the
  // top 4 phase bits say how many further steps the output already shows.
  ReferenceNoise ref;
  // The sum is kept in 64 bits so that the carry out of the 32-bit phase stays visible as a wrap.
  uint64_t phase = 0;
  for (int s = 0; s < 3000; s++) {
    render(1);
    phase += v.phase_step;
    if (phase >= 0x100000000ull) {
      phase -= 0x100000000ull;
      for (int k = 0; k < 16; k++) ref.step();
    }
    ReferenceNoise at = ref;
    for (uint64_t k = 0; k < (phase >> 28); k++) at.step();
    // The wave value is 15 bits wide with the noise byte at its top, so shifting by 7 brings back
    // the byte.
    ASSERT_EQ(fastsid_voice_wave(&v) >> 7, at.byte()) << "sample " << s;
  }
}

TEST_F(FastSid, AttackTimesToPeak) {
  // Twice the table's half times, in milliseconds.
  const int attacks[] = {0, 2, 5, 8, 10};
  for (int a : attacks) {
    std::memset(sid_shadow_regs, 0, sizeof sid_shadow_regs);
    sid_shadow_regs[5] = static_cast<uint8_t>(a << 4);
    sid_shadow_regs[6] = 0xF0;
    sid_shadow_regs[4] = 0x01;
    sid_shadow_regs[24] = 0x0F;
    if (e) fastsid_close(e);
    // At 44100 a sample lasts about 0.023 ms, so counting in whole samples adds little error even
    // to a short attack.
    open(44100);
    e->voices[0].gate_changed = 1;  // the gate was seen rising
    e->voices[0].update = 1;
    int samples = 0;
    // The limit of 20 seconds of samples ends the loop if the envelope never leaves its attack;
    // the time check then fails instead of the test hanging.
    while (e->voices[0].env_state == ENV_ATTACK && samples < 44100 * 20) {
      render(1);
      samples++;
    }
    const double ms = samples * 1000.0 / 44100;
    const double want = 2.0 * fastsid_attack_times[a];
    EXPECT_NEAR(ms, want, want * 0.10) << "attack " << a;
  }
}

// Noise is selected and the gate is on, but the noise register is clocked by the moving phase, so
// at frequency 0 neither may change.
TEST_F(FastSid, FrequencyZeroStandsStill) {
  sid_shadow_regs[4] = 0x81;
  sid_shadow_regs[6] = 0xF0;
  open();
  const uint32_t noise = e->voices[0].noise_reg;
  render(500);
  EXPECT_EQ(e->voices[0].phase, 0u);
  EXPECT_EQ(e->voices[0].noise_reg, noise);
}

TEST_F(FastSid, TestBitWithPulseIsConstant) {
  sid_shadow_regs[0] = 0x00;
  sid_shadow_regs[1] = 0x20;
  sid_shadow_regs[4] = 0x49;  // pulse, test, gate
  sid_shadow_regs[6] = 0xF0;
  sid_shadow_regs[24] = 0x0F;
  open();
  // The envelope is put at its full sustain level by hand. An attack still running would change
  // the samples and hide whether the waveform itself is constant.
  e->voices[0].env_counter = e->sustain_levels[15];
  sidsynth_envelope_step(&e->voices[0], ENV_SUSTAIN);
  std::vector<int16_t> s = render(100);
  EXPECT_EQ(e->voices[0].phase, 0u);
  EXPECT_EQ(fastsid_voice_wave(&e->voices[0]), 0x7FFFu);
  for (int16_t v : s) EXPECT_EQ(v, s.back());
}

// A register of zero feeds back 0 xor 0 and can never leave zero by being clocked. That is why
// returning to plain noise is not enough and the test bit has to reload it.
TEST_F(FastSid, NoiseWithAnotherWaveformLocksTheNoiseRegister) {
  // This frequency wraps the phase about once in 23 samples, so the 100 samples below would clock
  // a live register through several wraps.
  sid_shadow_regs[1] = 0x40;
  sid_shadow_regs[4] = 0x90;  // noise + triangle
  open();
  EXPECT_EQ(e->voices[0].noise_reg, 0u);
  render(10);
  fastsid_store(e, 4, 0x80);  // back to plain noise: still silent
  render(100);
  EXPECT_EQ(fastsid_voice_wave(&e->voices[0]), 0u);
  fastsid_store(e, 4, 0x88);  // the test bit resets it
  render(1);
  fastsid_store(e, 4, 0x80);
  render(100);
  EXPECT_NE(e->voices[0].noise_reg & 0x7FFFFF, 0u);
}

TEST_F(FastSid, GateInReleaseRestartsTheAttackFromTheLevel) {
  sid_shadow_regs[5] = 0x00;
  sid_shadow_regs[6] = 0xF8;
  sid_shadow_regs[4] = 0x00;
  open();
  sidsynth_voice &v = e->voices[0];
  // A level and state are forced that the envelope did not reach by itself, so the restart point
  // is known exactly.
  v.env_counter = 0x20000000;
  v.env_state = ENV_RELEASE;
  fastsid_store(e, 4, 0x01);
  render(1);
  EXPECT_EQ(v.env_state, ENV_ATTACK);
  // One sample adds exactly one attack step to the old level; an attack starting over from zero
  // would give rates[0] alone.
  EXPECT_EQ(v.env_counter, 0x20000000u + e->rates[0]);
  // Gate off and on again between two render calls: the attack restarts.
  render(200);
  // 200 samples are about 9 ms, enough for the fastest attack to end. Were it still running, the
  // last check would hold without any restart.
  ASSERT_NE(v.env_state, ENV_ATTACK);
  fastsid_store(e, 4, 0x00);
  fastsid_store(e, 4, 0x01);
  render(1);
  EXPECT_EQ(v.env_state, ENV_ATTACK);
}

// Attack and decay are 0, the fastest, so 2000 samples, about 91 ms, bring the envelope to its
// sustain level before the register is changed.
TEST_F(FastSid, SustainChangesDuringSustain) {
  sid_shadow_regs[5] = 0x00;
  sid_shadow_regs[6] = 0x80;
  sid_shadow_regs[4] = 0x01;
  open();
  sidsynth_voice &v = e->voices[0];
  v.gate_changed = 1;
  v.update = 1;
  render(2000);
  ASSERT_EQ(v.env_state, ENV_SUSTAIN);
  const uint32_t level = v.env_counter;
  EXPECT_LE(level, e->sustain_levels[8]);
  fastsid_store(e, 6, 0xC0);  // raised: the level stays
  render(100);
  EXPECT_EQ(v.env_counter, level);
  EXPECT_EQ(v.env_state, ENV_SUSTAIN);
  fastsid_store(e, 6, 0x40);  // lowered: decays to it
  render(1);
  EXPECT_EQ(v.env_state, ENV_DECAY);
  // The decay ends at or just below the new level, hence the comparison with less or equal rather
  // than equality.
  render(5000);
  EXPECT_EQ(v.env_state, ENV_SUSTAIN);
  EXPECT_LE(v.env_counter, e->sustain_levels[4]);
}

TEST_F(FastSid, VolumeZeroIsSilentAndSilentChipStepsWithVolume) {
  sid_shadow_regs[1] = 0x10;
  sid_shadow_regs[4] = 0x21;
  sid_shadow_regs[6] = 0xF0;
  open();
  for (int16_t v : render(300)) ASSERT_EQ(v, 0);
  // The second part needs an engine opened with other registers. This one is closed here because
  // open() replaces the pointer.
  fastsid_close(e);
  std::memset(sid_shadow_regs, 0, sizeof sid_shadow_regs);
  sid_shadow_regs[24] = 0x07;
  open();
  // With all voices off the output is a constant offset in proportion to the volume: volume 7
  // gives -10752, and volume 0 gave the zeros above.
  for (int16_t v : render(10)) ASSERT_EQ(v, -1536 * 7);
}

TEST_F(FastSid, PulseSawtoothIsSilentOnThe6581) {
  sid_shadow_regs[1] = 0x10;
  sid_shadow_regs[3] = 0x08;
  sid_shadow_regs[4] = 0x60;
  open();
  // At this frequency 500 samples cover more than five periods, so both the low and the high part
  // of the 50 % pulse are seen. The second loop does the same with the triangle added.
  for (int i = 0; i < 500; i++) {
    render(1);
    ASSERT_EQ(fastsid_voice_wave(&e->voices[0]), 0u);
  }
  fastsid_store(e, 4, 0x70);
  for (int i = 0; i < 500; i++) {
    render(1);
    ASSERT_EQ(fastsid_voice_wave(&e->voices[0]), 0u);
  }
}

TEST_F(FastSid, RingAndSyncFollowTheOtherVoice) {
  // Voice 1 triangle ring-modulated by voice 3; voice 2 synchronised by voice 1.
  sid_shadow_regs[0] = 0x00;
  sid_shadow_regs[1] = 0x30;
  sid_shadow_regs[4] = 0x14;
  sid_shadow_regs[8] = 0x05;
  sid_shadow_regs[11] = 0x22;
  sid_shadow_regs[15] = 0x11;
  open();
  const sidsynth_voice &v0 = e->voices[0], &v1 = e->voices[1], &v2 = e->voices[2];
  for (int i = 0; i < 2000; i++) {
    // The phase before the sample is kept because a wrap shows only as a phase smaller than it
    // was.
    const uint32_t p0 = v0.phase;
    render(1);
    const uint32_t plain = fastsid_wave_triangle[v0.phase >> 20];
    // Ring modulation inverts all 15 bits of the triangle while the top bit of the modulating
    // phase is set. The table is indexed by the top 12 bits of the voice's own phase.
    ASSERT_EQ(fastsid_voice_wave(&v0), plain ^ ((v2.phase >> 31) ? 0x7FFFu : 0u)) << i;
    if (v0.phase < p0) {
      ASSERT_EQ(v1.phase, 0u) << i;  // voice 0 wrapped: voice 1 reset
    }
  }
}

TEST_F(FastSid, Osc3ReadPlacesTheReadInsideTheSample) {
  sid_shadow_regs[14] = 0x00;
  sid_shadow_regs[15] = 0x10;
  sid_shadow_regs[18] = 0x20;
  open();
  render(3);
  // No sound core open: no pending samples, the current phase is read.
  EXPECT_EQ(fastsid_read(e, 27), static_cast<int>((e->voices[2].phase >> 20) * 8 >> 7 & 255));
  EXPECT_EQ(fastsid_read(e, 28), static_cast<int>(e->voices[2].env_counter >> 23));
  EXPECT_EQ(fastsid_read(e, 25), 255);
}

TEST_F(FastSid, FilterStaysFiniteAtExtremeSettings) {
  sid_filters = 1;
  // The type runs through every nonzero mix of the three filter mode bits, 4 to 6 of register 24,
  // with full volume below them.
  for (int type = 1; type < 8; type++) {
    std::memset(sid_shadow_regs, 0, sizeof sid_shadow_regs);
    for (int n = 0; n < 3; n++) {
      sid_shadow_regs[7 * n + 1] = static_cast<uint8_t>(0x20 + 0x30 * n);
      sid_shadow_regs[7 * n + 4] = 0x81;
      sid_shadow_regs[7 * n + 6] = 0xF0;
    }
    // Registers 21 and 22 set the highest cutoff; register 23 sets the highest resonance and sends
    // all three voices through the filter.
    sid_shadow_regs[21] = 7;
    sid_shadow_regs[22] = 0xFF;
    sid_shadow_regs[23] = 0xF7;
    sid_shadow_regs[24] = static_cast<uint8_t>(type << 4 | 15);
    if (e) fastsid_close(e);
    // The low rate makes the highest cutoff as large as possible against the sample rate, which is
    // where a recursive filter is hardest to keep stable.
    open(8000);
    for (int n = 0; n < 3; n++) {
      e->voices[n].gate_changed = 1;
      e->voices[n].update = 1;
    }
    render(20000);
    for (const sidsynth_voice &v : e->voices) {
      // A floating-point value differs from itself only when it is NaN, and a NaN in the filter
      // state would persist through later samples, so checking once at the end is enough.
      EXPECT_TRUE(v.lp == v.lp && v.bp == v.bp) << type;
    }
  }
}

}  // namespace
