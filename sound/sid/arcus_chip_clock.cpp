// Arcus engine: clocking the chip by one cycle or by many. All audio goes
// through arcus_chip_clock_delta, which avoids per-cycle work: envelopes jump
// from one rate event to the next, oscillators advance a whole sub-step with
// one multiplication, the filters integrate in steps of up to 8 cycles.
#include "sound/sid/arcus_chip.h"

namespace {
constexpr int32_t ARCUS_FILTER_STEP = 8;  // longest step while a filter stage is on
}

void arcus_chip::arcus_chip_clock() {
  if (--bus_byte_life <= 0) {
    bus_byte = 0;
    bus_byte_life = 0;
  }
  for (arcus_voice *voice : voice_table) voice->envelope.arcus_envelope_clock();
  for (arcus_voice *voice : voice_table) voice->oscillator.arcus_oscillator_clock();
  for (arcus_voice *voice : voice_table) voice->oscillator.arcus_oscillator_sync();
  filter.arcus_filter_clock(voice_table[0]->arcus_voice_output(), voice_table[1]->arcus_voice_output(),
                            voice_table[2]->arcus_voice_output());
  output_filter.arcus_output_filter_clock(filter.arcus_filter_output());
}

void arcus_chip::arcus_chip_clock_oscillators(uint32_t cycles) {
  while (cycles != 0) {
    uint32_t sub = cycles;
    for (arcus_voice *voice : voice_table) {
      const arcus_oscillator &osc = voice->oscillator;
      if (!osc.sync_to->sync_bit || osc.frequency == 0) continue;
      uint32_t until = osc.arcus_oscillator_cycles_to_top_bit();
      if (until < sub) sub = until;
    }
    for (arcus_voice *voice : voice_table) voice->oscillator.arcus_oscillator_clock_delta(sub);
    for (arcus_voice *voice : voice_table) voice->oscillator.arcus_oscillator_sync();
    cycles -= sub;
  }
}

void arcus_chip::arcus_chip_clock_delta(int cycles) {
  if (cycles <= 0) return;
  bus_byte_life -= cycles;  // never below -INT32_MAX: the life is 0 or more before
  if (bus_byte_life <= 0) {
    bus_byte = 0;
    bus_byte_life = 0;
  }
  const int32_t limit = (filter.enabled || output_filter.enabled) ? ARCUS_FILTER_STEP : cycles;
  while (cycles != 0) {
    const int32_t step = cycles < limit ? cycles : limit;
    for (arcus_voice *voice : voice_table) voice->envelope.arcus_envelope_clock_delta(step);
    arcus_chip_clock_oscillators(static_cast<uint32_t>(step));
    filter.arcus_filter_clock_delta(step, voice_table[0]->arcus_voice_output(),
                                    voice_table[1]->arcus_voice_output(),
                                    voice_table[2]->arcus_voice_output());
    output_filter.arcus_output_filter_clock_delta(step, filter.arcus_filter_output());
    cycles -= step;
  }
}
