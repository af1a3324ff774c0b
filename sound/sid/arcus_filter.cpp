// Arcus engine: filter construction, reset, register writes and the cutoff
// and damping conversions.
#include "sound/sid/arcus_filter.h"

#include <cstring>

// Register values become filter settings here: the 11-bit cutoff goes through cutoff_table to
// omega, and the resonance gives damping. Both results are stored, and each write that changes a
// source value recomputes its result in the same call. These points are only handed out to
// callers; the lookups use the table copied from arcus_cutoff_curve.
const arcus_cutoff_point cutoff_points[ARCUS_CUTOFF_POINT_COUNT] = {
    {0, 230},     {384, 278},   {640, 500},   {768, 900},   {896, 1950},
    {1024, 3200}, {1152, 3750}, {1280, 3980}, {1536, 4080}, {2047, 4100}};

int32_t arcus_filter_omega_of(int32_t frequency) {
  // Extended precision where the compiler has it; for every frequency the
  // curve holds the truncated result is the same in double precision.
  const double pi = 3.14159265358979323846;
  long double w = 2.0L * static_cast<long double>(pi) * frequency * static_cast<long double>(1.048576);
  // The limits come before the cast because converting an out-of-range floating-point value to an
  // integer is undefined. A frequency of 230 gives 1515.
  if (w >= 2147483647.0L) return INT32_MAX;
  if (w <= -2147483648.0L) return INT32_MIN;
  return static_cast<int32_t>(w);
}

int32_t arcus_filter_damping_of(uint32_t resonance) {
  // More resonance means less damping: 0 gives 1448 and 15 gives 599.
  return static_cast<int32_t>(1024.0 / (0.707 + static_cast<double>(resonance & 0x0F) / 15.0));
}

arcus_filter::arcus_filter() {
  // The table must be filled before the reset, which reads its first entry to compute omega.
  std::memcpy(cutoff_table, arcus_cutoff_curve, sizeof cutoff_table);
  arcus_filter_reset();
  enabled = true;
}

void arcus_filter::arcus_filter_reset() {
  cutoff = 0;
  resonance = 0;
  ext_in_bit = false;
  route_bits = 0;
  voice3_off = false;
  mode_bits = 0;
  volume = 0;
  high = band = low = 0;
  bypass = 0;
  omega = arcus_filter_omega_of(cutoff_table[cutoff]);
  damping = arcus_filter_damping_of(resonance);
}

void arcus_filter::arcus_filter_write_fc_lo(uint8_t value) {
  // The masks keep the other register's bits and hold the index within 0 to 2047.
  cutoff = (cutoff & 0x7F8) | (value & 7);
  omega = arcus_filter_omega_of(cutoff_table[cutoff]);
}

void arcus_filter::arcus_filter_write_fc_hi(uint8_t value) {
  cutoff = ((static_cast<uint32_t>(value) << 3) & 0x7F8) | (cutoff & 7);
  omega = arcus_filter_omega_of(cutoff_table[cutoff]);
}

void arcus_filter::arcus_filter_write_res_filt(uint8_t value) {
  resonance = (value >> 4) & 0x0F;
  damping = arcus_filter_damping_of(resonance);
  ext_in_bit = value & 0x08;
  route_bits = value & 0x07;
}

void arcus_filter::arcus_filter_write_mode_vol(uint8_t value) {
  // For example, 0x9F sets voice3_off, mode_bits 1 and volume 15.
  voice3_off = value & 0x80;
  mode_bits = (value >> 4) & 0x07;
  volume = value & 0x0F;
}

void arcus_filter::arcus_filter_cutoff_points(const arcus_cutoff_point **points,
                                              int *count) const {
  *points = cutoff_points;
  *count = ARCUS_CUTOFF_POINT_COUNT;
}
