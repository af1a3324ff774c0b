// Arcus engine: the SID's programmable filter and mixer. Voices selected by the
// routing bits pass a two-integrator state-variable filter (low-, band- and
// high-pass outputs), the others bypass it; the mix is scaled by the volume.
// The cutoff register is turned into a frequency through a curve of 2048
// entries, a cubic spline through `cutoff_points`, kept as data.
//
// arcus_filter.cpp:      cutoff_points, arcus_filter (construct), arcus_filter_reset,
//                        arcus_filter_enable, arcus_filter_write_fc_lo,
//                        arcus_filter_write_fc_hi, arcus_filter_write_res_filt,
//                        arcus_filter_write_mode_vol, arcus_filter_cutoff_points,
//                        arcus_filter_cutoff_plotter, arcus_filter_omega_of,
//                        arcus_filter_damping_of
// arcus_cutoff_table.cpp: arcus_cutoff_curve (the curve's data)
// Inline here (hot paths): arcus_filter_clock, arcus_filter_clock_delta,
//                          arcus_filter_output, arcus_cutoff_plotter::plot.
#pragma once
#include <cstdint>

#include "sound/sid/arcus_fixed.h"

constexpr int ARCUS_CUTOFF_COUNT = 2048;
constexpr int ARCUS_CUTOFF_POINT_COUNT = 10;

struct arcus_cutoff_point {
  int32_t x;  // cutoff register value
  int32_t y;  // frequency in Hz
};

// The ten points of the cutoff curve.
extern const arcus_cutoff_point cutoff_points[ARCUS_CUTOFF_POINT_COUNT];
// The curve through them, in Hz for each cutoff register value: the spline
// evaluated by forward differences (tools/arcus_cutoff_gen.cpp wrote it).
extern const int32_t arcus_cutoff_curve[ARCUS_CUTOFF_COUNT];

// Writes single entries of a filter's cutoff table; indices outside 0 to 2047
// are ignored.
struct arcus_cutoff_plotter {
  int32_t *table;
  void plot(int index, int32_t value) const {
    if (index >= 0 && index < ARCUS_CUTOFF_COUNT) table[index] = value;
  }
};

// omega for a cutoff frequency in Hz: 2 pi f 1.048576 truncated toward zero,
// radians per cycle in 12.20 fixed point (saturated to the 32-bit range).
int32_t arcus_filter_omega_of(int32_t frequency);
// damping for a resonance value 0 to 15: 1024 / (0.707 + resonance / 15), truncated.
int32_t arcus_filter_damping_of(uint32_t resonance);

class arcus_filter {
 public:
  arcus_filter();

  void arcus_filter_reset();
  void arcus_filter_enable(bool on) { enabled = on; }
  void arcus_filter_write_fc_lo(uint8_t value);     // register 21
  void arcus_filter_write_fc_hi(uint8_t value);     // register 22
  void arcus_filter_write_res_filt(uint8_t value);  // register 23
  void arcus_filter_write_mode_vol(uint8_t value);  // register 24

  inline void arcus_filter_clock(int32_t o1, int32_t o2, int32_t o3);
  inline void arcus_filter_clock_delta(int32_t cycles, int32_t o1, int32_t o2, int32_t o3);
  inline int32_t arcus_filter_output() const;

  void arcus_filter_cutoff_points(const arcus_cutoff_point **points, int *count) const;
  arcus_cutoff_plotter arcus_filter_cutoff_plotter() { return {cutoff_table}; }

  bool enabled;
  uint32_t cutoff;      // 11 bits: FC LO bits 2-0, FC HI bits 7-0
  uint32_t resonance;   // RES/FILT bits 7-4
  bool ext_in_bit;      // RES/FILT bit 3, read back only
  uint32_t route_bits;  // RES/FILT bits 2-0: voices 1, 2, 3 through the filter
  bool voice3_off;      // MODE/VOL bit 7
  uint32_t mode_bits;   // MODE/VOL bits 6-4: low-, band-, high-pass
  uint32_t volume;      // MODE/VOL bits 3-0
  int32_t high;         // integrator state
  int32_t band;
  int32_t low;
  int32_t bypass;       // sum of the voices that do not go through the filter
  int32_t omega;        // cutoff angular frequency, radians per cycle << 20
  int32_t damping;      // 1024 / Q
  int32_t cutoff_table[ARCUS_CUTOFF_COUNT];  // Hz per cutoff value

 private:
  // Splits the voices into the filter's input and the bypass sum; false when
  // the filter is off (the bypass then holds all three).
  inline bool arcus_filter_route(int32_t o1, int32_t o2, int32_t o3, int32_t *input);
};

inline bool arcus_filter::arcus_filter_route(int32_t o1, int32_t o2, int32_t o3,
                                             int32_t *input) {
  if (voice3_off) o3 = 0;
  if (!enabled) {
    bypass = o1 + o2 + o3;
    high = band = low = 0;
    return false;
  }
  int32_t in = 0, by = 0;
  (route_bits & 1 ? in : by) += o1;
  (route_bits & 2 ? in : by) += o2;
  (route_bits & 4 ? in : by) += o3;
  *input = in;
  bypass = by;
  return true;
}

inline void arcus_filter::arcus_filter_clock(int32_t o1, int32_t o2, int32_t o3) {
  int32_t input;
  if (!arcus_filter_route(o1, o2, o3, &input)) return;
  int32_t d_band = arcus_mul32(omega, high) >> 20;
  int32_t d_low = arcus_mul32(omega, band) >> 20;
  band = arcus_sub32(band, d_band);
  low = arcus_sub32(low, d_low);
  high = arcus_add32(arcus_sub32(arcus_mul32(band, damping) >> 10, low), input);
}

inline void arcus_filter::arcus_filter_clock_delta(int32_t cycles, int32_t o1, int32_t o2,
                                                   int32_t o3) {
  int32_t input;
  if (!arcus_filter_route(o1, o2, o3, &input)) return;
  int32_t w = arcus_mul32(omega, cycles) >> 6;
  int32_t d_band = arcus_mul32(w, high) >> 14;
  int32_t d_low = arcus_mul32(w, band) >> 14;
  band = arcus_sub32(band, d_band);
  low = arcus_sub32(low, d_low);
  high = arcus_add32(arcus_sub32(arcus_mul32(band, damping) >> 10, low), input);
}

// The mixer output; 0x3000 is the mixer's offset.
inline int32_t arcus_filter::arcus_filter_output() const {
  const int32_t vol = static_cast<int32_t>(volume);
  if (!enabled) return arcus_mul32(arcus_neg32(arcus_add32(bypass, 0x3000)), vol);
  int32_t f = 0;
  switch (mode_bits) {
    case 1: f = low; break;
    case 2: f = band; break;
    case 3: f = arcus_add32(band, low) >> 1; break;
    case 4: f = high; break;
    case 5: f = arcus_add32(high, low) >> 1; break;
    case 6: f = arcus_add32(high, band) >> 1; break;
    case 7: f = arcus_add32(arcus_add32(low, band), high) / 3; break;
    default: break;
  }
  return arcus_mul32(arcus_neg32(arcus_add32(arcus_sub32(bypass, f), 0x3000)), vol);
}
