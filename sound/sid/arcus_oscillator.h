// Arcus engine: the waveform generator of one voice. A 24-bit phase
// accumulator advanced by the frequency every cycle, a 23-bit noise shift
// register clocked by bit 19 of the accumulator, the waveform selector with the
// model's combined-waveform tables, ring modulation and hard sync through the
// links to the driving (`sync_from`) and the driven (`sync_to`) oscillator.
//
// arcus_oscillator.cpp: arcus_oscillator (construct), arcus_oscillator_link,
//                       arcus_oscillator_reset, arcus_oscillator_set_model,
//                       arcus_oscillator_write_freq_lo, arcus_oscillator_write_freq_hi,
//                       arcus_oscillator_write_pw_lo, arcus_oscillator_write_pw_hi,
//                       arcus_oscillator_write_control
// Inline here (hot paths): arcus_oscillator_output, arcus_oscillator_read_osc,
//                          arcus_oscillator_clock, arcus_oscillator_clock_delta,
//                          arcus_oscillator_cycles_to_top_bit, arcus_oscillator_sync,
//                          arcus_noise_shift.
#pragma once
#include <cstdint>

#include "sound/sid/arcus_waves.h"

constexpr uint32_t ARCUS_NOISE_SEED = 0x7FFFF8;  // the noise register after reset or test

// One shift of the noise register: feedback from bits 22 and 17 into bit 0.
inline uint32_t arcus_noise_shift(uint32_t lfsr) {
  uint32_t feedback = ((lfsr >> 22) ^ (lfsr >> 17)) & 1;
  return ((lfsr << 1) & 0x7FFFFF) | feedback;
}

class arcus_oscillator {
 public:
  arcus_oscillator();  // reset, MOS6581 tables, not linked yet
  arcus_oscillator(const arcus_oscillator &) = delete;
  arcus_oscillator &operator=(const arcus_oscillator &) = delete;

  // Makes source the oscillator that drives this one (and this its `sync_to`).
  void arcus_oscillator_link(arcus_oscillator *source);
  void arcus_oscillator_reset();
  void arcus_oscillator_set_model(int model);  // 0 MOS6581, else MOS8580
  void arcus_oscillator_write_freq_lo(uint8_t value);
  void arcus_oscillator_write_freq_hi(uint8_t value);
  void arcus_oscillator_write_pw_lo(uint8_t value);
  void arcus_oscillator_write_pw_hi(uint8_t value);
  void arcus_oscillator_write_control(uint8_t value);

  inline uint32_t arcus_oscillator_output() const;  // 12 bits
  uint32_t arcus_oscillator_read_osc() const { return arcus_oscillator_output() >> 4; }

  // One cycle of the accumulator and noise register (not the hard sync).
  inline void arcus_oscillator_clock();
  // A sub-step of several cycles in which bit 23 changes at most at its end.
  inline void arcus_oscillator_clock_delta(uint32_t cycles);
  // Cycles until bit 23 of the accumulator next changes (frequency not 0).
  inline uint32_t arcus_oscillator_cycles_to_top_bit() const;
  // Hard sync of the driven oscillator after a clocking.
  inline void arcus_oscillator_sync();

  arcus_oscillator *sync_from;  // drives this one's hard sync and ring modulation
  arcus_oscillator *sync_to;    // the oscillator this one drives
  bool top_bit_rose;            // bit 23 went 0 -> 1 during the last clocking
  uint32_t accumulator;         // 24 bits
  uint32_t noise_lfsr;          // 23 bits
  uint32_t frequency;           // FREQ LO / FREQ HI
  uint32_t pulse_width;         // PW LO / PW HI low nibble, 12 bits
  uint32_t waveform;            // CONTROL bits 7-4: noise 8, pulse 4, saw 2, triangle 1
  bool test_bit;                // CONTROL bit 3
  bool ring_bit;                // CONTROL bit 2
  bool sync_bit;                // CONTROL bit 1
  const uint8_t *combined_st;   // the model's combined-waveform tables
  const uint8_t *combined_pt;
  const uint8_t *combined_ps;
  const uint8_t *combined_pst;

