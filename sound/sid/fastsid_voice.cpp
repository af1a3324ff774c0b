// The fast engine's voice: applying the voice registers (waveform choice,
// frequency, envelope state) and the waveform value at the current phase.
#include "sound/sid/fastsid.h"

namespace {

// The first exponential segment whose threshold the level has reached.
int segment_of(uint32_t level) {
  // The last threshold is 0, so the search stops at index 5 at the latest. Level 0x20000000 misses
  // 0x30000000 but reaches 0x1C000000, giving segment 1.
  int i = 0;
  while (level < fastsid_exp_thresholds[i]) i++;
  return i;
}

// A shift of 20 keeps the top 12 phase bits as a table index, while 31 leaves just 0 or 1, enough
// for the short silent table.
void use_table(sidsynth_voice *v, const uint16_t *table, uint32_t shift) {
  v->wave_table = table;
  v->wave_shift = shift;
}

}  // namespace

// Sets step, bound and state for the level the envelope has now, without changing that level. If
// the requested state doesn't fit the level, the loop tries the one that follows. Decay and
// sustain can't bounce between each other, because their tests are exact opposites.
void sidsynth_envelope_step(sidsynth_voice *v, uint8_t state) {
  const sidsynth_engine *e = v->engine;
  const uint32_t level = v->env_counter;
  const uint32_t sustain = e->sustain_levels[v->sustain];
  for (;;) {
    switch (state) {
      case ENV_ATTACK:
        v->env_step = static_cast<int32_t>(e->rates[v->attack]);
        v->env_bound = 0;
        break;
      case ENV_DECAY: {
        if (level <= sustain) {
          state = ENV_SUSTAIN;
          continue;
        }
        int i = segment_of(level);
        // Each later segment halves the speed, imitating an exponential fall. The shift rounds
        // down, so -5719 >> 2 is -1430 and a nonzero rate never shrinks to a step of 0.
        v->env_step = -static_cast<int32_t>(e->rates[v->decay]) >> i;
        // Stops at whichever comes first, the sustain level or the end of the segment, so that
        // step_envelope calls back in time for either.
        uint32_t bound = sustain > fastsid_exp_thresholds[i] ? sustain : fastsid_exp_thresholds[i];
        v->env_bound = static_cast<int32_t>(bound);
        break;
      }
      case ENV_SUSTAIN:
        // Reached when the sustain register was lowered during a note. Raising it leaves the level
        // where it is.
        if (level > sustain) {
          state = ENV_DECAY;
          continue;
        }
        v->env_step = 0;
        v->env_bound = 0;
        break;
      case ENV_RELEASE: {
        if (level == 0) {
          state = ENV_IDLE;
          continue;
        }
        int i = segment_of(level);
        v->env_step = -static_cast<int32_t>(e->rates[v->release]) >> i;
        v->env_bound = static_cast<int32_t>(fastsid_exp_thresholds[i]);
        break;
      }
      default:
        v->env_step = 0;
        v->env_bound = 0;
        break;
    }
    break;
  }
  v->env_state = state;
}

