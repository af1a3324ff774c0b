// The VIA's two timers: counters computed from their base clocks, the PB7
// timer output brought up to a clock, the alarm callbacks and the clock rebase.
#include "chips/via.h"

namespace {

constexpr uint32_t T2_COUNTER_MASK = 0xFFFF;  // timer 2 rolls over without reloading

inline uint32_t cpu_clk(const via_state *via) { return *via->wiring->cpu.clk; }

}  // namespace

uint16_t via_timer1_counter(const via_state *via, uint32_t clk) {
  if (clk <= via->t1_base_clk) return static_cast<uint16_t>(via->t1_base_clk - clk - 1);
  const uint32_t into = (clk - via->t1_base_clk - 1) % via_t1_period(via);
  return static_cast<uint16_t>(static_cast<uint32_t>(via->t1_latch) - into);
}

uint16_t via_timer2_counter(const via_state *via, uint32_t clk) {
  return static_cast<uint16_t>(via->t2_base_clk - clk - 2);
}

void via_pb7_catch_up(via_state *via, uint32_t s) {
  via->pb7_underflow_now = 0;
  via->pb7_reload_now = 0;
  if (s > via->t1_base_clk) {
    const uint32_t latch = static_cast<uint32_t>(via->t1_latch);
    const uint32_t period = via_t1_period(via);
    // Underflows at base + k x period, k >= 0, before s.
    const uint32_t n = (latch + s + 1 - via->t1_base_clk) / period;
    if (!(via->regs[VIA_ACR] & VIA_ACR_T1_FREE_RUN) &&
        (static_cast<int32_t>(n - static_cast<uint32_t>(via->pb7_underflow_at_acr)) > 1 ||
         via->pb7_toggle == 0)) {
      via->pb7_oneshot_high = 1;
      via->pb7_underflow_at_acr = 0;
    }
    via->pb7_toggle ^= static_cast<int32_t>(n & 1);
    const uint32_t r = (s - via->t1_base_clk - 1) % period;
    via->t1_base_clk = s - r + latch + 1;  // the first underflow at or after s
    if (r == 0) via->pb7_reload_now = 1;
  }
  if (via->t1_base_clk == s) via->pb7_underflow_now = 1;
}

int via_pb7_level(const via_state *via) {
  return ((via->pb7_toggle ^ via->pb7_underflow_now) | via->pb7_oneshot_high) != 0 ? 1 : 0;
}

void via_run_due_alarms(via_state *via, uint32_t clk) {
  const uint32_t now = cpu_clk(via);
  // A free-running timer 1 with a short period may owe more than one underflow.
  while (via->t1_alarm_clk != 0 && via->t1_alarm_clk <= clk)
    via_timer1_alarm(via, now - via->t1_alarm_clk);
  if (via->t2_alarm_clk != 0 && via->t2_alarm_clk <= clk)
    via_timer2_alarm(via, now - via->t2_alarm_clk);
}

void via_timer1_alarm(via_state *via, uint32_t) {
  if (!(via->regs[VIA_ACR] & VIA_ACR_T1_FREE_RUN)) {
    alarm_cancel(&via->t1_alarm);
    via->t1_alarm_clk = 0;
  } else {
    // The latch in force now sets the next period.
    via->t1_alarm_clk += via_t1_period(via);
    alarm_set(&via->t1_alarm, via->t1_alarm_clk);
  }
  via->ifr |= VIA_IM_T1;
  via_update_irq(via);
}

void via_timer2_alarm(via_state *via, uint32_t) {
  alarm_cancel(&via->t2_alarm);
  via->t2_alarm_clk = 0;
  via->ifr |= VIA_IM_T2;
  via_update_irq(via);
}

// Timer 2 counts modulo 65536, so its base keeps its distance from the clock
// modulo 65536. Timer 1 keeps its exact phase: a base still ahead keeps its
// distance; one behind keeps its distance modulo two periods (the counter's
// phase and the parity of the PB7 toggles), at least two periods back so that
// the one-shot output sees as many underflows as before. The clock guard
// leaves far more headroom below the clock than that.
void via_rebase_clocks(uint32_t amount, void *data) {
  via_state *via = static_cast<via_state *>(data);
  const uint32_t c = cpu_clk(via);
  const uint32_t old_c = c + amount;
  if (old_c <= via->t1_base_clk) {
    via->t1_base_clk = c + (via->t1_base_clk - old_c);
  } else {
    uint32_t behind = old_c - via->t1_base_clk;
    if (behind > c) {
      const uint32_t two_periods = 2 * via_t1_period(via);
      behind = (behind - 1) % two_periods + 1 + two_periods;
    }
    via->t1_base_clk = c - behind;
  }
  via->t2_base_clk = c + ((via->t2_base_clk - old_c) & T2_COUNTER_MASK);
  if (via->t1_alarm_clk != 0) via->t1_alarm_clk -= amount;
  if (via->t2_alarm_clk != 0) via->t2_alarm_clk -= amount;
}
