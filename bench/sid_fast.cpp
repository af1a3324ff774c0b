// Samples per second of the fast SID engine: three voices playing (sawtooth,
// pulse, triangle) through the filter, rendered in frame-sized blocks.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "c64/maincpu.h"
#include "sound/sid/fastsid.h"

namespace {

// Everything up to the engine's opening is untimed; the measured loop holds only the render call.
void fast_engine(benchmark::State &state, int filters, uint8_t mode) {
  sidsynth_setup();
  std::memset(sid_shadow_regs, 0, sizeof sid_shadow_regs);
  // Bit 0 is the gate, the high nibble the waveform: 0x21 is a gated sawtooth.
  const uint8_t waves[3] = {0x21, 0x41, 0x11};
  for (int n = 0; n < 3; n++) {
    uint8_t *r = &sid_shadow_regs[7 * n];
    r[0] = 0x34;
    // High frequency bytes 0x10, 0x1B and 0x26 give each voice its own pitch.
    r[1] = static_cast<uint8_t>(0x10 + 0x0B * n);
    r[3] = 0x08;
    r[4] = waves[n];
    r[5] = 0x11;
    // Sustain 15 with the gate never cleared keeps the voices from fading during a long run.
    r[6] = 0xF4;
  }
  sid_shadow_regs[21] = 3;
  sid_shadow_regs[22] = 0x40;
  sid_shadow_regs[23] = 0xA7;  // all three voices through the filter
  sid_shadow_regs[24] = static_cast<uint8_t>(mode | 0x0F);
  sid_filters = filters;
  const int rate = static_cast<int>(state.range(0));
  sidsynth_engine *e = fastsid_open(rate, 985248);
  for (sidsynth_voice &v : e->voices) {
    v.gate_changed = 1;
    v.update = 1;
  }
  std::vector<int16_t> buffer(1024);
  for (auto _ : state) {
    fastsid_render(e, buffer.data(), static_cast<int>(buffer.size()));
    benchmark::DoNotOptimize(buffer.data());
  }
  // One item is one sample, 1024 per iteration, so items per second reads as samples per second.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(buffer.size()));
  fastsid_close(e);
}

void BM_FastSidFilterLowPass(benchmark::State &state) { fast_engine(state, 1, 0x10); }
void BM_FastSidFilterBandPass(benchmark::State &state) { fast_engine(state, 1, 0x20); }
// Same registers as the low-pass run; only sid_filters differs.
void BM_FastSidNoFilter(benchmark::State &state) { fast_engine(state, 0, 0x10); }

BENCHMARK(BM_FastSidFilterLowPass)->Arg(44100);
BENCHMARK(BM_FastSidFilterBandPass)->Arg(44100);
BENCHMARK(BM_FastSidNoFilter)->Arg(44100);

}  // namespace
