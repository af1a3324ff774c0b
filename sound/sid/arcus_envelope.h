// Arcus engine: the envelope generator of one voice. An 8-bit level rises in
// the attack phase, falls to the sustain level in decay and to 0 in release.
// A rate counter makes a rate event every `rate_limit` cycles; in decay and
// release an exponential divider needs several rate events per level step at
// low levels. Advanced one cycle at a time or over many cycles at once, the
// latter jumping from one rate event to the next.
//
// arcus_envelope.cpp: envelope_rate_table, exp_divider_table, sustain_table,
//                     arcus_envelope (construct), arcus_envelope_reset,
//                     arcus_envelope_write_control, arcus_envelope_write_attack_decay,
//                     arcus_envelope_write_sustain_release
// Inline here (hot paths): arcus_envelope_level, arcus_envelope_clock,
//                          arcus_envelope_clock_delta, arcus_envelope_rate_event.
#pragma once
#include <cstdint>

// Rate period in cycles for each 4-bit attack, decay or release value.
extern const uint32_t envelope_rate_table[16];
// Rate events per level step in decay and release, by the current level.
extern const uint8_t exp_divider_table[256];
// Sustain level for each 4-bit sustain value (0x11 times the value).
extern const uint8_t sustain_table[16];

class arcus_envelope {
 public:
  // Scoped in the class: the fast engine has phase names of its own.
  enum arcus_adsr_phase : uint8_t { ENV_ATTACK = 0, ENV_DECAY_SUSTAIN = 1, ENV_RELEASE = 2 };

  arcus_envelope();

  void arcus_envelope_reset();
  void arcus_envelope_write_control(uint8_t control);
  void arcus_envelope_write_attack_decay(uint8_t value);
  void arcus_envelope_write_sustain_release(uint8_t value);

  uint32_t arcus_envelope_level() const { return level; }
  inline void arcus_envelope_clock();
  inline void arcus_envelope_clock_delta(uint32_t cycles);

  uint32_t rate_count;   // cycles toward the next rate event; low 15 bits compared,
                         // bit 15 set: the count ran past 0x7FFF
  uint32_t rate_limit;   // rate period of the current phase
  uint32_t exp_count;    // rate events toward the next level step (decay, release)
  uint32_t level;        // 0 to 255, the output; ENV3 reads voice 3's
  bool frozen_at_zero;   // the level reached 0: no level step while set
  uint8_t attack;        // ATTACK/DECAY bits 7-4
  uint8_t decay;         // ATTACK/DECAY bits 3-0
  uint8_t sustain;       // SUSTAIN/RELEASE bits 7-4
  uint8_t release;       // SUSTAIN/RELEASE bits 3-0
  bool gate;             // CONTROL bit 0
  arcus_adsr_phase adsr_phase;

 private:
  // A rate event after the rate counter was cleared: the exponential divider,
  // then the level step of the phase.
  inline void arcus_envelope_rate_event();
};

inline void arcus_envelope::arcus_envelope_rate_event() {
  if (adsr_phase != ENV_ATTACK) {
    exp_count++;
    if (exp_count != exp_divider_table[level]) return;
  }
  exp_count = 0;
  if (frozen_at_zero) return;
  switch (adsr_phase) {
    case ENV_ATTACK:
      level = (level + 1) & 0xFF;
      if (level == 0xFF) {
        adsr_phase = ENV_DECAY_SUSTAIN;
        rate_limit = envelope_rate_table[decay];
      }
      break;
    case ENV_DECAY_SUSTAIN:
      if (level != sustain_table[sustain]) level--;
      break;
    case ENV_RELEASE:
      level = (level - 1) & 0xFF;
      break;
  }
  if (level == 0) frozen_at_zero = true;
}

inline void arcus_envelope::arcus_envelope_clock() {
  rate_count++;
  if ((rate_count & 0x7FFF) != rate_limit) return;
  if (rate_count & 0x8000) {
    // The count ran past 0x7FFF (the limit was lowered below it): it restarts
    // without a level step.
    rate_count = 1;
    return;
  }
  rate_count = 0;
  arcus_envelope_rate_event();
}

inline void arcus_envelope::arcus_envelope_clock_delta(uint32_t cycles) {
  uint32_t c = rate_count & 0x7FFF;
  uint32_t distance = c <= rate_limit ? rate_limit - c : 0x8000 + rate_limit - c;
  while (cycles != 0) {
    if (cycles < distance) {
      rate_count += cycles;
      return;
    }
    cycles -= distance;
    if ((rate_count + distance) & 0x8000) {
      rate_count = 1;
      distance = rate_limit - 1;
      continue;
    }
    rate_count = 0;
    arcus_envelope_rate_event();
    distance = rate_limit;
  }
}
