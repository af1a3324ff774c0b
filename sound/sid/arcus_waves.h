// Arcus engine: the combined-waveform tables, four per chip model, each of 4096
// 8-bit entries; an entry shifted left by 4 is a 12-bit output value. Indexed by
// the accumulator's top 12 bits (the pulse+triangle tables by the triangle
// output shifted right 1, so only entries 0 to 2047 are read).
//
// arcus_wave6581.cpp: wave6581_st, wave6581_pt, wave6581_ps, wave6581_pst
// arcus_wave8580.cpp: wave8580_st, wave8580_pt, wave8580_ps, wave8580_pst
// Both are written by tools/arcus_wave_gen.py.
#pragma once
#include <cstdint>

constexpr int ARCUS_WAVE_SIZE = 4096;

extern const uint8_t wave6581_st[ARCUS_WAVE_SIZE];   // sawtooth+triangle
extern const uint8_t wave6581_pt[ARCUS_WAVE_SIZE];   // pulse+triangle
extern const uint8_t wave6581_ps[ARCUS_WAVE_SIZE];   // pulse+sawtooth
extern const uint8_t wave6581_pst[ARCUS_WAVE_SIZE];  // pulse+sawtooth+triangle
extern const uint8_t wave8580_st[ARCUS_WAVE_SIZE];
extern const uint8_t wave8580_pt[ARCUS_WAVE_SIZE];
extern const uint8_t wave8580_ps[ARCUS_WAVE_SIZE];
extern const uint8_t wave8580_pst[ARCUS_WAVE_SIZE];
