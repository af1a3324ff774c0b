// Arcus engine: capturing and restoring the chip's dynamic state. The envelope
// phase comes back through the gate bit of the CONTROL write; the rate limit
// through the envelope register writes.
#include "sound/sid/arcus_chip.h"

// A snapshot holds two layers: register bytes rebuilt from the decoded fields, and the counters,
// levels and filter values that register writes cannot set. Restoring follows the same order,
// replaying the registers through arcus_chip_write and then assigning the inner state directly.
// The model, the filter switches and the glue's timing fields are not part of it, so the caller
// has to carry them over.
arcus_chip_snapshot arcus_chip::arcus_chip_read_state() {
  arcus_chip_snapshot state;
  for (int v = 0; v < 3; v++) {
    const arcus_oscillator &osc = voice_table[v]->oscillator;
    const arcus_envelope &env = voice_table[v]->envelope;
    uint8_t *reg = state.registers + 7 * v;
    reg[0] = static_cast<uint8_t>(osc.frequency & 0xFF);
    reg[1] = static_cast<uint8_t>(osc.frequency >> 8);
    reg[2] = static_cast<uint8_t>(osc.pulse_width & 0xFF);
    reg[3] = static_cast<uint8_t>(osc.pulse_width >> 8);
    // Packs the bits where the register has them: waveform 4 with sync and gate set gives 0x43.
    reg[4] = static_cast<uint8_t>((osc.waveform << 4) | (osc.test_bit ? 8 : 0) | (osc.ring_bit ? 4 : 0) |
                                  (osc.sync_bit ? 2 : 0) | (env.gate ? 1 : 0));
    reg[5] = static_cast<uint8_t>((env.attack << 4) | env.decay);
    reg[6] = static_cast<uint8_t>((env.sustain << 4) | env.release);
    state.accumulator[v] = osc.accumulator;
    state.noise_lfsr[v] = osc.noise_lfsr;
    state.rate_count[v] = env.rate_count;
    state.exp_count[v] = env.exp_count;
    state.level[v] = env.level;
    state.frozen_at_zero[v] = env.frozen_at_zero;
  }
  // The 11-bit cutoff is split as the filter's write functions join it: 0x5A3 gives 3 here and
  // 0xB4 in register 22.
  state.registers[21] = static_cast<uint8_t>(filter.cutoff & 7);
  state.registers[22] = static_cast<uint8_t>(filter.cutoff >> 3);
  state.registers[23] = static_cast<uint8_t>((filter.resonance << 4) | (filter.ext_in_bit ? 8 : 0) |
                                             filter.route_bits);
  state.registers[24] = static_cast<uint8_t>((filter.voice3_off ? 0x80 : 0) | (filter.mode_bits << 4) |
                                             filter.volume);
  // These are readings only; the restore loop stops at register 24 and does not use them.
  for (int r = 25; r <= 28; r++) state.registers[r] = static_cast<uint8_t>(arcus_chip_read(r));
  state.bus_byte = bus_byte;
  state.bus_byte_life = bus_byte_life;
  state.filter_high = filter.high;
  state.filter_band = filter.band;
  state.filter_low = filter.low;
  state.output_high = output_filter.high;
  state.output_low = output_filter.low;
  return state;
}

void arcus_chip::arcus_chip_write_state(const arcus_chip_snapshot &state) {
  // This must come first: a rising gate bit clears frozen_at_zero, and each write replaces the bus
  // byte and its life, so values assigned earlier would be lost.
  for (int r = 0; r <= 24; r++) arcus_chip_write(r, state.registers[r]);
  bus_byte = state.bus_byte;
  // A negative life would let the countdown overflow; it means "faded".
  bus_byte_life = state.bus_byte_life < 0 ? 0 : state.bus_byte_life;
  for (int v = 0; v < 3; v++) {
    arcus_oscillator &osc = voice_table[v]->oscillator;
    arcus_envelope &env = voice_table[v]->envelope;
    // The accumulator and the level index tables: kept to their 24 and 8 bits.
    osc.accumulator = state.accumulator[v] & 0xFFFFFF;
    osc.noise_lfsr = state.noise_lfsr[v];
    env.rate_count = state.rate_count[v];
    env.exp_count = state.exp_count[v];
    env.level = state.level[v] & 0xFF;
    env.frozen_at_zero = state.frozen_at_zero[v];
  }
  // No register write touches these, so without the assignments the filter would continue from the
  // signal it held before the restore.
  filter.high = state.filter_high;
  filter.band = state.filter_band;
  filter.low = state.filter_low;
  output_filter.high = state.output_high;
  output_filter.low = state.output_low;
}
