// Arcus engine: the model of one SID chip (MOS6581 or MOS8580), advanced cycle
// by cycle. Three voices, the filter and the output filter, the potentiometer
// inputs and the byte the last register write left on the data bus. Plain
// classes without virtual operations; the glue to the SID unit creates the chip,
// clocks it between samples and before register accesses, and owns the three
// fields at the end of the record.
//
// arcus_chip.cpp:       arcus_chip (construct), arcus_chip_reset, arcus_chip_set_model,
//                       arcus_chip_enable_filter, arcus_chip_enable_output_filter,
//                       arcus_chip_write, arcus_chip_read, arcus_chip_output,
//                       arcus_chip_output_bits, arcus_chip_cutoff_points,
//                       arcus_chip_cutoff_plotter
// arcus_chip_clock.cpp: arcus_chip_clock, arcus_chip_clock_delta
// arcus_chip_state.cpp: arcus_chip_read_state, arcus_chip_write_state
#pragma once
#include <cstdint>

#include "sound/sid/arcus_filter.h"
#include "sound/sid/arcus_output_filter.h"
#include "sound/sid/arcus_voice.h"

constexpr int ARCUS_REGISTER_COUNT = 32;
constexpr int32_t ARCUS_BUS_BYTE_LIFE = 8192;  // cycles a written byte stays on the bus

// The chip's dynamic state. A new record has every field 0.
struct arcus_chip_snapshot {
  uint8_t registers[ARCUS_REGISTER_COUNT] = {};  // rebuilt from the chip
  int32_t bus_byte = 0;
  int32_t bus_byte_life = 0;
  uint32_t accumulator[3] = {};  // per voice
  uint32_t noise_lfsr[3] = {};
  uint32_t rate_count[3] = {};   // envelope
  uint32_t exp_count[3] = {};
  uint32_t level[3] = {};
  bool frozen_at_zero[3] = {};
  int32_t filter_high = 0;
  int32_t filter_band = 0;
  int32_t filter_low = 0;
  int32_t output_high = 0;
  int32_t output_low = 0;
};

class arcus_chip {
 public:
  // Voices linked (1 driven by 3, 2 by 1, 3 by 2), every part in its reset
  // state, MOS6581 tables, both filter stages on.
  arcus_chip();
  arcus_chip(const arcus_chip &) = delete;
  arcus_chip &operator=(const arcus_chip &) = delete;

  void arcus_chip_reset();
  void arcus_chip_set_model(int model);  // 0 MOS6581, else MOS8580
  void arcus_chip_enable_filter(bool on);
  void arcus_chip_enable_output_filter(bool on);
  void arcus_chip_write(int reg, uint8_t value);  // registers 0 to 31
  int arcus_chip_read(int reg);
  void arcus_chip_clock();
  // Advances by cycles (0 or less does nothing), in steps of at most 8 cycles
  // while a filter stage is on, else in one step.
  void arcus_chip_clock_delta(int cycles);
  // The output filter's output / 11, truncated toward zero.
  int arcus_chip_output() const;
  // The output scaled to a number of bits: divided by 737280 / 2^bits; bits
  // outside 0 to 19 are taken as the nearest of the two.
  int arcus_chip_output_bits(int bits) const;
  arcus_chip_snapshot arcus_chip_read_state();
  void arcus_chip_write_state(const arcus_chip_snapshot &state);
  void arcus_chip_cutoff_points(const arcus_cutoff_point **points, int *count) const;
  arcus_cutoff_plotter arcus_chip_cutoff_plotter();

  arcus_voice voices[3];  // voices 1, 2, 3 in register order
  arcus_filter filter;
  arcus_output_filter output_filter;
  arcus_pot pot_x;
  arcus_pot pot_y;
  int32_t bus_byte;       // the byte last written to any register
  int32_t bus_byte_life;  // cycles before bus_byte fades to 0
  arcus_voice *voice_table[3];

  // The glue's fields; no operation of the chip touches them.
  uint32_t cycles_clocked;   // whole cycles clocked, less what rebasing took away
  double sample_time;        // position of the last rendered sample, in cycles
  double cycles_per_sample;  // processor cycles per second / sample rate

 private:
  // Advances the three oscillators by cycles, in sub-steps that end where a
  // hard sync can happen.
  void arcus_chip_clock_oscillators(uint32_t cycles);
};
