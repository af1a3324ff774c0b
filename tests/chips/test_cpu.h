// The CPU side of the chip templates' test rigs: a clock that the test moves
// cycle by cycle (running due alarms as a CPU loop would), its alarm queue,
// clock guard and interrupt lines.
#pragma once
#include <cstdint>

#include "core/alarm.h"
#include "core/clkguard.h"
#include "core/interrupt.h"

namespace chip_test {

struct TestCpu {
  uint32_t clk = 0;
  alarm_queue queue{};
  clock_guard guard{};
  uint32_t last_opcode = 0;
  interrupt_lines lines{};

  TestCpu(const char *queue_name, int interrupt_sources, uint32_t start);
  ~TestCpu();
  TestCpu(const TestCpu &) = delete;
  TestCpu &operator=(const TestCpu &) = delete;

  // Moves the clock to c one cycle at a time, running due alarms.
  void run_to(uint32_t c);
};

}  // namespace chip_test