 private:
  inline uint32_t arcus_oscillator_triangle() const;
  inline uint32_t arcus_oscillator_pulse() const;
};

inline uint32_t arcus_oscillator::arcus_oscillator_triangle() const {
  uint32_t t = ring_bit ? accumulator ^ sync_from->accumulator : accumulator;
  return ((t & 0x800000) ? ~accumulator : accumulator) >> 11 & 0xFFF;
}

inline uint32_t arcus_oscillator::arcus_oscillator_pulse() const {
  return (test_bit || (accumulator >> 12) >= pulse_width) ? 0xFFF : 0;
}

inline uint32_t arcus_oscillator::arcus_oscillator_output() const {
  switch (waveform) {
    case 1: return arcus_oscillator_triangle();
    case 2: return accumulator >> 12;
    case 3: return static_cast<uint32_t>(combined_st[accumulator >> 12]) << 4;
    case 4: return arcus_oscillator_pulse();
    case 5:
      return (static_cast<uint32_t>(combined_pt[arcus_oscillator_triangle() >> 1]) << 4) &
             arcus_oscillator_pulse();
    case 6:
      return (static_cast<uint32_t>(combined_ps[accumulator >> 12]) << 4) & arcus_oscillator_pulse();
    case 7:
      return (static_cast<uint32_t>(combined_pst[accumulator >> 12]) << 4) & arcus_oscillator_pulse();
    case 8: {
      // noise register bits 22, 20, 16, 13, 11, 7, 4, 2 are output bits 11 to 4
      const uint32_t l = noise_lfsr;
      return ((l >> 11) & 0x800) | ((l >> 10) & 0x400) | ((l >> 7) & 0x200) | ((l >> 5) & 0x100) |
             ((l >> 4) & 0x080) | ((l >> 1) & 0x040) | ((l << 1) & 0x020) | ((l << 2) & 0x010);
    }
    default: return 0;  // none, or noise combined with another waveform
  }
}

inline void arcus_oscillator::arcus_oscillator_clock() {
  if (test_bit) return;  // left alone, top_bit_rose included
  uint32_t previous = accumulator;
  accumulator = (accumulator + frequency) & 0xFFFFFF;
  if (!(previous & 0x80000) && (accumulator & 0x80000)) noise_lfsr = arcus_noise_shift(noise_lfsr);
  top_bit_rose = !(previous & 0x800000) && (accumulator & 0x800000);
}

inline void arcus_oscillator::arcus_oscillator_clock_delta(uint32_t cycles) {
  if (test_bit) return;
  uint64_t d = static_cast<uint64_t>(cycles) * frequency;
  uint64_t next = accumulator + d;
  // Bit 19 rises once per 0x100000 of advance, and once more when the rest
  // of the advance carries it from 0 to 1.
  uint64_t shifts = d >> 20;
  if (!((accumulator + (shifts << 20)) & 0x80000) && (next & 0x80000)) shifts++;
  uint32_t lfsr = noise_lfsr;
  for (; shifts != 0; shifts--) lfsr = arcus_noise_shift(lfsr);
  noise_lfsr = lfsr;
  top_bit_rose = !(accumulator & 0x800000) && (next & 0x800000);
  accumulator = static_cast<uint32_t>(next & 0xFFFFFF);
}

inline uint32_t arcus_oscillator::arcus_oscillator_cycles_to_top_bit() const {
  uint32_t distance = (accumulator & 0x800000) ? 0x1000000 - accumulator : 0x800000 - accumulator;
  return (distance + frequency - 1) / frequency;
}

inline void arcus_oscillator::arcus_oscillator_sync() {
  // The exception: an oscillator that is itself being reset by its driver in
  // the same cycle does not reset the one it drives.
  if (top_bit_rose && sync_to->sync_bit && !(sync_bit && sync_from->top_bit_rose))
    sync_to->accumulator = 0;
}
