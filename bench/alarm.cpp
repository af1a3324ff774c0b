// Alarm queue speed with 8 and with 64 alarms pending: moving an alarm (cancel
// and set), dispatching alarms that re-set themselves, and the due test that
// runs before every instruction when nothing is due.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/alarm.h"

namespace {

uint32_t g_now = 0;
uint32_t g_rng = 1;
alarm_queue *g_queue = nullptr;
int64_t g_dispatched = 0;

uint32_t next_random() {  // xorshift32
  g_rng ^= g_rng << 13;
  g_rng ^= g_rng >> 17;
  g_rng ^= g_rng << 5;
  return g_rng;
}

// The callback runs for the next-due pair, so it finds its own alarm there.
void reschedule(uint32_t) {
  g_dispatched++;
  alarm_entry *self = g_queue->pending[static_cast<uint32_t>(g_queue->next_idx)].alarm;
  alarm_set(self, g_now + 1 + (next_random() & 255));
}

struct Fixture {
  explicit Fixture(int pending) : alarms(static_cast<size_t>(pending)) {
    alarm_queue_setup(&queue, "MainCPU");
    g_queue = &queue;
    g_now = 1000;
    g_rng = 0x12345678u;
    for (auto &a : alarms) {
      alarm_entry_setup(&a, &queue, "bench", reschedule);
      alarm_set(&a, g_now + 1 + (next_random() & 255));
    }
  }
  ~Fixture() { alarm_queue_free(&queue); }
  alarm_queue queue{};
  std::vector<alarm_entry> alarms;
};

void BM_set_cancel(benchmark::State &state) {
  Fixture f(static_cast<int>(state.range(0)));
  size_t n = f.alarms.size();
  size_t i = 0;
  for (auto _ : state) {
    alarm_entry *a = &f.alarms[i];
    alarm_cancel(a);
    alarm_set(a, g_now + 1 + (next_random() & 255));
    if (++i == n) i = 0;
  }
  benchmark::DoNotOptimize(f.queue.next_clk);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_set_cancel)->Arg(8)->Arg(64);

// Each iteration advances the clock to the next due alarm and dispatches what
// is due then (items: alarms dispatched).
void BM_dispatch(benchmark::State &state) {
  Fixture f(static_cast<int>(state.range(0)));
  g_dispatched = 0;
  for (auto _ : state) {
    g_now = f.queue.next_clk;
    alarm_queue_run_due(&f.queue, g_now);
  }
  state.SetItemsProcessed(g_dispatched);
}
BENCHMARK(BM_dispatch)->Arg(8)->Arg(64);

// The check before every instruction when no alarm is due.
void BM_due_test(benchmark::State &state) {
  Fixture f(static_cast<int>(state.range(0)));
  uint32_t clk = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(clk);
    alarm_queue_run_due(&f.queue, clk & 511);  // below every pending clock
    clk++;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_due_test)->Arg(8)->Arg(64);

}  // namespace
