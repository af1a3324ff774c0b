// Writes sound/sid/arcus_cutoff_table.cpp: the filter's cutoff frequency in Hz
// for each of the 2048 cutoff register values, a cubic spline through ten
// points evaluated by forward differences. The running value is rounded to
// double after each addition, everything else is in long double (x87 extended
// precision on x86), which puts entry 2047 at 4099 instead of the exact 4100.
// The result is stored as data so that no compiler or CPU can change it.
//
// Build and run from the repository root:
//   g++ -O0 -o /tmp/arcus_cutoff_gen tools/arcus_cutoff_gen.cpp
//   /tmp/arcus_cutoff_gen > sound/sid/arcus_cutoff_table.cpp
#include <cstdint>
#include <cstdio>

int main() {
  typedef long double ext;
  const int px[10] = {0, 384, 640, 768, 896, 1024, 1152, 1280, 1536, 2047};
  const int py[10] = {230, 278, 500, 900, 1950, 3200, 3750, 3980, 4080, 4100};
  ext k[10];
  for (int i = 1; i < 9; i++) k[i] = (ext)(py[i + 1] - py[i - 1]) / (px[i + 1] - px[i - 1]);
  k[0] = (3 * (ext)(py[1] - py[0]) / (px[1] - px[0]) - k[1]) / 2;
  k[9] = (3 * (ext)(py[9] - py[8]) / (px[9] - px[8]) - k[8]) / 2;
  int32_t table[2048];
  for (int i = 0; i < 9; i++) {
    ext x1 = px[i], x2 = px[i + 1], y1 = py[i], y2 = py[i + 1], dx = x2 - x1;
    ext a = (k[i] + k[i + 1] - 2 * (y2 - y1) / dx) / (dx * dx);
    ext b = ((k[i + 1] - k[i]) / dx - 3 * (x1 + x2) * a) / 2;
    ext c = k[i] - (3 * x1 * a + 2 * b) * x1;
    ext d = y1 - ((x1 * a + b) * x1 + c) * x1;
    ext poly = ((x1 * a + b) * x1 + c) * x1;
    double y = (double)(poly + d);
    ext dy = a * (3 * x1 * x1 + 3 * x1 + 1) + b * (2 * x1 + 1) + c;
    ext d2y = 6 * a * (x1 + 1) + 2 * b;
    ext d3y = 6 * a;
    for (int x = px[i]; x <= px[i + 1]; x++) {
      table[x] = (int32_t)y;
      y = (double)(y + dy);
      dy += d2y;
      d2y += d3y;
    }
  }
  std::printf("// Cutoff frequency in Hz for each cutoff register value 0 to 2047.\n");
  std::printf("// Written by tools/arcus_cutoff_gen.cpp; do not edit by hand.\n");
  std::printf("#include \"sound/sid/arcus_filter.h\"\n\n");
  std::printf("const int32_t arcus_cutoff_curve[ARCUS_CUTOFF_COUNT] = {\n");
  for (int row = 0; row < 2048; row += 16) {
    std::printf("   ");
    for (int x = row; x < row + 16; x++) std::printf(" %4d,", table[x]);
    std::printf("\n");
  }
  std::printf("};\n");
  return 0;
}
