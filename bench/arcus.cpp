// Arcus engine speed: one PAL frame (19656 cycles) rendered per iteration as
// 44100 Hz samples, three voices playing, with both filter stages on and off:
// the chip clocked directly, and through the glue as the SID unit renders it.
// "x_realtime" is emulated seconds per second: the speed as a multiple of a
// real machine (985248 cycles per second).
#include <benchmark/benchmark.h>

#include <memory>

#include "sound/sid/arcus_chip.h"
#include "sound/sid/arcus_glue.h"

namespace {

constexpr double CYCLES_PER_SECOND = 985248.0;
constexpr int CYCLES_PER_FRAME = 19656;

const uint8_t bench_regs[32] = {0x34, 0x12, 0x00, 0x08, 0x41, 0x09, 0xA5,  // pulse
                                0x17, 0x0A, 0x00, 0x00, 0x21, 0x22, 0xF3,  // sawtooth
                                0x99, 0x03, 0x00, 0x00, 0x81, 0x00, 0xF4,  // noise
                                0x05, 0x60, 0xF7, 0x1F};

void set_realtime_counter(benchmark::State &state) {
  state.counters["x_realtime"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * CYCLES_PER_FRAME / CYCLES_PER_SECOND,
      benchmark::Counter::kIsRate);
}

void BM_ArcusFrame(benchmark::State &state) {
  const bool filters = state.range(0) != 0;
  auto chip = std::make_unique<arcus_chip>();
  chip->arcus_chip_enable_filter(filters);
  chip->arcus_chip_enable_output_filter(filters);
  for (int r = 0; r < 25; r++) chip->arcus_chip_write(r, bench_regs[r]);
  const double per_sample = CYCLES_PER_SECOND / 44100.0;
  double sample_time = 0.0;
  long long clocked = 0, frame_end = 0;
  int sink = 0;
  for (auto _ : state) {
    frame_end += CYCLES_PER_FRAME;
    while (clocked < frame_end) {
      sample_time += per_sample;
      int n = static_cast<int>(sample_time - static_cast<double>(clocked));
      chip->arcus_chip_clock_delta(n);
      clocked += n;
      sink += chip->arcus_chip_output();
    }
    benchmark::DoNotOptimize(sink);
  }
  set_realtime_counter(state);
}
BENCHMARK(BM_ArcusFrame)->ArgName("filters")->Arg(1)->Arg(0);

// The same frames through arcus_render: a frame's worth of samples per iteration.
void BM_ArcusGlueFrame(benchmark::State &state) {
  arcus_chip *chip = arcus_create(44100, static_cast<int>(CYCLES_PER_SECOND), static_cast<int>(state.range(0)),
                                  bench_regs, 0, 0);
  const double samples_per_frame = CYCLES_PER_FRAME / chip->cycles_per_sample;
  int16_t buffer[1024];
  double due = 0.0;
  long long rendered = 0;
  for (auto _ : state) {
    due += samples_per_frame;
    const int n = static_cast<int>(static_cast<long long>(due) - rendered);
    arcus_render(chip, buffer, n);
    rendered += n;
    benchmark::DoNotOptimize(buffer);
  }
  arcus_destroy(chip);
  set_realtime_counter(state);
}
BENCHMARK(BM_ArcusGlueFrame)->ArgName("filters")->Arg(1)->Arg(0);

}  // namespace
