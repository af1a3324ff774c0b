// Frames per second of the VIC-II's line drawing alone: a text screen and a
// screen full of sprites, each drawn in full and through the line cache.
// Every frame runs the 312 line-end events with display state held steady
// (a bad line every line, so every display line is text).
#include <benchmark/benchmark.h>

#include <cstring>

#include "c64/c64.h"
#include "c64/maincpu.h"
#include "c64/mem.h"
#include "platform/pacer.h"
#include "vicii/vicii_draw.h"

namespace {

uint8_t chargen[2048];

void set_up(bool sprites, int cache) {
  static bool once = false;
  if (!once) {
    once = true;
    c64_wire_vicii(pacer_end_frame);
    vicii_setup_timing();
    vicii_raster_setup(1, 1);
    vicii_build_colour_tables();
    vicii_fill_mode_table();
    vicii_apply_view(640, 480);
  }
  for (int i = 0; i < 2048; i++) chargen[i] = static_cast<uint8_t>(i * 37 + (i >> 3));
  vicii.chargen_ptr = chargen;
  for (int c = 0; c < 40; c++) {
    vicii.matrix_buf[c] = static_cast<uint8_t>(c + 1);
    vicii.colour_buf[c] = 14;
  }
  vicii.blank = 0;
  vicii.display_first_line = 51;
  vicii.display_last_line = 251;
  vicii.border_colour = 14;
  vicii.bg_colour = vicii.bg_fill = 6;
  vicii.draw_mode = 0;
  vicii.skip_frame = 0;
  vicii.sprite_dma = vicii.sprite_dma_next = sprites ? 0xFF : 0;
  for (int n = 0; n < 8; n++) {
    vicii_sprite &s = vicii.sprites[n];
    s.x = 30 + 40 * n;
    s.colour = n + 1;
    s.multicolour = n & 1;
    s.x_expand = (n & 2) ? 1 : 0;
    s.in_background = (n & 4) ? 1 : 0;
    for (int k = 0; k < 3; k++) vicii.sprite_data[4 * n + k] = static_cast<uint8_t>(0x5A ^ (n * 17 + k));
  }
  vicii_raster.video_cache = cache;
  vicii_cache_invalidate_all();
}

void draw_frames(benchmark::State &state, bool sprites) {
  set_up(sprites, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (int line = 0; line < 312; line++) {
      vicii.bad_line = 1;
      vicii_line_end_event(0);
    }
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

void BM_TextScreen(benchmark::State &state) { draw_frames(state, false); }
void BM_EightSprites(benchmark::State &state) { draw_frames(state, true); }

BENCHMARK(BM_TextScreen)->Arg(0)->Arg(1)->ArgName("VideoCache");
BENCHMARK(BM_EightSprites)->Arg(0)->Arg(1)->ArgName("VideoCache");

}  // namespace
