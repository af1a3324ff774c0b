// The chip: register map, bus byte, waveform outputs, test bit, ring
// modulation, hard sync with its exception, output levels and the state record.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "sound/sid/arcus_chip.h"

namespace {

// A new chip per test, and per pass in the loops over clocking forms, so that registers, phases
// and the bus byte's life start from the constructed state. It lives on the heap and its
// oscillators point at one another, so the tests pass it by reference and never copy it.
std::unique_ptr<arcus_chip> new_chip() { return std::make_unique<arcus_chip>(); }

// The sync links form a ring: voice 1 is driven by voice 3, voice 2 by voice 1 and voice 3 by
// voice 2. sync_to is the same ring read the other way, so a change to one pointer set needs the
// matching change in the other.
TEST(ArcusChip, SyncLinksAndConstructedState) {
  auto chip = new_chip();
  arcus_oscillator *o[3] = {&chip->voices[0].oscillator, &chip->voices[1].oscillator,
                            &chip->voices[2].oscillator};
  EXPECT_EQ(o[0]->sync_from, o[2]);
  EXPECT_EQ(o[1]->sync_from, o[0]);
  EXPECT_EQ(o[2]->sync_from, o[1]);
  EXPECT_EQ(o[2]->sync_to, o[0]);
  EXPECT_EQ(o[0]->sync_to, o[1]);
  EXPECT_EQ(o[1]->sync_to, o[2]);
  EXPECT_EQ(o[0]->combined_st, wave6581_st);
  EXPECT_TRUE(chip->filter.enabled);
  EXPECT_TRUE(chip->output_filter.enabled);
  // Model 1 must switch the combined-waveform tables of all three oscillators, and model 0 must
  // bring the 6581 tables back. A different table is checked at each step, so between them st, ps
  // and pst are covered.
  chip->arcus_chip_set_model(1);
  for (arcus_oscillator *osc : o) EXPECT_EQ(osc->combined_ps, wave8580_ps);
  chip->arcus_chip_set_model(0);
  for (arcus_oscillator *osc : o) EXPECT_EQ(osc->combined_pst, wave6581_pst);
}

TEST(ArcusChip, RegisterWritesReachTheirParts) {
  auto chip = new_chip();
  // A voice's registers start at 7 times its index: register 16 is 2 * 7 + 2, the third register
  // of voice 3.
  chip->arcus_chip_write(7, 0x34);    // voice 2 FREQ LO
  chip->arcus_chip_write(8, 0x12);    // FREQ HI
  chip->arcus_chip_write(16, 0xCD);   // voice 3 PW LO
  chip->arcus_chip_write(17, 0xAB);   // PW HI: low nibble only
  chip->arcus_chip_write(5, 0x9A);    // voice 1 ATTACK/DECAY
  chip->arcus_chip_write(20, 0x3C);   // voice 3 SUSTAIN/RELEASE
  // 0x47 splits into waveform 4 in the high nibble and ring (4), sync (2) and gate (1) in the low
  // one. The gate going from 0 to 1 also starts the attack phase.
  chip->arcus_chip_write(11, 0x47);   // voice 2 CONTROL: pulse, ring, sync, gate
  EXPECT_EQ(chip->voices[1].oscillator.frequency, 0x1234u);
  EXPECT_EQ(chip->voices[2].oscillator.pulse_width, 0xBCDu);
  EXPECT_EQ(chip->voices[0].envelope.attack, 9);
  EXPECT_EQ(chip->voices[0].envelope.decay, 10);
  EXPECT_EQ(chip->voices[2].envelope.sustain, 3);
  EXPECT_EQ(chip->voices[2].envelope.release, 12);
  EXPECT_EQ(chip->voices[1].oscillator.waveform, 4u);
  EXPECT_TRUE(chip->voices[1].oscillator.ring_bit);
  EXPECT_TRUE(chip->voices[1].oscillator.sync_bit);
  EXPECT_TRUE(chip->voices[1].envelope.gate);
  EXPECT_EQ(chip->voices[1].envelope.adsr_phase, arcus_envelope::ENV_ATTACK);
  // 0xDA is 1101 1010 in binary: bit 7 turns voice 3 off, bits 4-6 give mode 5 and the low nibble
  // gives volume 10.
  chip->arcus_chip_write(24, 0xDA);
  EXPECT_TRUE(chip->filter.voice3_off);
  EXPECT_EQ(chip->filter.mode_bits, 5u);
  EXPECT_EQ(chip->filter.volume, 10u);
}

TEST(ArcusChip, BusByteFadesAfter8192Cycles) {
  for (bool single : {true, false}) {
    auto chip = new_chip();
    chip->arcus_chip_write(12, 0x11);
    arcus_chip_snapshot before = chip->arcus_chip_read_state();
    chip->arcus_chip_write(30, 0x5A);  // only the bus byte
    arcus_chip_snapshot after = chip->arcus_chip_read_state();
    // Only the 25 writable registers are compared. The entries from 25 up are read values, and
    // some of them follow the bus byte that was just changed.
    EXPECT_EQ(std::memcmp(before.registers, after.registers, 25), 0);
    // Write-only and unused registers answer with the last byte written to any register, here
    // 0x5A. Registers 25 and 26 have a fixed answer of 0xFF instead.
    for (int reg : {0, 4, 24, 29, 31}) EXPECT_EQ(chip->arcus_chip_read(reg), 0x5A) << reg;
    EXPECT_EQ(chip->arcus_chip_read(25), 0xFF);
    EXPECT_EQ(chip->arcus_chip_read(26), 0xFF);
    if (single)
      for (int i = 0; i < 8191; i++) chip->arcus_chip_clock();
    else
      chip->arcus_chip_clock_delta(8191);
    // This read falls on the last cycle of the byte's life and must not prolong it: the very next
    // cycle, the 8192nd, clears the byte.
    EXPECT_EQ(chip->arcus_chip_read(0), 0x5A);
    if (single)
      chip->arcus_chip_clock();
    else
      chip->arcus_chip_clock_delta(1);
    EXPECT_EQ(chip->arcus_chip_read(0), 0);
    EXPECT_EQ(chip->bus_byte_life, 0);
    // A step of zero or fewer cycles must leave the life counter at 0 rather than move it below
    // zero or back up.
    chip->arcus_chip_clock_delta(0);
    chip->arcus_chip_clock_delta(-5);
    EXPECT_EQ(chip->bus_byte_life, 0);
  }
}

TEST(ArcusChip, WaveformOutputs) {
  auto chip = new_chip();
  arcus_oscillator &osc = chip->voices[0].oscillator;
  // The top 12 bits, 0x9AB, are the sawtooth value and the number compared with the pulse width.
  // Bit 23 is set, so the triangle is inverted: the 24-bit complement is 0x654321, and shifted
  // right by 11 and cut to 12 bits it gives 0xCA8. The pulse and triangle table is indexed by half
  // of that, 0x654.
  osc.accumulator = 0x9ABCDE;
  osc.pulse_width = 0x9AB;
  struct row {
    uint8_t control;
    uint32_t out;
  };
  const row rows[] = {
      {0x00, 0},
      {0x10, (~0x9ABCDEu >> 11) & 0xFFF},  // triangle, falling half
      {0x20, 0x9AB},                       // sawtooth
      {0x30, uint32_t(wave6581_st[0x9AB]) << 4},
      {0x40, 0xFFF},  // pulse: 0x9AB >= 0x9AB
      {0x50, (uint32_t(wave6581_pt[((~0x9ABCDEu >> 11) & 0xFFF) >> 1]) << 4) & 0xFFF},
      {0x60, uint32_t(wave6581_ps[0x9AB]) << 4},
      {0x70, uint32_t(wave6581_pst[0x9AB]) << 4},
      {0x90, 0}, {0xA0, 0}, {0xF0, 0},  // noise with anything else
  };
  for (const row &r : rows) {
    // No control value in the table has the test bit (0x08), which would clear the accumulator
    // that the expected values are built on.
    osc.arcus_oscillator_write_control(r.control);
    EXPECT_EQ(osc.arcus_oscillator_output(), r.out) << int(r.control);
  }
  // One step above the accumulator's 0x9AB the comparison fails and the pulse goes low, which
  // fixes the test as greater or equal.
  osc.pulse_width = 0x9AC;
  osc.arcus_oscillator_write_control(0x40);
  EXPECT_EQ(osc.arcus_oscillator_output(), 0u);
  osc.accumulator = 0x123456;  // triangle, rising half
  osc.arcus_oscillator_write_control(0x10);
  // With bit 23 clear there is no inversion: 0x123456 >> 11 is 0x246.
  EXPECT_EQ(osc.arcus_oscillator_output(), 0x123456u >> 11);
}

TEST(ArcusChip, PulseWidthExtremes) {
  auto chip = new_chip();
  arcus_oscillator &osc = chip->voices[0].oscillator;
  osc.arcus_oscillator_write_control(0x40);
  // The low 12 bits, 0x123, take no part in the comparison. Width 0 is therefore high at every
  // phase, while width 0xFFF is high only when the top 12 bits are 0xFFF.
  for (uint32_t top : {0x000u, 0x001u, 0x7FFu, 0xFFEu, 0xFFFu}) {
    osc.accumulator = top << 12 | 0x123;
    osc.pulse_width = 0;
    EXPECT_EQ(osc.arcus_oscillator_output(), 0xFFFu) << top;
    osc.pulse_width = 0xFFF;
    EXPECT_EQ(osc.arcus_oscillator_output(), top == 0xFFF ? 0xFFFu : 0u) << top;
  }
}

TEST(ArcusChip, NoiseAfterResetReadsFE) {
  auto chip = new_chip();
  chip->arcus_chip_write(18, 0x80);  // voice 3 noise
  chip->arcus_chip_write(14, 0x00);
  chip->arcus_chip_write(15, 0x10);  // 0x1000 per cycle: bit 19 rises after 128 cycles
  EXPECT_EQ(chip->arcus_chip_read(27), 0xFE);
  // After 127 cycles the accumulator is 0x7F000, with bit 19 still clear. The next cycle makes it
  // 0x80000, and that rise shifts the noise register once.
  chip->arcus_chip_clock_delta(127);
  EXPECT_EQ(chip->arcus_chip_read(27), 0xFE);
  chip->arcus_chip_clock();
  EXPECT_EQ(chip->voices[2].oscillator.noise_lfsr, arcus_noise_shift(ARCUS_NOISE_SEED));
  // Bit 19 rises once per 0x100000 of phase, which is 256 cycles at this frequency, so this step
  // brings four more shifts.
  chip->arcus_chip_clock_delta(256 * 4);
  EXPECT_NE(chip->arcus_chip_read(27), 0xFE);
  // Register 27 is the upper 8 bits of voice 3's 12-bit waveform output.
  EXPECT_EQ(chip->arcus_chip_read(27), int(chip->voices[2].oscillator.arcus_oscillator_output() >> 4));
}

TEST(ArcusChip, TestBitHoldsAndReloadsNoise) {
  auto chip = new_chip();
  arcus_oscillator &osc = chip->voices[0].oscillator;
  chip->arcus_chip_write(1, 0x40);
  // 1000 cycles of 0x4000 give 0xFA0000, still below the 24-bit wrap, so the accumulator is surely
  // not zero before the test bit is set.
  chip->arcus_chip_clock_delta(1000);
  ASSERT_NE(osc.accumulator, 0u);
  chip->arcus_chip_write(4, 0x28);  // sawtooth + test
  chip->arcus_chip_clock_delta(1000);
  EXPECT_EQ(osc.accumulator, 0u);
  EXPECT_EQ(osc.noise_lfsr, 0u);
  EXPECT_EQ(osc.arcus_oscillator_output(), 0u);
  chip->arcus_chip_write(4, 0x48);
  EXPECT_EQ(osc.arcus_oscillator_output(), 0xFFFu);
  chip->arcus_chip_write(4, 0x88);
  EXPECT_EQ(osc.arcus_oscillator_output(), 0u);
  // The seed is loaded when the test bit falls, not when it rises: while the bit was held the
  // noise register stayed 0, and so did the noise output.
  chip->arcus_chip_write(4, 0x80);
  EXPECT_EQ(osc.noise_lfsr, ARCUS_NOISE_SEED);
  chip->arcus_chip_write(4, 0x80);  // no test edge: kept
  EXPECT_EQ(osc.noise_lfsr, ARCUS_NOISE_SEED);
}

// The driver's top bit is combined with the voice's own to decide whether the triangle is
// inverted. Here the plain output 0x246 becomes 0xDB9. Both accumulators are set by hand and no
// cycle is clocked, so the plain and ringed readings share the same phase.
TEST(ArcusChip, RingModulationOnlyTouchesTriangle) {
  auto chip = new_chip();
  arcus_oscillator &osc = chip->voices[0].oscillator;
  osc.accumulator = 0x123456;
  chip->voices[2].oscillator.accumulator = 0x800000;  // driver's top bit set
  for (uint8_t wave : {0x10, 0x20, 0x40, 0x50, 0x60}) {
    osc.arcus_oscillator_write_control(wave);
    uint32_t plain = osc.arcus_oscillator_output();
    osc.arcus_oscillator_write_control(static_cast<uint8_t>(wave | 0x04));
    uint32_t ringed = osc.arcus_oscillator_output();
    if (wave == 0x10)
      EXPECT_EQ(ringed, (~0x123456u >> 11) & 0xFFF);
    else if (wave == 0x50)  // pulse width 0: the pulse is high
      EXPECT_EQ(ringed, uint32_t(wave6581_pt[((~0x123456u >> 11) & 0xFFF) >> 1]) << 4);
    else
      EXPECT_EQ(ringed, plain) << int(wave);
  }
}

// A voice gives (waveform - 0x800) * level >> 7, so the 12-bit waveform is centred on zero and
// silence needs level 0, not waveform 0. The extremes are uneven: -2048 * 255 >> 7 is -4080, while
// 2047 * 255 >> 7 is 4078.
TEST(ArcusChip, VoiceOutputScale) {
  auto chip = new_chip();
  arcus_voice &voice = chip->voices[0];
  voice.envelope.level = 255;
  EXPECT_EQ(voice.arcus_voice_output(), -16 * 255);  // waveform 0: -0x800 x level >> 7
  voice.envelope.level = 3;
  EXPECT_EQ(voice.arcus_voice_output(), -48);
  voice.oscillator.arcus_oscillator_write_control(0x40);
  voice.oscillator.arcus_oscillator_write_control(0x48);  // pulse high
  voice.envelope.level = 255;
  EXPECT_EQ(voice.arcus_voice_output(), (0x7FF * 255) >> 7);
  EXPECT_EQ(voice.arcus_voice_output(), 4078);
}

// Voice 3 drives voice 1. Both forms reset the driven accumulator at the cycle
// the driver's top bit rises; a driver of frequency 0 never resets.
TEST(ArcusChip, HardSync) {
  for (bool single : {true, false}) {
    auto chip = new_chip();
    chip->arcus_chip_enable_filter(false);
    chip->arcus_chip_enable_output_filter(false);
    chip->arcus_chip_write(0, 0x01);    // voice 1: frequency 1
    chip->arcus_chip_write(4, 0x22);    // sawtooth + sync
    chip->arcus_chip_write(15, 0x01);   // voice 3: 0x100 per cycle
    chip->voices[2].oscillator.accumulator = 0x7FFF00 - 0x100 * 99;  // rises in cycle 100
    if (single)
      for (int i = 0; i < 99; i++) chip->arcus_chip_clock();
    else
      chip->arcus_chip_clock_delta(99);
    // The driver is now at 0x7FFF00, one step short of its top bit, and voice 1 has counted freely
    // to 99. The next cycle takes the driver to 0x800000 and clears voice 1, whose own step for
    // that cycle is lost.
    EXPECT_EQ(chip->voices[0].oscillator.accumulator, 99u);
    if (single)
      chip->arcus_chip_clock();
    else
      chip->arcus_chip_clock_delta(1);
    EXPECT_EQ(chip->voices[0].oscillator.accumulator, 0u);
    chip->arcus_chip_clock_delta(50);
    EXPECT_EQ(chip->voices[0].oscillator.accumulator, 50u);

    chip->arcus_chip_write(15, 0x00);  // driver stopped
    // The driver sits one below the point where its top bit would rise, but at frequency 0 it
    // never gets there. The long step must not take this for a sync, so voice 1 simply counts on
    // from 50.
    chip->voices[2].oscillator.accumulator = 0x7FFFFF;
    chip->arcus_chip_clock_delta(100000);
    EXPECT_EQ(chip->voices[0].oscillator.accumulator, 50u + 100000u);
  }
}

// Voices 3 and 1 rise in the same cycle; voice 1 is synced by 3 and syncs 2:
// being reset itself, voice 1 does not reset voice 2.
TEST(ArcusChip, MutualSyncException) {
  for (bool voice1_synced : {true, false}) {
    auto chip = new_chip();
    chip->arcus_chip_write(1, 0x01);   // voice 1: 0x100 per cycle
    chip->arcus_chip_write(8, 0x01);   // voice 2: 0x100
    chip->arcus_chip_write(15, 0x01);  // voice 3: 0x100
    chip->arcus_chip_write(4, voice1_synced ? 0x22 : 0x20);
    chip->arcus_chip_write(11, 0x22);  // voice 2 synced by voice 1
    chip->voices[0].oscillator.accumulator = 0x7FFF00;
    chip->voices[1].oscillator.accumulator = 0x100000;
    chip->voices[2].oscillator.accumulator = 0x7FFF00;
    chip->arcus_chip_clock();
    // The rise is recorded even for voice 1 when its accumulator has been reset to 0 in the same
    // cycle, so the flag cannot be worked out from the final accumulators.
    EXPECT_TRUE(chip->voices[0].oscillator.top_bit_rose);
    EXPECT_TRUE(chip->voices[2].oscillator.top_bit_rose);
    EXPECT_EQ(chip->voices[0].oscillator.accumulator, voice1_synced ? 0u : 0x800000u);
    // With voice 1 synced, voice 2 only takes its normal step from 0x100000 to 0x100100. Without
    // that sync, voice 1's rise resets voice 2 as usual.
    EXPECT_EQ(chip->voices[1].oscillator.accumulator, voice1_synced ? 0x100100u : 0u);
  }
}

// With both stages off and silent voices the sample is (15 - volume) x 12288 / 11.
TEST(ArcusChip, OutputLevelByVolumeWithFiltersOff) {
  auto chip = new_chip();
  chip->arcus_chip_enable_filter(false);
  chip->arcus_chip_enable_output_filter(false);
  for (int vol = 0; vol < 16; vol++) {
    chip->arcus_chip_write(24, static_cast<uint8_t>(vol));
    chip->arcus_chip_clock();
    // The level falls as the volume rises: volume 0 gives 184320 / 11, cut to 16756, and volume 15
    // gives 0. The product is formed before the division, so the order matters for the rounding.
    EXPECT_EQ(chip->arcus_chip_output(), (15 - vol) * 12288 / 11) << vol;
    EXPECT_EQ(chip->arcus_chip_output_bits(16), chip->arcus_chip_output());
    chip->arcus_chip_clock_delta(100);
    EXPECT_EQ(chip->arcus_chip_output(), (15 - vol) * 12288 / 11) << vol;
  }
  chip->arcus_chip_write(24, 0);
  chip->arcus_chip_clock();
  // The expected values fit a divisor of 737280 / 2^bits in whole numbers: 11 for 16 bits and 1
  // for 19. At 20 bits it would reach 0, so wider requests have to be held at 19.
  EXPECT_EQ(chip->arcus_chip_output_bits(19), 184320);
  EXPECT_EQ(chip->arcus_chip_output_bits(40), 184320);  // taken as 19
  EXPECT_EQ(chip->arcus_chip_output_bits(0), 0);  // 184320 / 737280
  EXPECT_EQ(chip->arcus_chip_output_bits(-3), 0);
}

TEST(ArcusChip, ResetKeepsModelAndSwitches) {
  auto chip = new_chip();
  chip->arcus_chip_set_model(1);
  chip->arcus_chip_enable_filter(false);
  chip->arcus_chip_write(1, 0x55);
  chip->arcus_chip_write(4, 0x21);
  chip->arcus_chip_write(23, 0xF7);
  chip->arcus_chip_clock_delta(500);
  // Reset clears what the registers set and what clocking built up, but the model's tables, the
  // filter switch and the sync links must survive it. Losing the links would leave sync and ring
  // modulation without a driver.
  chip->arcus_chip_reset();
  EXPECT_EQ(chip->voices[0].oscillator.frequency, 0u);
  EXPECT_EQ(chip->voices[0].oscillator.accumulator, 0u);
  EXPECT_EQ(chip->voices[0].oscillator.noise_lfsr, ARCUS_NOISE_SEED);
  EXPECT_EQ(chip->voices[0].envelope.level, 0u);
  EXPECT_EQ(chip->filter.resonance, 0u);
  EXPECT_EQ(chip->bus_byte, 0);
  EXPECT_EQ(chip->voices[0].oscillator.combined_st, wave8580_st);
  EXPECT_FALSE(chip->filter.enabled);
  EXPECT_EQ(chip->voices[0].oscillator.sync_from, &chip->voices[2].oscillator);
}

// Comparing field by field keeps padding bytes in the record out of the result. A field added to
// the snapshot has to be added here too, or a difference in it goes unnoticed.
void expect_same_state(const arcus_chip_snapshot &a, const arcus_chip_snapshot &b) {
  EXPECT_EQ(std::memcmp(a.registers, b.registers, sizeof a.registers), 0);
  EXPECT_EQ(a.bus_byte, b.bus_byte);
  EXPECT_EQ(a.bus_byte_life, b.bus_byte_life);
  for (int v = 0; v < 3; v++) {
    EXPECT_EQ(a.accumulator[v], b.accumulator[v]);
    EXPECT_EQ(a.noise_lfsr[v], b.noise_lfsr[v]);
    EXPECT_EQ(a.rate_count[v], b.rate_count[v]);
    EXPECT_EQ(a.exp_count[v], b.exp_count[v]);
    EXPECT_EQ(a.level[v], b.level[v]);
    EXPECT_EQ(a.frozen_at_zero[v], b.frozen_at_zero[v]);
  }
  EXPECT_EQ(a.filter_high, b.filter_high);
  EXPECT_EQ(a.filter_band, b.filter_band);
  EXPECT_EQ(a.filter_low, b.filter_low);
  EXPECT_EQ(a.output_high, b.output_high);
  EXPECT_EQ(a.output_low, b.output_low);
}

void load_some_tune(arcus_chip &chip) {
  // Voices in attack or release: the phase comes back through the gate bit.
  const uint8_t regs[25] = {0x34, 0x12, 0x00, 0x08, 0x41, 0xA2, 0xA5,  // voice 1 attack
                            0x00, 0x05, 0x00, 0x00, 0x17, 0x90, 0xF3,  // voice 2 attack
                            0x99, 0x03, 0x00, 0x00, 0x80, 0x09, 0x44,  // voice 3 release
                            0x05, 0x60, 0xF3, 0x1F};
  for (int r = 0; r < 25; r++) chip.arcus_chip_write(r, regs[r]);
}

TEST(ArcusChip, StateRoundTrip) {
  auto a = new_chip();
  load_some_tune(*a);
  // The record carries no envelope phase, so voices 1 and 2 must still be in attack after these
  // cycles: a set gate bit restores as attack, a clear one as release. The step is also longer
  // than 8192 cycles, which is why register 29 reads 0 below.
  a->arcus_chip_clock_delta(30000);
  arcus_chip_snapshot state = a->arcus_chip_read_state();
  EXPECT_EQ(state.registers[4], 0x41);
  EXPECT_EQ(state.registers[21], 0x05);
  EXPECT_EQ(state.registers[22], 0x60);
  EXPECT_EQ(state.registers[23], 0xF3);
  EXPECT_EQ(state.registers[24], 0x1F);
  EXPECT_EQ(state.registers[25], 0xFF);
  EXPECT_EQ(state.registers[27], a->arcus_chip_read(27));
  EXPECT_EQ(state.registers[28], a->voices[2].envelope.level);
  EXPECT_EQ(state.registers[29], 0);

  auto b = new_chip();
  b->arcus_chip_write_state(state);
  expect_same_state(state, b->arcus_chip_read_state());
  // Equal records are not enough, since state left out of the record would not show there. Running
  // both chips on by the same steps, 44000 cycles in all, brings such a difference out in the
  // samples.
  for (int i = 0; i < 2000; i++) {
    a->arcus_chip_clock_delta(22);
    b->arcus_chip_clock_delta(22);
    ASSERT_EQ(a->arcus_chip_output(), b->arcus_chip_output()) << i;
  }
  // A default-constructed record is all zero in the fields checked here; the next test relies on
  // that and fills in only a few fields.
  arcus_chip_snapshot empty;
  EXPECT_EQ(empty.bus_byte_life, 0);
  EXPECT_EQ(empty.registers[24], 0);
}

// A record out of range is kept inside the ranges the tables allow.
TEST(ArcusChip, StateRestoreKeepsIndicesInRange) {
  auto chip = new_chip();
  arcus_chip_snapshot state;
  // The top 12 bits of the accumulator index the combined-waveform tables, and control 0x30 below
  // selects one. Cut to 24 bits the index is at most 0xFFF; uncut, this value would give 0xFFFFF.
  // The level is masked in the same way, 1000 becoming 232.
  state.accumulator[0] = 0xFFFFFFFF;
  state.level[1] = 1000;
  state.bus_byte_life = -5;
  state.registers[4] = 0x30;
  chip->arcus_chip_write_state(state);
  EXPECT_EQ(chip->voices[0].oscillator.accumulator, 0xFFFFFFu);
  EXPECT_EQ(chip->voices[1].envelope.level, 1000u & 0xFF);
  EXPECT_EQ(chip->bus_byte_life, 0);
  // These cycles have no expectation of their own: they run both clocking forms on the restored
  // state, where a bad table index could show up as a crash.
  chip->arcus_chip_clock_delta(100);
  chip->arcus_chip_clock();
}

}  // namespace
