// Arcus engine: chip construction, reset, model, filter switches, register
// access and output.
#include "sound/sid/arcus_chip.h"

// Register writes are decoded here into calls on the three voices and the filter, and reads give
// back the potentiometers, voice 3's oscillator and envelope, or the bus byte. No function here
// clocks the chip; the output functions only scale the value the output filter holds. The
// oscillator links and voice_table point into this same object, so it must stay at one address.
arcus_chip::arcus_chip()
    : bus_byte(0), bus_byte_life(0), cycles_clocked(0), sample_time(0.0), cycles_per_sample(0.0) {
  voices[0].oscillator.arcus_oscillator_link(&voices[2].oscillator);
  voices[1].oscillator.arcus_oscillator_link(&voices[0].oscillator);
  voices[2].oscillator.arcus_oscillator_link(&voices[1].oscillator);
  for (int v = 0; v < 3; v++) voice_table[v] = &voices[v];
}

// The filter's enabled switch survives a reset, as arcus_filter_reset does not write it, and so do
// the glue's three fields.
void arcus_chip::arcus_chip_reset() {
  for (arcus_voice *voice : voice_table) voice->arcus_voice_reset();
  filter.arcus_filter_reset();
  output_filter.arcus_output_filter_reset();
  bus_byte = 0;
  bus_byte_life = 0;
}

void arcus_chip::arcus_chip_set_model(int model) {
  for (arcus_voice *voice : voice_table) voice->oscillator.arcus_oscillator_set_model(model);
}

void arcus_chip::arcus_chip_enable_filter(bool on) { filter.arcus_filter_enable(on); }

void arcus_chip::arcus_chip_enable_output_filter(bool on) {
  output_filter.arcus_output_filter_enable(on);
}

void arcus_chip::arcus_chip_write(int reg, uint8_t value) {
  // Set before decoding, so a write to any register, even a readable one such as 27, leaves its
  // value for later reads of write-only registers.
  bus_byte = value;
  bus_byte_life = ARCUS_BUS_BYTE_LIFE;
  // Each voice has seven consecutive registers: register 18 gives 18 / 7 = 2 and 18 % 7 = 4, the
  // control register of voice 3.
  if (reg >= 0 && reg < 21) {
    arcus_voice &voice = *voice_table[reg / 7];
    switch (reg % 7) {
      case 0: voice.oscillator.arcus_oscillator_write_freq_lo(value); break;
      case 1: voice.oscillator.arcus_oscillator_write_freq_hi(value); break;
      case 2: voice.oscillator.arcus_oscillator_write_pw_lo(value); break;
      case 3: voice.oscillator.arcus_oscillator_write_pw_hi(value); break;
      case 4: voice.arcus_voice_write_control(value); break;
      case 5: voice.envelope.arcus_envelope_write_attack_decay(value); break;
      case 6: voice.envelope.arcus_envelope_write_sustain_release(value); break;
    }
    return;
  }
  switch (reg) {
    case 21: filter.arcus_filter_write_fc_lo(value); break;
    case 22: filter.arcus_filter_write_fc_hi(value); break;
    case 23: filter.arcus_filter_write_res_filt(value); break;
    case 24: filter.arcus_filter_write_mode_vol(value); break;
    default: break;  // 25 to 31: only the bus byte
  }
}

int arcus_chip::arcus_chip_read(int reg) {
  switch (reg) {
    case 25: return pot_x.arcus_pot_read();
    case 26: return pot_y.arcus_pot_read();
    case 27: return static_cast<int>(voice_table[2]->oscillator.arcus_oscillator_read_osc());
    case 28: return static_cast<int>(voice_table[2]->envelope.arcus_envelope_level());
    default: return bus_byte;  // write-only registers read the bus
  }
}

int arcus_chip::arcus_chip_output() const { return output_filter.output_value / 11; }

int arcus_chip::arcus_chip_output_bits(int bits) const {
  if (bits < 0) bits = 0;
  if (bits > 19) bits = 19;  // above 19 bits the divisor would be 0
  // Both divisions are integer divisions: at 16 bits the divisor is 737280 / 65536 = 11, the same
  // as in arcus_chip_output.
  return output_filter.output_value / (737280 / (1 << bits));
}

void arcus_chip::arcus_chip_cutoff_points(const arcus_cutoff_point **points, int *count) const {
  filter.arcus_filter_cutoff_points(points, count);
}

arcus_cutoff_plotter arcus_chip::arcus_chip_cutoff_plotter() {
  return filter.arcus_filter_cutoff_plotter();
}
