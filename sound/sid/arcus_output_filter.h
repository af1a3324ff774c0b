// Arcus engine: the output stage after the mixer, a fixed low-pass
// (100000 rad/s) and high-pass (100 rad/s) pair that smooths the mixer output
// and removes its DC offset. Omegas are radians per cycle << 20.
//
// arcus_output_filter.cpp: arcus_output_filter (construct), arcus_output_filter_reset
// Inline here (hot paths): arcus_output_filter_enable, arcus_output_filter_clock,
//                          arcus_output_filter_clock_delta.
#pragma once
#include <cstdint>

#include "sound/sid/arcus_fixed.h"

class arcus_output_filter {
 public:
  arcus_output_filter();

  void arcus_output_filter_reset();
  void arcus_output_filter_enable(bool on) { enabled = on; }
  inline void arcus_output_filter_clock(int32_t input);
  inline void arcus_output_filter_clock_delta(int32_t cycles, int32_t input);

  bool enabled;
  int32_t low;           // low-pass state
  int32_t high;          // high-pass state
  int32_t output_value;  // the stage's output
  int32_t low_omega;     // 104858: 100000 rad/s
  int32_t high_omega;    // 105: 100 rad/s
};

inline void arcus_output_filter::arcus_output_filter_clock(int32_t input) {
  if (!enabled) {
    low = high = 0;
    output_value = arcus_add32(input, 0x2D000);  // mixer offset 0x3000 at volume 15
    return;
  }
  int32_t d_low = arcus_mul32(low_omega >> 8, arcus_sub32(input, low)) >> 12;
  output_value = arcus_sub32(low, high);
  int32_t d_high = arcus_mul32(high_omega, arcus_sub32(low, high)) >> 20;
  low = arcus_add32(low, d_low);
  high = arcus_add32(high, d_high);
}

inline void arcus_output_filter::arcus_output_filter_clock_delta(int32_t cycles, int32_t input) {
  if (!enabled) {
    low = high = 0;
    output_value = arcus_add32(input, 0x2D000);
    return;
  }
  int32_t d_low = arcus_mul32(arcus_mul32(low_omega, cycles) >> 8, arcus_sub32(input, low)) >> 12;
  output_value = arcus_sub32(low, high);
  int32_t d_high = arcus_mul32(arcus_mul32(high_omega, cycles), arcus_sub32(low, high)) >> 20;
  low = arcus_add32(low, d_low);
  high = arcus_add32(high, d_high);
}
