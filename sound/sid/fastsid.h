// The fast SID engine: one output sample at a time. Each voice is a 32-bit
// phase accumulator with 12-bit waveform tables, a piecewise-linear envelope
// and an optional state-variable filter; the three voices are mixed with the
// master volume into signed 16-bit samples.
//
// fastsid_tables.cpp:  fastsid_build_tables, the waveform, noise and fade tables,
//                      fastsid_combined_* (the sampled combined waveforms)
// fastsid_filter.cpp:  sidsynth_filter_tables, fastsid_filter_update, the filter globals
// fastsid_voice.cpp:   fastsid_voice_update, sidsynth_envelope_step, fastsid_noise_partial,
//                      fastsid_voice_wave
// fastsid_render.cpp:  fastsid_render
// fastsid_engine.cpp:  fastsid_open, fastsid_close, fastsid_store, fastsid_read,
//                      fastsid_describe, fastsid_clk_overflow, fastsid_resync, fastsid_ops
#pragma once
#include <cstdint>

#include "sound/sid/sid.h"

struct sidsynth_engine;

struct sidsynth_voice {
  sidsynth_engine *engine;
  sidsynth_voice *previous;  // voice (n + 2) mod 3: ring modulation source
  sidsynth_voice *next;      // voice (n + 1) mod 3: synchronised by this voice's wrap
  int number;
  uint32_t phase;       // accumulator; top 12 bits index the waveform
  uint32_t phase_step;  // frequency register x cycles_per_sample_x256
  uint8_t is_noise;
  uint32_t env_counter;  // 0..$7FFFFFFF
  int32_t env_step;
  int32_t env_bound;     // level at which the current segment ends
  uint8_t sync;
  uint8_t filtered;
  uint8_t update;
  uint8_t gate_changed;
  uint8_t env_state;  // 0 attack, 1 decay, 2 sustain, 3 release, 4 idle
  uint8_t attack, decay, sustain, release;
  uint8_t *reg;  // the voice's 7 registers inside regs
  uint32_t noise_reg;
  const uint16_t *wave_table;  // nullptr for noise
  uint32_t wave_offset;
  uint32_t wave_shift;
  uint16_t ring_mask[2];
  int8_t out;
  float lp, bp;
};

struct sidsynth_engine {
  sidsynth_voice voices[3];
  uint8_t regs[32];
  uint8_t voice3_audible;
  uint8_t volume;
  uint32_t rates[16];
  uint32_t sustain_levels[16];
  uint32_t cycles_per_sample_x256;
  uint8_t filter_update;
  uint8_t is_8580;
  uint8_t last_written;
  uint8_t fade_steps;
  uint32_t last_store_clock;
  uint8_t filters_on;
};

constexpr uint8_t ENV_ATTACK = 0, ENV_DECAY = 1, ENV_SUSTAIN = 2, ENV_RELEASE = 3, ENV_IDLE = 4;

constexpr uint32_t NOISE_RESET = 0x7FFFF8;
constexpr int FADE_CYCLES = 13;  // cycles per fading bit of the last written value

extern const uint16_t fastsid_attack_times[16];
extern const uint32_t fastsid_exp_thresholds[6];

// Sampled combined waveforms (8-bit levels), indexed by the 12-bit phase
// (the 6581 pulse+triangle by phase / 8).
extern const uint8_t *const fastsid_combined_ts;       // 4096, both models
extern const uint8_t *const fastsid_combined_pt6581;   // 512
extern const uint8_t *const fastsid_combined_pt8580;   // 4096
extern const uint8_t *const fastsid_combined_ps8580;   // 4096
extern const uint8_t *const fastsid_combined_pts8580;  // 4096

// Global tables, rebuilt at every open; waveforms are 15-bit values.
extern uint16_t fastsid_wave_silent[4];
extern uint16_t fastsid_wave_triangle[4096];
extern uint16_t fastsid_wave_sawtooth[4096];
extern uint16_t fastsid_wave_tri_saw[4096];
extern uint16_t fastsid_wave_pulse[8192];
extern uint16_t fastsid_wave_pulse_tri[8192];
extern uint16_t fastsid_wave_pulse_saw[8192];
extern uint16_t fastsid_wave_pulse_tri_saw[8192];
extern uint8_t fastsid_noise_bits_012[256];
extern uint8_t fastsid_noise_bits_34[256];
extern uint8_t fastsid_noise_bits_567[256];
extern uint32_t sidsynth_fade_steps[9];

// Filter globals, shared by all voices and reset at open.
extern uint8_t sidsynth_filter_type;
extern uint8_t sidsynth_previous_filter_type;
extern uint32_t sidsynth_cutoff_index;
extern float sidsynth_filter_dy;
extern float sidsynth_filter_damping;
extern float sidsynth_cutoff_table[2048];
extern float sidsynth_bandpass_cutoff_table[2048];
extern float sidsynth_resonance_table[16];
extern int8_t sidsynth_amplitude_table[256];

void fastsid_build_tables(int is_8580);
void sidsynth_filter_tables(sidsynth_engine *e, int sample_rate);
void fastsid_filter_update(sidsynth_engine *e);
void fastsid_voice_update(sidsynth_voice *v);
void sidsynth_envelope_step(sidsynth_voice *v, uint8_t state);
// The noise register advanced by m steps (0..15), not stored.
uint32_t fastsid_noise_partial(uint32_t noise_reg, uint32_t m);
// The noise register advanced by 16 steps.
inline uint32_t fastsid_noise_16(uint32_t n) { return (n << 16) | (((n >> 7) ^ (n >> 2)) & 0xFFFFu); }
// The voice's 15-bit waveform value at its current phase (no envelope).
uint32_t fastsid_voice_wave(const sidsynth_voice *v);

sidsynth_engine *fastsid_open(int sample_rate, int cycles_per_second);
void fastsid_close(sidsynth_engine *e);
int fastsid_render(sidsynth_engine *e, int16_t *buffer, int count);
void fastsid_store(sidsynth_engine *e, int reg, uint8_t value);
int fastsid_read(sidsynth_engine *e, int reg);
char *fastsid_describe(const sidsynth_engine *e);
void fastsid_clk_overflow(sidsynth_engine *e, uint32_t amount);
void fastsid_resync(sidsynth_engine *e, uint32_t clock);