void fastsid_voice_update(sidsynth_voice *v) {
  sidsynth_engine *e = v->engine;
  const uint8_t *r = v->reg;
  const uint8_t w = r[4];
  v->attack = r[5] >> 4;
  v->decay = r[5] & 15;
  v->sustain = r[6] >> 4;
  v->release = r[6] & 15;
  v->sync = (w >> 1) & 1;
  if (v->sync) warning_set_emit(sid_warnings, 1, "program uses hard sync");

  // The chip's 24-bit phase is widened to 32 bits by the 8 fraction bits in the cycle count, so a
  // full waveform cycle is one 32-bit wrap.
  v->phase_step = (r[1] * 256u + r[0]) * e->cycles_per_sample_x256;
  const bool test = (w & 8) != 0;
  // The test bit holds the oscillator at phase 0 and reloads the noise register.
  if (test) {
    v->phase_step = 0;
    v->phase = 0;
    v->noise_reg = NOISE_RESET;
  }

  v->is_noise = 0;
  v->wave_shift = 20;
  v->wave_offset = 0;
  v->ring_mask[1] = 0;
  const uint32_t width = r[2] + (r[3] & 15u) * 256u;
  // Pulse tables are low in their first 4096 entries and carry the waveform in the rest. Starting
  // at 4096 - width puts the switch at the pulse width: width 0x800 starts at 2048, so the plain
  // pulse goes high from phase index 2048. Width 0 still ends within the table, at 8191.
  const uint32_t from = 4096 - width;
  const bool ring = (w & 4) != 0;
  switch (w >> 4) {
    case 0:
      use_table(v, fastsid_wave_silent, 31);
      break;
    case 1:
      use_table(v, fastsid_wave_triangle, 20);
      // This mask inverts the 15-bit wave while the previous voice is in the upper half of its
      // phase.
      if (ring) v->ring_mask[1] = 0x7FFF;
      break;
    case 2:
      use_table(v, fastsid_wave_sawtooth, 20);
      break;
    case 3:
      use_table(v, fastsid_wave_tri_saw, 20);
      if (ring) v->ring_mask[1] = 0x7FFF;
      warning_set_emit(sid_warnings, 3, "program combines waveforms");
      break;
    case 4:
      // With test set the phase stays at 0, so the upper half is chosen directly to hold the
      // output high.
      use_table(v, test ? fastsid_wave_pulse + 4096 : fastsid_wave_pulse + from, 20);
      break;
    case 5:
      warning_set_emit(sid_warnings, 9, "program combines pulse and triangle waveforms");
      use_table(v, fastsid_wave_pulse_tri + from, 20);
      v->wave_offset = from << 20;
      if (ring) v->ring_mask[1] = 0x7FFF;
      break;
    case 6:
      warning_set_emit(sid_warnings, 10, "program combines pulse and sawtooth waveforms");
      use_table(v, fastsid_wave_pulse_saw + from, 20);
      v->wave_offset = from << 20;
      break;
    case 7:
      use_table(v, fastsid_wave_pulse_tri_saw + from, 20);
      v->wave_offset = from << 20;
      if (ring && e->is_8580) v->ring_mask[1] = 0x7FFF;
      warning_set_emit(sid_warnings, 3, "program combines waveforms");
      break;
    case 8:
      // Noise has no table; fastsid_voice_wave checks is_noise before it would use this pointer.
      v->wave_table = nullptr;
      v->wave_shift = 0;
      v->is_noise = 1;
      break;
    default:
      // Noise with another waveform locks the noise register at 0 until the
      // test bit resets it.
      use_table(v, fastsid_wave_silent, 31);
      v->noise_reg = 0;
      break;
  }
  if (v->ring_mask[1]) warning_set_emit(sid_warnings, 2, "program uses ring modulation");

  const bool gate = (w & 1) != 0;
  const uint8_t s = v->env_state;
  if (s <= ENV_SUSTAIN) {
    // A running note keeps its state unless the gate changed, but is stepped again so that new
    // rates or sustain take effect. Gate off always means release.
    sidsynth_envelope_step(v, gate ? (v->gate_changed ? ENV_ATTACK : s) : ENV_RELEASE);
  } else {
    // From release or idle, a set gate is enough to start an attack.
    sidsynth_envelope_step(v, gate ? ENV_ATTACK : s);
  }
  v->update = 0;
  v->gate_changed = 0;
}

// Performs m noise shifts at once, filling the low bits from bits 22 and 17 of the register
// combined by XOR. For m = 1 the new bit is (n >> 22) ^ (n >> 17). m may not exceed 18, or a shift
// count goes negative; callers here pass 0 to 15.
uint32_t fastsid_noise_partial(uint32_t n, uint32_t m) {
  return (n << m) | (((n >> (23 - m)) ^ (n >> (18 - m))) & ((1u << m) - 1u));
}

uint32_t fastsid_voice_wave(const sidsynth_voice *v) {
  if (v->is_noise) {
    // There are 16 shifts in a phase cycle, and the top four phase bits tell how many are due. The
    // stored register is not changed; the render loop advances it at the wrap.
    uint32_t n = fastsid_noise_partial(v->noise_reg, v->phase >> 28);
    uint32_t byte = fastsid_noise_bits_012[n & 255] | fastsid_noise_bits_34[(n >> 8) & 255] |
                    fastsid_noise_bits_567[(n >> 16) & 255];
    return byte << 7;
  }
  return v->wave_table[(v->wave_offset + v->phase) >> v->wave_shift] ^
         v->ring_mask[v->previous->phase >> 31];
}
