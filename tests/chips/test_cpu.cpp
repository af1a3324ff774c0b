// The test CPU shared by the chip templates' rigs.
#include "test_cpu.h"

#include <cstdlib>

namespace chip_test {

TestCpu::TestCpu(const char *queue_name, int interrupt_sources, uint32_t start) : clk(start) {
  alarm_queue_setup(&queue, queue_name);
  clock_guard_setup(&guard, &clk, CLOCK_GUARD_LIMIT);
  interrupt_lines_setup(&lines, interrupt_sources, &last_opcode);
  interrupt_lines_set_clock(&lines, &clk);
}

TestCpu::~TestCpu() {
  alarm_queue_free(&queue);
  clock_guard_hook *h = guard.hooks;
  // The next pointer is read before the free because h is gone afterwards; std::free also means
  // that hooks on this list must come from malloc.
  while (h) {
    clock_guard_hook *next = h->next;
    std::free(h);
    h = next;
  }
  guard.hooks = nullptr;
}

void TestCpu::run_to(uint32_t c) {
  // Serves alarms already due at the current clock, so a call with c at or behind clk still runs
  // them and then skips the loop.
  alarm_queue_run_due(&queue, clk);
  while (clk < c) {
    clk++;
    alarm_queue_run_due(&queue, clk);
  }
}

}  // namespace chip_test
