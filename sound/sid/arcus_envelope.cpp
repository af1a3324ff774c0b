// Arcus engine: envelope tables, reset and register writes.
#include "sound/sid/arcus_envelope.h"

// Register writes set up the envelope here, while the inline functions of the header step it. Gate
// edges select the phase, the phase selects whether attack, decay or release indexes this table,
// and the result is kept in rate_limit for the rate counter. A change of phase or of the value in
// use must therefore refresh rate_limit as well.
const uint32_t envelope_rate_table[16] = {9,   32,   63,   95,   149,   220,   267,   313,
                                          392, 977, 1954, 3126, 3907, 11720, 19532, 31251};

// Level 0: 1; 1-6: 30; 7-14: 16; 15-26: 8; 27-54: 4; 55-93: 2; 94-255: 1.
const uint8_t exp_divider_table[256] = {
     1, 30, 30, 30, 30, 30, 30, 16, 16, 16, 16, 16, 16, 16, 16,  8,
     8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  8,  4,  4,  4,  4,  4,
     4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,  4,
     4,  4,  4,  4,  4,  4,  4,  2,  2,  2,  2,  2,  2,  2,  2,  2,
     2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,
     2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  2,  1,  1,
     1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,
     1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,
     1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,
     1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,
     1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,
     1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,
     1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,
     1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,
     1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,
     1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,  1,
};

const uint8_t sustain_table[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                   0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};

arcus_envelope::arcus_envelope() { arcus_envelope_reset(); }

void arcus_envelope::arcus_envelope_reset() {
  adsr_phase = ENV_RELEASE;
  level = 0;
  attack = decay = sustain = release = 0;
  gate = false;
  rate_count = 0;
  exp_count = 0;
  // Without the freeze, the first rate event in release would step level 0 to (0 - 1) & 0xFF =
  // 255.
  frozen_at_zero = true;
  rate_limit = envelope_rate_table[0];
}

void arcus_envelope::arcus_envelope_write_control(uint8_t control) {
  bool g = control & 1;
  // Only a change of the gate acts, so rewriting CONTROL with the same gate bit leaves the phase
  // alone. The level is kept: a new attack at level 100 climbs from 100.
  if (!gate && g) {
    adsr_phase = ENV_ATTACK;
    rate_limit = envelope_rate_table[attack];
    frozen_at_zero = false;
  } else if (gate && !g) {
    adsr_phase = ENV_RELEASE;
    rate_limit = envelope_rate_table[release];
  }
  gate = g;
}

void arcus_envelope::arcus_envelope_write_attack_decay(uint8_t value) {
  attack = (value >> 4) & 0x0F;
  decay = value & 0x0F;
  // rate_count is not cleared: if it is 200 when attack goes from 15 to 0, the new limit 9 is
  // already passed and the count must run beyond 0x7FFF first.
  if (adsr_phase == ENV_ATTACK)
    rate_limit = envelope_rate_table[attack];
  else if (adsr_phase == ENV_DECAY_SUSTAIN)
    rate_limit = envelope_rate_table[decay];
}

void arcus_envelope::arcus_envelope_write_sustain_release(uint8_t value) {
  // Decay stops only on an exact match: raising sustain from 5 to 10 while the level rests at 0x55
  // makes it fall to 0, not climb to 0xAA.
  sustain = (value >> 4) & 0x0F;
  release = value & 0x0F;
  if (adsr_phase == ENV_RELEASE) rate_limit = envelope_rate_table[release];
}
