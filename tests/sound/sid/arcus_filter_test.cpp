// Filter and output filter: the cutoff curve against the exact spline, omega
// and damping values, register bit handling, the mixer's routing and output,
// and the output filter's residue.
#include <gtest/gtest.h>

#include <cstdint>

#include "sound/sid/arcus_filter.h"
#include "sound/sid/arcus_output_filter.h"

namespace {

// Exact rational arithmetic for the reference spline.
typedef __int128 wide;
wide gcd_of(wide a, wide b) {
  if (a < 0) a = -a;
  if (b < 0) b = -b;
  while (b != 0) {
    wide t = a % b;
    a = b;
    b = t;
  }
  return a == 0 ? 1 : a;
}
struct ratio {
  wide num, den;
  ratio(wide n = 0, wide d = 1) : num(n), den(d) {
    if (den < 0) num = -num, den = -den;
    wide g = gcd_of(num, den);
    num /= g;
    den /= g;
  }
};
ratio operator+(ratio a, ratio b) { return ratio(a.num * b.den + b.num * a.den, a.den * b.den); }
ratio operator-(ratio a, ratio b) { return ratio(a.num * b.den - b.num * a.den, a.den * b.den); }
ratio operator*(ratio a, ratio b) {
  wide g1 = gcd_of(a.num, b.den), g2 = gcd_of(b.num, a.den);
  return ratio((a.num / g1) * (b.num / g2), (a.den / g2) * (b.den / g1));
}
ratio operator/(ratio a, ratio b) { return a * ratio(b.den, b.num); }

// The curve through the ten points with the slopes of the filter's spline,
// evaluated exactly and truncated (every value is positive).
void exact_curve(int32_t out[ARCUS_CUTOFF_COUNT]) {
  const arcus_cutoff_point *p = cutoff_points;
  ratio k[10];
  for (int i = 1; i < 9; i++) k[i] = ratio(p[i + 1].y - p[i - 1].y, p[i + 1].x - p[i - 1].x);
  k[0] = (ratio(3) * ratio(p[1].y - p[0].y, p[1].x - p[0].x) - k[1]) / ratio(2);
  k[9] = (ratio(3) * ratio(p[9].y - p[8].y, p[9].x - p[8].x) - k[8]) / ratio(2);
  for (int i = 0; i < 9; i++) {
    ratio dx(p[i + 1].x - p[i].x), m = ratio(p[i + 1].y - p[i].y) / dx;
    ratio a2 = (ratio(3) * m - ratio(2) * k[i] - k[i + 1]) / dx;
    ratio a3 = (k[i] + k[i + 1] - ratio(2) * m) / (dx * dx);
    for (int x = p[i].x; x <= p[i + 1].x; x++) {
      ratio u(x - p[i].x);
      ratio y = ratio(p[i].y) + u * (k[i] + u * (a2 + u * a3));
      out[x] = static_cast<int32_t>(y.num / y.den);
    }
  }
}

TEST(ArcusFilter, CutoffCurveIsTheTruncatedSpline) {
  static int32_t exact[ARCUS_CUTOFF_COUNT];
  exact_curve(exact);
  arcus_filter filter;
  for (int x = 0; x < ARCUS_CUTOFF_COUNT - 1; x++) ASSERT_EQ(filter.cutoff_table[x], exact[x]) << x;
  EXPECT_EQ(exact[2047], 4100);
  EXPECT_EQ(filter.cutoff_table[2047], 4099);  // forward differences end just below

  struct row {
    int x, hz;
  };
  const row quoted[] = {{0, 230},    {512, 350},   {800, 1112},  {960, 2606}, {1024, 3200},
                        {1088, 3538}, {1216, 3900}, {1408, 4052}, {1536, 4080}};
  for (const row &r : quoted) EXPECT_EQ(filter.cutoff_table[r.x], r.hz) << r.x;
  for (int x = 48; x <= 123; x++) EXPECT_EQ(filter.cutoff_table[x], 228) << x;
  EXPECT_NE(filter.cutoff_table[47], 228);
  EXPECT_NE(filter.cutoff_table[124], 228);
  for (int x = 1836; x <= 1922; x++) EXPECT_EQ(filter.cutoff_table[x], 4102) << x;
  for (int x = 0; x < ARCUS_CUTOFF_COUNT; x++) EXPECT_LE(filter.cutoff_table[x], 4102);
  for (int i = 0; i < ARCUS_CUTOFF_POINT_COUNT - 1; i++)
    EXPECT_EQ(filter.cutoff_table[cutoff_points[i].x], cutoff_points[i].y);
}

TEST(ArcusFilter, OmegaFollowsTheCutoffRegister) {
  arcus_filter filter;
  EXPECT_EQ(filter.omega, 1515);
  filter.arcus_filter_write_fc_hi(0xFF);
  filter.arcus_filter_write_fc_lo(0x07);
  EXPECT_EQ(filter.cutoff, 2047u);
  EXPECT_EQ(filter.omega, 27005);
  // Every cutoff value against 2 pi f 1.048576 in exact integer arithmetic:
  // 7244019458077 / 2^40 is that constant to well below the needed precision.
  for (uint32_t c = 0; c < 2048; c++) {
    filter.arcus_filter_write_fc_lo(static_cast<uint8_t>(c & 7));
    filter.arcus_filter_write_fc_hi(static_cast<uint8_t>(c >> 3));
    ASSERT_EQ(filter.cutoff, c);
    int64_t hz = filter.cutoff_table[c];
    ASSERT_EQ(filter.omega, (hz * 7244019458077LL) >> 40) << c;
  }
}

TEST(ArcusFilter, CutoffRegisterBits) {
  arcus_filter filter;
  filter.arcus_filter_write_fc_hi(0xAB);
  filter.arcus_filter_write_fc_lo(0xFD);  // only bits 2-0
  EXPECT_EQ(filter.cutoff, (0xABu << 3) | 5u);
  filter.arcus_filter_write_fc_hi(0x12);  // only the upper 8 bits
  EXPECT_EQ(filter.cutoff, (0x12u << 3) | 5u);
  filter.arcus_filter_write_fc_lo(0x02);
  EXPECT_EQ(filter.cutoff, (0x12u << 3) | 2u);
}

TEST(ArcusFilter, DampingByResonance) {
  const int32_t expected[16] = {1448, 1323, 1218, 1128, 1051, 984, 925, 872,
                                825,  783,  745,  710,  679,  650, 624, 599};
  arcus_filter filter;
  EXPECT_EQ(filter.damping, 1448);
  for (int r = 0; r < 16; r++) {
    filter.arcus_filter_write_res_filt(static_cast<uint8_t>(r << 4 | 0x0F));
    EXPECT_EQ(filter.damping, expected[r]) << r;
    EXPECT_EQ(filter.resonance, static_cast<uint32_t>(r));
    EXPECT_TRUE(filter.ext_in_bit);
    EXPECT_EQ(filter.route_bits, 7u);
  }
}

TEST(ArcusFilter, RoutingModesAndVoiceThreeOff) {
  struct row {
    uint8_t res_filt, mode_vol;
    int32_t bypass;
  };
  // voices 1000, 200, 30
  const row rows[] = {
      {0x00, 0x0F, 1230},  // nothing routed
      {0x01, 0x0F, 230},   // voice 1 filtered
      {0x06, 0x0F, 1000},  // voices 2 and 3 filtered
      {0x07, 0x0F, 0},     // all filtered
      {0x00, 0x8F, 1200},  // voice 3 off, not routed
      {0x04, 0x8F, 1200},  // voice 3 off, routed: silent too
  };
  for (const row &r : rows) {
    arcus_filter filter;
    filter.arcus_filter_write_res_filt(r.res_filt);
    filter.arcus_filter_write_mode_vol(r.mode_vol);
    filter.arcus_filter_clock(1000, 200, 30);
    EXPECT_EQ(filter.bypass, r.bypass) << int(r.res_filt) << " " << int(r.mode_vol);
    // Mode 0: the filtered voices are silent, the others pass.
    EXPECT_EQ(filter.arcus_filter_output(), -(r.bypass + 0x3000) * 15);
  }
}

TEST(ArcusFilter, OutputMixesTheSelectedModes) {
  arcus_filter filter;
  filter.high = -7;
  filter.band = 100;
  filter.low = 41;
  filter.bypass = 5;
  filter.volume = 3;
  const int32_t f[8] = {0, 41, 100, (100 + 41) >> 1, -7, (-7 + 41) >> 1, (-7 + 100) >> 1,
                        (41 + 100 - 7) / 3};
  for (uint32_t mode = 0; mode < 8; mode++) {
    filter.mode_bits = mode;
    EXPECT_EQ(filter.arcus_filter_output(), -(5 - f[mode] + 0x3000) * 3) << mode;
  }
  filter.high = -10;
  filter.band = -1;
  filter.low = 0;
  filter.mode_bits = 6;  // arithmetic shift: -11 >> 1 is -6
  EXPECT_EQ(filter.arcus_filter_output(), -(5 + 6 + 0x3000) * 3);
  filter.mode_bits = 7;  // division truncates: -11 / 3 is -3
  EXPECT_EQ(filter.arcus_filter_output(), -(5 + 3 + 0x3000) * 3);
}

TEST(ArcusFilter, SwitchedOffBypassesAndClearsState) {
  arcus_filter filter;
  filter.arcus_filter_write_res_filt(0x07);
  filter.arcus_filter_write_mode_vol(0x1F);
  for (int i = 0; i < 100; i++) filter.arcus_filter_clock_delta(8, 3000, 0, 0);
  EXPECT_NE(filter.low, 0);
  filter.arcus_filter_enable(false);
  filter.arcus_filter_clock(3000, 10, 20);
  EXPECT_EQ(filter.high, 0);
  EXPECT_EQ(filter.band, 0);
  EXPECT_EQ(filter.low, 0);
  EXPECT_EQ(filter.bypass, 3030);
  EXPECT_EQ(filter.arcus_filter_output(), -(3030 + 0x3000) * 15);
}

// A low-pass with a constant input settles at the input (the mixer then
// inverts it against the bypassed voices).
TEST(ArcusFilter, LowPassSettlesOnConstantInput) {
  for (bool single : {true, false}) {
    arcus_filter filter;
    filter.arcus_filter_write_res_filt(0x01);
    filter.arcus_filter_write_mode_vol(0x1F);
    filter.arcus_filter_write_fc_hi(0x80);
    for (int i = 0; i < 20000; i++) {
      if (single)
        filter.arcus_filter_clock(2000, 0, 0);
      else
        filter.arcus_filter_clock_delta(8, 2000, 0, 0);
    }
    EXPECT_NEAR(filter.low, 2000, 20) << single;
  }
}

TEST(ArcusFilter, CutoffPointsAndPlotter) {
  arcus_filter filter;
  const arcus_cutoff_point *points = nullptr;
  int count = 0;
  filter.arcus_filter_cutoff_points(&points, &count);
  EXPECT_EQ(count, 10);
  EXPECT_EQ(points[9].x, 2047);
  arcus_cutoff_plotter plot = filter.arcus_filter_cutoff_plotter();
  plot.plot(5, 1000);
  plot.plot(-1, 1);    // ignored
  plot.plot(2048, 1);  // ignored
  EXPECT_EQ(filter.cutoff_table[5], 1000);
  filter.arcus_filter_write_fc_lo(5);
  EXPECT_EQ(filter.omega, static_cast<int32_t>((1000LL * 7244019458077LL) >> 40));
}

TEST(ArcusOutputFilter, SwitchedOffAddsTheOffset) {
  arcus_output_filter out;
  EXPECT_EQ(out.low_omega, 104858);
  EXPECT_EQ(out.high_omega, 105);
  out.low = 5;
  out.arcus_output_filter_enable(false);
  out.arcus_output_filter_clock(-0x3000 * 15);
  EXPECT_EQ(out.output_value, 0);
  EXPECT_EQ(out.low, 0);
  out.arcus_output_filter_clock_delta(8, 0);
  EXPECT_EQ(out.output_value, 0x2D000);
}

// With a constant input the high-pass stops once 105 x 8 x (low - high) falls
// below 2^20: an output between 0 and 1248 remains.
TEST(ArcusOutputFilter, ConstantInputLeavesSmallResidue) {
  for (int32_t input : {-184320, -1, 0, 77, 100000, 184320}) {
    arcus_output_filter out;
    for (int i = 0; i < 200000; i++) out.arcus_output_filter_clock_delta(8, input);
    EXPECT_GE(out.output_value, 0) << input;
    EXPECT_LE(out.output_value, 1248) << input;
  }
}

// A step input: the output follows it at once (low-pass at 100000 rad/s)
// and decays with the high-pass.
TEST(ArcusOutputFilter, StepResponse) {
  arcus_output_filter out;
  for (int i = 0; i < 100; i++) out.arcus_output_filter_clock(100000);
  EXPECT_GT(out.output_value, 99000);
  // 10 ms later about 1 / e of it is left (a little more: the shifts truncate).
  for (int i = 0; i < 10000; i++) out.arcus_output_filter_clock(100000);
  EXPECT_GT(out.output_value, 35000);
  EXPECT_LT(out.output_value, 41000);
}

}  // namespace
