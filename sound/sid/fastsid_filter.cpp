// The fast engine's filter: its tables for the sample rate and the update that
// applies the filter and volume registers at the start of a render call.
#include <cmath>

#include "sound/sid/fastsid.h"

// Turns the filter registers into coefficients in two stages. sidsynth_filter_tables runs at open
// and scales the tables to the sample rate; fastsid_filter_update then picks entries from them
// when a register from 21 up was stored. The results are globals read by the per-voice filter in
// the render loop, so there is one filter setting for the whole program. With filters off, no
// voice is routed through the filter and only volume and the voice 3 switch take effect.
uint8_t sidsynth_filter_type;
uint8_t sidsynth_previous_filter_type;
uint32_t sidsynth_cutoff_index;
float sidsynth_filter_dy;
float sidsynth_filter_damping;
float sidsynth_cutoff_table[2048];
float sidsynth_bandpass_cutoff_table[2048];
float sidsynth_resonance_table[16];
int8_t sidsynth_amplitude_table[256];

void sidsynth_filter_tables(sidsynth_engine *e, int sample_rate) {
  sidsynth_filter_dy = 0.0f;
  sidsynth_filter_damping = 0.0f;
  sidsynth_cutoff_index = 0;
  sidsynth_filter_type = 0;
  sidsynth_previous_filter_type = 0;
  const double rate_scale = 44100.0 / sample_rate;
  for (int k = 0; k < 2048; k++) {
    // Grows exponentially with the index and is held to 0.01 to 1.0. At 44100 Hz entry 0 is about
    // 0.067, and the upper limit is reached near entry 1382.
    float c = static_cast<float>((std::exp(std::log(400.0) * k / 2048.0) / 60.0 + 0.05) * rate_scale);
    if (c < 0.01f) c = 0.01f;
    if (c > 1.0f) c = 1.0f;
    sidsynth_cutoff_table[k] = c;
  }
  float d = 0.002f;
  for (int k = 0; k < 2048; k++) {
    sidsynth_bandpass_cutoff_table[k] = static_cast<float>(d * rate_scale);
    d += 0.00010644531f;
  }
  float r = 2.0f;
  for (int k = 0; k < 16; k++) {
    sidsynth_resonance_table[k] = r;
    r -= 1.0f / 15.0f;
  }
  // Repeated subtraction of 1/15 gathers rounding errors, so both ends are set exactly.
  sidsynth_resonance_table[0] = 2.0f;
  sidsynth_resonance_table[15] = 1.0f;
  // With filters on, levels shrink to leave headroom: index 255 gives 127 * 0.7, stored as 88.
  const float g = e->filters_on ? 0.7f : 1.0f;
  for (int j = 0; j < 256; j++)
    sidsynth_amplitude_table[j] = static_cast<int8_t>(static_cast<int>(g * static_cast<float>(j - 128)));
}

void fastsid_filter_update(sidsynth_engine *e) {
  const uint8_t *r = e->regs;
  e->volume = r[24] & 15;
  e->voice3_audible = (r[24] & 0x80) ? 0 : 1;
  if (e->filters_on) {
    for (int n = 0; n < 3; n++) e->voices[n].filtered = (r[23] >> n) & 1;
    sidsynth_filter_type = r[24] & 0x70;
    if (sidsynth_filter_type != sidsynth_previous_filter_type) {
      sidsynth_previous_filter_type = sidsynth_filter_type;
      // The stored state belongs to the previous filter mode, so each voice starts the new one
      // from zero.
      for (sidsynth_voice &v : e->voices) v.lp = v.bp = 0.0f;
    }
    // An 11-bit index, at most 255 * 8 + 7 = 2047, the last table entry.
    sidsynth_cutoff_index = r[22] * 8u + (r[21] & 7u);
    sidsynth_filter_dy = sidsynth_filter_type == 0x20 ? sidsynth_bandpass_cutoff_table[sidsynth_cutoff_index]
                                                       : sidsynth_cutoff_table[sidsynth_cutoff_index];
    sidsynth_filter_damping = sidsynth_resonance_table[r[23] >> 4] - sidsynth_filter_dy;
    // Keeps damping at 1 or more: resonance 15 gives 1.0 - dy, which is raised back to 1.0.
    if (sidsynth_filter_damping < 1.0f) sidsynth_filter_damping = 1.0f;
    if (r[23] & 7) warning_set_emit(sid_warnings, 0, "program uses filters");
  } else {
    for (sidsynth_voice &v : e->voices) v.filtered = 0;
    if (r[23] & 7) warning_set_emit(sid_warnings, 0, "filters are disabled");
  }
  e->filter_update = 0;
}
