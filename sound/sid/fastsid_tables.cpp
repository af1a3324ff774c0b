// The fast engine's waveform, noise and fade tables, and the sampled combined
// waveforms they are built from.
//
// A combined waveform is mostly silent: the chip's output transistors only
// pull a level up where the combined waveforms agree over many phase bits,
// which happens towards the end of each power-of-two stretch of the phase.
// The tables below are shaped that way: 8-bit levels, zero almost everywhere,
// with peaks that rise towards the ends of the stretches and full level at the
// very top where the waveforms meet.
#include <array>
#include <cstring>

#include "sound/sid/fastsid.h"

const uint16_t fastsid_attack_times[16] = {1,   4,   8,   12,  19,   28,   34,   40,
                                           50,  125, 250, 400, 500, 1500, 2500, 4000};
const uint32_t fastsid_exp_thresholds[6] = {0x30000000u, 0x1C000000u, 0x0E000000u,
                                            0x08000000u, 0x04000000u, 0u};

uint16_t fastsid_wave_silent[4];
uint16_t fastsid_wave_triangle[4096];
uint16_t fastsid_wave_sawtooth[4096];
uint16_t fastsid_wave_tri_saw[4096];
uint16_t fastsid_wave_pulse[8192];
uint16_t fastsid_wave_pulse_tri[8192];
uint16_t fastsid_wave_pulse_saw[8192];
uint16_t fastsid_wave_pulse_tri_saw[8192];
uint8_t fastsid_noise_bits_012[256];
uint8_t fastsid_noise_bits_34[256];
uint8_t fastsid_noise_bits_567[256];
uint32_t sidsynth_fade_steps[9];

namespace {

template <size_t N>
using wave8 = std::array<uint8_t, N>;

// A peak ending at index end: `plateau` entries of level h, then the level
// halves every `plateau` entries going down in phase until it reaches 0.
template <size_t N>
constexpr void peak(wave8<N> &t, int end, int plateau, int h) {
  int i = end;
  for (int level = h; level > 0 && i >= 0; level >>= 1)
    for (int p = 0; p < plateau && i >= 0; p++, i--)
      if (t[static_cast<size_t>(i)] < level) t[static_cast<size_t>(i)] = static_cast<uint8_t>(level);
}

// A straight rise or fall from level va at index a to level vb at index b.
template <size_t N>
constexpr void slope(wave8<N> &t, int a, int b, int va, int vb) {
  for (int i = a; i <= b; i++)
    t[static_cast<size_t>(i)] = static_cast<uint8_t>(va + (vb - va) * (i - a) / (b - a));
}

constexpr wave8<4096> make_tri_saw() {
  wave8<4096> t{};
  peak(t, 127, 1, 3);
  peak(t, 255, 4, 7);
  peak(t, 511, 4, 15);
  peak(t, 1023, 8, 31);
  peak(t, 2047, 8, 63);
  peak(t, 3071, 4, 15);
  peak(t, 4095, 8, 255);
  return t;
}

// The 6581's pulse+triangle, one entry per 8 phase steps: a single hump in
// the lower half of the triangle's rise.
constexpr wave8<512> make_pulse_tri_6581() {
  wave8<512> t{};
  slope(t, 123, 269, 95, 254);
  slope(t, 269, 400, 254, 0);
  return t;
}

constexpr wave8<4096> make_pulse_tri_8580() {
  wave8<4096> t{};
  t[510] = 28;
  t[511] = 63;
  peak(t, 1023, 4, 127);
  slope(t, 1792, 2041, 0, 255);
  slope(t, 2041, 2047, 255, 207);
  peak(t, 3071, 4, 63);
  peak(t, 3583, 4, 31);
  peak(t, 3839, 2, 15);
  return t;
}

constexpr wave8<4096> make_pulse_saw_8580() {
  wave8<4096> t{};
  peak(t, 255, 1, 7);
  peak(t, 511, 1, 31);
  peak(t, 1023, 2, 63);
  peak(t, 2047, 4, 127);
  peak(t, 3071, 4, 127);
  peak(t, 4095, 8, 255);
  return t;
}

constexpr wave8<4096> make_pulse_tri_saw_8580() {
  wave8<4096> t{};
  peak(t, 1023, 1, 15);
  slope(t, 2024, 2039, 0, 112);
  slope(t, 2040, 2047, 127, 127);
  peak(t, 3071, 2, 63);
  slope(t, 4080, 4090, 0, 224);
  slope(t, 4091, 4095, 255, 255);
  return t;
}

constexpr wave8<4096> tri_saw = make_tri_saw();
constexpr wave8<512> pulse_tri_6581 = make_pulse_tri_6581();
constexpr wave8<4096> pulse_tri_8580 = make_pulse_tri_8580();
constexpr wave8<4096> pulse_saw_8580 = make_pulse_saw_8580();
constexpr wave8<4096> pulse_tri_saw_8580 = make_pulse_tri_saw_8580();

}  // namespace

const uint8_t *const fastsid_combined_ts = tri_saw.data();
const uint8_t *const fastsid_combined_pt6581 = pulse_tri_6581.data();
const uint8_t *const fastsid_combined_pt8580 = pulse_tri_8580.data();
const uint8_t *const fastsid_combined_ps8580 = pulse_saw_8580.data();
const uint8_t *const fastsid_combined_pts8580 = pulse_tri_saw_8580.data();

void fastsid_build_tables(int is_8580) {
  std::memset(fastsid_wave_silent, 0, sizeof fastsid_wave_silent);
  for (uint32_t i = 0; i < 4096; i++) {
    uint32_t tri = i < 2048 ? i * 16 : (~(i * 16)) & 0xFFFFu;
    fastsid_wave_triangle[i] = static_cast<uint16_t>(tri);
    fastsid_wave_sawtooth[i] = static_cast<uint16_t>(i * 8);
    fastsid_wave_tri_saw[i] = static_cast<uint16_t>(tri_saw[i] * 128u);
  }
  for (uint32_t i = 0; i < 4096; i++) {
    fastsid_wave_pulse[i] = 0;
    fastsid_wave_pulse_tri[i] = 0;
    fastsid_wave_pulse_saw[i] = 0;
    fastsid_wave_pulse_tri_saw[i] = 0;
    fastsid_wave_pulse[4096 + i] = 0x7FFF;
    if (is_8580) {
      fastsid_wave_pulse_tri[4096 + i] = static_cast<uint16_t>(pulse_tri_8580[i] * 128u);
      fastsid_wave_pulse_saw[4096 + i] = static_cast<uint16_t>(pulse_saw_8580[i] * 128u);
      fastsid_wave_pulse_tri_saw[4096 + i] = static_cast<uint16_t>(pulse_tri_saw_8580[i] * 128u);
    } else {
      fastsid_wave_pulse_tri[4096 + i] = static_cast<uint16_t>(pulse_tri_6581[i / 8] * 128u);
      fastsid_wave_pulse_saw[4096 + i] = 0;
      fastsid_wave_pulse_tri_saw[4096 + i] = 0;
    }
  }
  for (uint32_t j = 0; j < 256; j++) {
    fastsid_noise_bits_012[j] = static_cast<uint8_t>(((j >> 5) & 4) | ((j >> 3) & 2) | ((j >> 2) & 1));
    fastsid_noise_bits_34[j] = static_cast<uint8_t>((j & 8) | ((j >> 1) & 16));
    fastsid_noise_bits_567[j] =
        static_cast<uint8_t>(((j << 1) & 128) | ((j << 2) & 64) | ((j << 5) & 32));
  }
  for (uint32_t &steps : sidsynth_fade_steps) steps = FADE_CYCLES;
}
