// One-time set-up of a CIA instance on its CPU, and its reset.
#include <cstdio>
#include <cstring>

#include "chips/cia.h"
#include "core/clkguard.h"

// Connects an instance to its CPU's alarm queue and clock guard, and returns it to its start state
// on reset. Set-up has to come first, because the reset reads the CPU clock and hooks through the
// wiring pointer and uses the alarms made here. That pointer is kept rather than copied from, so
// the wiring record must outlive the instance.
void cia_setup(cia_instance *cia, const cia_wiring *wiring) {
  cia->wiring = wiring;
  cia->log = LOG_NONE;
  const cia_cpu &cpu = wiring->cpu;
  std::snprintf(cia->timer_name[CIA_TA], sizeof cia->timer_name[CIA_TA], "%s_TA", wiring->name);
  std::snprintf(cia->timer_name[CIA_TB], sizeof cia->timer_name[CIA_TB], "%s_TB", wiring->name);
  alarm_entry_setup(&cia->timer_alarm[CIA_TA], cpu.alarms, cia->timer_name[CIA_TA],
                    wiring->timer_a_alarm);
  alarm_entry_setup(&cia->timer_alarm[CIA_TB], cpu.alarms, cia->timer_name[CIA_TB],
                    wiring->timer_b_alarm);
  alarm_entry_setup(&cia->tod_alarm_entry, cpu.alarms, "ciaTimeOfDay", wiring->tod_alarm);
  clock_guard_add_hook(cpu.guard, cia_rebase_clocks, cia);
  for (int i = 0; i < 2; i++)
    ciatimer_setup(&cia->timer[i], cia->timer_name[i], *cpu.clk, &cia->timer_alarm[i]);
}

// The toggles, the TOD latch, the last read value and the same-clock offset
// keep their values.
void cia_reset_state(cia_instance *cia) {
  if (cia->log == LOG_NONE) cia->log = log_source_open(cia->wiring->name);
  const uint32_t clk = *cia->wiring->cpu.clk;
  cia->tod_period = CIA_TOD_PERIOD;
  std::memset(cia->regs, 0, sizeof cia->regs);
  cia->icr_read_clk = 0;
  cia->shift_count = 0;
  // With this at 0, the next read at a nonzero clock clears same_clk_offset itself.
  cia->last_read_clk = 0;
  ciatimer_reset(&cia->timer[CIA_TA], clk);
  ciatimer_reset(&cia->timer[CIA_TB], clk);
  std::memset(cia->tod_alarm, 0, sizeof cia->tod_alarm);
  cia->tod_stopped = false;
  cia->tod_latched = false;
  cia->tod_next_tick = clk + CIA_TOD_PERIOD;
  alarm_set(&cia->tod_alarm_entry, cia->tod_next_tick);
  cia->icr_flags = 0;
  cia_release_line(cia, clk);
  // This is what both ports give with data and direction registers at 0. It is set directly, so no
  // output hook runs; reset_extra follows and sees the finished state.
  cia->port_a_out = 0xFF;
  cia->port_b_out = 0xFF;
  if (cia->wiring->hooks.reset_extra) cia->wiring->hooks.reset_extra(cia);
}
