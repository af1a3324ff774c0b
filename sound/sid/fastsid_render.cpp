// The fast engine's per-sample loop: oscillators with sync, envelopes, the
// per-voice filter and the mix. Allocates nothing.
#include <cmath>

#include "sound/sid/fastsid.h"

namespace {

// Truncates toward zero like a float-to-int conversion, but keeps the value
// in the int range first (a runaway filter state must not be undefined).
inline int trunc_int(float x) {
  // NaN is the one value unequal to itself.
  if (!(x == x)) return 0;
  // The largest float below 2^31; anything above it would not fit an int.
  if (x >= 2147483520.0f) return 2147483647;
  if (x <= -2147483648.0f) return -2147483647 - 1;
  return static_cast<int>(x);
}

inline int8_t low8(int x) { return static_cast<int8_t>(static_cast<uint8_t>(x & 0xFF)); }

// Restarts the phase for hard sync. The noise shifts already reached in this cycle are first made
// permanent: phase 0x50000000 stands for 5 of them, which clearing the phase would otherwise lose.
inline void reset_voice(sidsynth_voice *v) {
  v->noise_reg = fastsid_noise_partial(v->noise_reg, v->phase >> 28);
  v->phase = 0;
}

inline void step_envelope(sidsynth_voice *v) {
  v->env_counter += static_cast<uint32_t>(v->env_step);
  // One signed test ends every kind of segment. An attack has bound 0 and ends when the counter
  // passes 0x7FFFFFFF and turns negative; a falling segment ends below its threshold. Sustain and
  // idle have step 0 and bound 0, so they stay here.
  if (static_cast<int32_t>(v->env_counter) >= v->env_bound) return;
  switch (v->env_state) {
    case ENV_ATTACK:
      v->env_counter = 0x7FFFFFFFu;
      sidsynth_envelope_step(v, ENV_DECAY);
      break;
    case ENV_DECAY:
    case ENV_RELEASE:
      if (static_cast<int32_t>(v->env_counter) < 0) v->env_counter = 0;
      // Recomputes the step for the new level, which selects the next slower segment, or sustain
      // or idle.
      sidsynth_envelope_step(v, v->env_state);
      break;
    default:
      break;
  }
}

inline int8_t filter_voice(sidsynth_voice *v, int x) {
  const float dy = sidsynth_filter_dy;
  const float damping = sidsynth_filter_damping;
  const float xf = static_cast<float>(x);
  const uint8_t type = sidsynth_filter_type;
  // With no mode selected a filtered voice is silent, and its filter state is left alone.
  if (type == 0x00) return 0;
  float lp, bp;
  int out;
  if (type == 0x40) {
    lp = v->lp + v->bp * dy * 0.1f;
    bp = v->bp + dy * (xf - lp - v->bp * damping);
    out = trunc_int(bp - static_cast<float>(x / 8));
    // Clamped because low8 keeps just the low byte, so 128 would turn into -128.
    if (out < -128) out = -128;
    if (out > 127) out = 127;
  } else {
    lp = v->lp + v->bp * dy;
    bp = v->bp + dy * (xf - lp - v->bp * damping);
    switch (type) {
      case 0x20:
        out = trunc_int(bp - 0.25f * lp);
        break;
      case 0x10:
      case 0x30:
        out = trunc_int(lp);
        break;
      case 0x60:
        out = trunc_int(xf - lp);
        break;
      default:  // 0x50, 0x70
        out = x - (trunc_int(xf - lp) >> 1);
        break;
    }
  }
  v->lp = lp;
  v->bp = bp;
  return low8(out);
}

}  // namespace

int fastsid_render(sidsynth_engine *e, int16_t *buffer, int count) {
  // Pending register changes are applied once per call and hold for all its samples.
  if (e->filter_update) fastsid_filter_update(e);
  for (sidsynth_voice &v : e->voices)
    if (v.update) fastsid_voice_update(&v);
  sidsynth_voice *const v0 = &e->voices[0];
  sidsynth_voice *const v1 = &e->voices[1];
  sidsynth_voice *const v2 = &e->voices[2];

  for (int s = 0; s < count; s++) {
    bool reset1 = false, reset2 = false;
    for (int n = 0; n < 3; n++) {
      sidsynth_voice *v = &e->voices[n];
      v->phase += v->phase_step;
      // After an unsigned add, a sum below the step means the phase wrapped. A step of 0 never
      // wraps.
      if (v->phase < v->phase_step) {
        v->noise_reg = fastsid_noise_16(v->noise_reg);
        // Voices 1 and 2 have yet to advance or be tested when their sync source wraps, so their
        // resets wait until after the loop. Voice 0 has already advanced and can be reset at once.
        if (n == 0 && v1->sync) reset1 = true;
        if (n == 1 && v2->sync) reset2 = true;
        if (n == 2 && v0->sync) reset_voice(v0);
      }
    }
    if (reset2) reset_voice(v2);
    if (reset1) reset_voice(v1);

    step_envelope(v0);
    step_envelope(v1);
    step_envelope(v2);

    uint32_t o[3];
    for (int n = 0; n < 3; n++) {
      const sidsynth_voice *v = &e->voices[n];
      // Two 15-bit factors give at most 0x3FFF0001, just under 30 bits. Below 0x10000 the product
      // would be 0, so the waveform lookup is skipped.
      o[n] = v->env_counter >= 0x10000u ? (v->env_counter >> 16) * fastsid_voice_wave(v) : 0;
    }
    if (!e->voice3_audible) o[2] = 0;

    if (e->filters_on) {
      for (int n = 0; n < 3; n++) {
        sidsynth_voice *v = &e->voices[n];
        const int x = sidsynth_amplitude_table[o[n] >> 22];
        v->out = v->filtered ? filter_voice(v, x) : static_cast<int8_t>(x);
        // Returns the signed level to the 30-bit unsigned scale, so the mix below serves both
        // paths.
        o[n] = static_cast<uint32_t>(v->out + 128) << 22;
      }
    }
    const uint32_t sum = o[0] + o[1] + o[2];
    // Three voices stay below 3 * 2^30, so the sum fits 32 bits. Shifted, it spans 0 to 3071, and
    // centred and times volume 15 it spans -23040 to 23025, within int16_t.
    buffer[s] = static_cast<int16_t>(e->volume * (static_cast<int>(sum >> 20) - 1536));
  }
  return 0;
}
