// One-time set-up of the main CPU's alarm queue and clock guard, and the guard's
// hook that rebases the stored clocks.
#include "c64/maincpu.h"

void maincpu_setup() {
  alarm_queue_setup(&maincpu_alarms, "MainCPU");
  clock_guard_setup(&maincpu_clock_guard, &maincpu_clock, CLOCK_GUARD_LIMIT);
  clock_guard_add_hook(&maincpu_clock_guard, maincpu_rebase_clocks, nullptr);
  interrupt_lines_set_clock(&maincpu_int_lines, &maincpu_clock);
}

// Called after the guard has lowered maincpu_clock by amount.
void maincpu_rebase_clocks(uint32_t amount, void *) {
  alarm_queue_shift_clocks(&maincpu_alarms, amount, -1);
  interrupt_lines_shift_clocks(&maincpu_int_lines, amount, -1);
}
