// The CIA's two timers inside the chip: advancing with their flags and
// toggles, bringing them up to a clock through their due alarms, the alarm
// handlers that decide whether the next underflow must be seen, and the
// clock rebase.
#include "chips/cia.h"

namespace {

inline uint32_t cpu_clk(const cia_instance *cia) { return *cia->wiring->cpu.clk; }

// Whether timer A's underflows must be seen at their own clock: its interrupt
// is enabled and not yet signalled, it drives PB6, the serial port shifts out,
// or timer B counts its underflows.
inline bool timer_a_watched(const cia_instance *cia) {
  const uint8_t cra = cia->regs[CIA_CRA];
  return ((cia->regs[CIA_ICR] & CIA_IM_TA) && !(cia->icr_flags & CIA_IM_SET)) ||
         (cra & 0x42) || (cia->regs[CIA_CRB] & 0x40);
}

// Timer A's alarm as if it fired at clock t.
void timer_a_event(cia_instance *cia, uint32_t t) {
  cia_timer *ta = &cia->timer[CIA_TA];
  cia_advance_timer_a(cia, t);
  alarm_cancel(ta->alarm);
  ta->alarm_clk = CIATIMER_NO_ALARM;
  const uint8_t cra = cia->regs[CIA_CRA];
  // Running, continuous, counting clock cycles.
  if ((cra & 0x29) == 0x01 && timer_a_watched(cia)) ciatimer_schedule(ta);
  cia_serial_underflow(cia);
  if ((cia->regs[CIA_CRB] & 0x41) == 0x41) {
    cia_update_timer_a(cia, t);
    cia_update_timer_b(cia, t);
    cia_schedule_timer_b(cia);
  }
  cia_signal_int(cia, t);
}

// Timer B's alarm as if it fired at clock t. An underflow one cycle after an
// ICR read is lost.
void timer_b_event(cia_instance *cia, uint32_t t) {
  cia_timer *tb = &cia->timer[CIA_TB];
  uint32_t n = ciatimer_advance(tb, t);
  if (n && cia->icr_read_clk != t - 1) {
    cia->pb_toggle[CIA_TB] = static_cast<uint8_t>((cia->pb_toggle[CIA_TB] + n) & 1);
    cia->icr_flags |= CIA_IM_TB;
  }
  alarm_cancel(tb->alarm);
  tb->alarm_clk = CIATIMER_NO_ALARM;
  if ((cia->regs[CIA_CRB] & 0x69) == 0x01 && (cia->regs[CIA_ICR] & CIA_IM_TB))
    ciatimer_schedule(tb);
  cia_signal_int(cia, t);
}

}  // namespace

void cia_advance_timer_a(cia_instance *cia, uint32_t clk) {
  uint32_t n = ciatimer_advance(&cia->timer[CIA_TA], clk);
  if (n) {
    cia->pb_toggle[CIA_TA] = static_cast<uint8_t>((cia->pb_toggle[CIA_TA] + n) & 1);
    cia->icr_flags |= CIA_IM_TA;
  }
}

void cia_advance_timer_b(cia_instance *cia, uint32_t clk) {
  uint32_t n = ciatimer_advance(&cia->timer[CIA_TB], clk);
  if (n) {
    cia->pb_toggle[CIA_TB] = static_cast<uint8_t>((cia->pb_toggle[CIA_TB] + n) & 1);
    cia->icr_flags |= CIA_IM_TB;
  }
}

void cia_schedule_timer_b(cia_instance *cia) { ciatimer_count_step(&cia->timer[CIA_TB]); }

void cia_update_timer_a(cia_instance *cia, uint32_t clk) {
  cia_timer *ta = &cia->timer[CIA_TA];
  bool ran_at_clk = false;
  while (ta->alarm_clk <= clk) {
    uint32_t at = ta->alarm_clk;
    timer_a_event(cia, at);
    ran_at_clk = at == clk;
  }
  if (!ran_at_clk) cia_advance_timer_a(cia, clk);
}

void cia_update_timer_b(cia_instance *cia, uint32_t clk) {
  if ((cia->regs[CIA_CRB] & 0x41) == 0x41) cia_update_timer_a(cia, clk);
  cia_timer *tb = &cia->timer[CIA_TB];
  bool ran_at_clk = false;
  while (tb->alarm_clk <= clk) {
    uint32_t at = tb->alarm_clk;
    timer_b_event(cia, at);
    ran_at_clk = at == clk;
  }
  if (!ran_at_clk) cia_advance_timer_b(cia, clk);
}

void cia_update_timers(cia_instance *cia, uint32_t clk) {
  cia_update_timer_a(cia, clk);
  cia_update_timer_b(cia, clk);
}

void cia_timer_a_alarm(cia_instance *cia, uint32_t cycles_late) {
  timer_a_event(cia, cpu_clk(cia) - cycles_late);
}

void cia_timer_b_alarm(cia_instance *cia, uint32_t cycles_late) {
  timer_b_event(cia, cpu_clk(cia) - cycles_late);
}

void cia_rebase_clocks(uint32_t amount, void *data) {
  cia_instance *cia = static_cast<cia_instance *>(data);
  // The CPU clock has already been lowered: the timers still count in the old frame.
  uint32_t now = cpu_clk(cia) + amount;
  cia_update_timers(cia, now);
  ciatimer_rebase(&cia->timer[CIA_TA], amount);
  ciatimer_rebase(&cia->timer[CIA_TB], amount);
  cia->icr_read_clk = cia->icr_read_clk > amount ? cia->icr_read_clk - amount : 0;
  cia->last_read_clk = cia->last_read_clk > amount ? cia->last_read_clk - amount : 0;
  if (cia->tod_next_tick != 0) cia->tod_next_tick -= amount;
}
