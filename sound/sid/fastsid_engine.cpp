// The fast engine's record: open and close, register stores and reads, the
// state text, and the clock moves.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/util.h"
#include "sound/sid/fastsid.h"
#include "sound/sound.h"

// Keeps the fast engine's record and ties register traffic to it. Opening copies the shadow
// registers, derives the envelope rates and sustain levels, then applies the filter and voice
// registers, so a reopened engine starts from what the program last stored. A store saves the byte
// and marks its voice or the filter, and the next fastsid_render call applies the marks. Reads of
// 27 and 28 look into voice 2, while the default case returns the last stored byte as it fades.
// That fade is timed by last_store_clock, which has to follow every shift of the CPU clock.
sidsynth_engine *fastsid_open(int sample_rate, int cycles_per_second) {
  sidsynth_engine *e = static_cast<sidsynth_engine *>(mem_calloc(1, sizeof(sidsynth_engine)));
  std::memcpy(e->regs, sid_shadow_regs, sizeof e->regs);
  // Cycles per sample with 8 fraction bits: 985248 cycles at 44100 Hz give 5719, about 22.34
  // cycles. A sample rate of 0 would divide by zero.
  e->cycles_per_sample_x256 =
      static_cast<uint32_t>(static_cast<uint64_t>(cycles_per_second) * 256u / static_cast<uint32_t>(sample_rate));
  for (uint32_t k = 0; k < 16; k++) {
    // Envelope step per sample. With 5719, entry 0 is 22876000, which climbs to 0x7FFFFFFF in
    // about 94 samples, or 2 ms.
    e->rates[k] = 4000u * e->cycles_per_sample_x256 / fastsid_attack_times[k];
    // Level 15 becomes 0x7FFFFFF8, just under the envelope's peak and still positive as a signed
    // number.
    e->sustain_levels[k] = k * 0x08888888u;
  }
  e->filter_update = 1;
  e->filters_on = sid_filters ? 1 : 0;
  e->is_8580 = sid_model == 1 ? 1 : 0;
  // Needs filters_on set already, and must run before the filter update, which picks its values
  // from these tables.
  sidsynth_filter_tables(e, sample_rate);
  fastsid_filter_update(e);
  for (int n = 0; n < 3; n++) {
    sidsynth_voice *v = &e->voices[n];
    v->engine = e;
    v->previous = &e->voices[(n + 2) % 3];
    v->next = &e->voices[(n + 1) % 3];
    v->number = n;
    // Points into the engine's own registers, so a later store is seen without copying.
    v->reg = &e->regs[7 * n];
    v->noise_reg = NOISE_RESET;
    v->lp = v->bp = 0.0f;
    v->out = 0;
    v->update = 1;
    fastsid_voice_update(v);
  }
  // The voices hold only pointers into these shared tables, so filling them after the voice
  // updates is fine.
  fastsid_build_tables(e->is_8580);
  return e;
}

void fastsid_close(sidsynth_engine *e) { std::free(e); }

void fastsid_store(sidsynth_engine *e, int reg, uint8_t value) {
  reg &= 31;
  if (reg < 21) {
    sidsynth_voice *v = &e->voices[reg / 7];
    v->update = 1;
    // Compares with the old byte, so it must come before regs is overwritten. The mark stays set
    // if the gate goes off and on again between two render calls, and the attack still restarts.
    if (reg % 7 == 4 && ((e->regs[reg] ^ value) & 1)) v->gate_changed = 1;
  } else {
    e->filter_update = 1;
  }
  e->regs[reg] = value;
  e->last_written = value;
  e->fade_steps = 8;
  e->last_store_clock = *sound_core.cpu_clk;
}

int fastsid_read(sidsynth_engine *e, int reg) {
  switch (reg & 31) {
    case 25:
    case 26:
      return 255;
    case 27: {
      sidsynth_voice *v = &e->voices[2];
      // Places the read inside the current sample: only the low 16 bits of the
      // partial advance count, as the chip's own read of this engine did.
      double p = sound_pending_samples() * v->phase_step;
      // Written as a negation so that a NaN also becomes 0.
      if (!(p > 0.0)) p = 0.0;
      if (p > 4294967295.0) p = 4294967295.0;
      const uint32_t a = static_cast<uint32_t>(p) & 0xFFFFu;
      const uint32_t saved_phase = v->phase;
      const uint32_t saved_noise = v->noise_reg;
      if (v->is_noise && v->phase + a < v->phase) v->noise_reg = fastsid_noise_16(v->noise_reg);
      v->phase += a;
      const uint32_t wave = fastsid_voice_wave(v);
      // The read only peeks ahead; without restoring both values it would disturb the rendered
      // sound.
      v->phase = saved_phase;
      v->noise_reg = saved_noise;
      warning_set_emit(sid_warnings, 6, "program reading osc3 register");
      return static_cast<int>((wave >> 7) & 255);
    }
    case 28:
      warning_set_emit(sid_warnings, 7, "program reading env3 register");
      return static_cast<int>((e->voices[2].env_counter >> 23) & 255);
    default:
      // Each elapsed period clears one more bit, lowest first: 0xFF reads as 0xFE, then 0xFC, and
      // 0 after eight. Moving the clock along lets the next read carry on from there.
      while (e->fade_steps > 0 && e->last_store_clock + FADE_CYCLES < *sound_core.cpu_clk) {
        e->last_store_clock += FADE_CYCLES;
        e->last_written = static_cast<uint8_t>(e->last_written & ~(1u << (8 - e->fade_steps)));
        e->fade_steps--;
      }
      return e->last_written;
  }
}

char *fastsid_describe(const sidsynth_engine *e) {
  char text[1024];
  int used = std::snprintf(text, sizeof text, "#SID: clk=%d v=%d s3=%d\n", static_cast<int>(*sound_core.cpu_clk),
                           e->volume, e->voice3_audible);
  for (const sidsynth_voice &v : e->voices) {
    // snprintf returns the length it wanted, so used can pass the buffer size and make the
    // remaining size wrap around.
    if (used < 0 || static_cast<size_t>(used) >= sizeof text) break;
    const uint32_t width = v.reg[2] + (v.reg[3] & 15u) * 256u;
    used += std::snprintf(text + used, sizeof text - static_cast<size_t>(used),
                          "#SID: V%d: e=%5.1f%%(%c) w=%6.1fHz(%c) f=%5.1f%% p=%5.1f%%\n", v.number,
                          v.env_counter * 100.0 / 2147483647.0, "ADSRI"[v.env_state < 5 ? v.env_state : 4],
                          v.phase_step / (e->cycles_per_sample_x256 * 16.0), "0123456789abcdef"[v.reg[4] >> 4],
                          v.phase * 100.0 / 4294967295.0, width / 40.95);
  }
  return mem_strdup(text);
}

void fastsid_clk_overflow(sidsynth_engine *e, uint32_t amount) { e->last_store_clock -= amount; }

void fastsid_resync(sidsynth_engine *e, uint32_t clock) { e->last_store_clock = clock; }
