// Arcus engine: oscillator set-up, model tables and register writes.
#include "sound/sid/arcus_oscillator.h"

// Prepares a voice's waveform generator and unpacks register bytes into the fields its inline
// clocking and output read. Both links start at the oscillator itself, so sync and ring modulation
// have a valid target before linking; reset keeps links and model tables.
arcus_oscillator::arcus_oscillator() : sync_from(this), sync_to(this) {
  arcus_oscillator_set_model(0);
  arcus_oscillator_reset();
}

void arcus_oscillator::arcus_oscillator_link(arcus_oscillator *source) {
  sync_from = source;
  source->sync_to = this;
}

void arcus_oscillator::arcus_oscillator_reset() {
  accumulator = 0;
  noise_lfsr = ARCUS_NOISE_SEED;
  frequency = 0;
  pulse_width = 0;
  waveform = 0;
  test_bit = ring_bit = sync_bit = false;
  top_bit_rose = false;
}

void arcus_oscillator::arcus_oscillator_set_model(int model) {
  if (model == 0) {
    combined_st = wave6581_st;
    combined_pt = wave6581_pt;
    combined_ps = wave6581_ps;
    combined_pst = wave6581_pst;
  } else {
    combined_st = wave8580_st;
    combined_pt = wave8580_pt;
    combined_ps = wave8580_ps;
    combined_pst = wave8580_pst;
  }
}

void arcus_oscillator::arcus_oscillator_write_freq_lo(uint8_t value) {
  frequency = (frequency & 0xFF00) | value;
}

void arcus_oscillator::arcus_oscillator_write_freq_hi(uint8_t value) {
  frequency = (static_cast<uint32_t>(value) << 8) | (frequency & 0xFF);
}

void arcus_oscillator::arcus_oscillator_write_pw_lo(uint8_t value) {
  pulse_width = (pulse_width & 0xF00) | value;
}

void arcus_oscillator::arcus_oscillator_write_pw_hi(uint8_t value) {
  // Drops the upper nibble to keep 12 bits: 0xFB over a low byte of 0x34 gives 0xB34.
  pulse_width = ((static_cast<uint32_t>(value) << 8) & 0xF00) | (pulse_width & 0xFF);
}

void arcus_oscillator::arcus_oscillator_write_control(uint8_t value) {
  waveform = (value >> 4) & 0x0F;
  ring_bit = value & 0x04;
  sync_bit = value & 0x02;
  bool test = value & 0x08;
  if (test) {
    accumulator = 0;
    noise_lfsr = 0;
  } else if (test_bit) {
    // Only the release of test reloads the seed: a register of zeros feeds back zeros and would
    // never leave that state.
    noise_lfsr = ARCUS_NOISE_SEED;
  }
  // Stored last, since the branch above needs the previous value.
  test_bit = test;
}
