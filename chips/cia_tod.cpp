// The CIA's time-of-day clock: BCD tenths, seconds, minutes and hours with a
// PM flag, the alarm, the read latch and the stop on a write of the hours.
#include "chips/cia.h"

namespace {

inline int bcd_value(uint8_t x) { return (x >> 4) * 10 + (x & 0x0F); }
inline uint8_t to_bcd(int n) { return static_cast<uint8_t>(((n / 10) << 4) + n % 10); }

// The alarm matches the clock: flag bit 2, and the line when it is enabled.
void check_alarm(cia_instance *cia) {
  for (int i = 0; i < 4; i++)
    if (cia->tod_alarm[i] != cia->regs[CIA_TOD_TEN + i]) return;
  cia->icr_flags |= CIA_IM_TOD;
  if (cia->regs[CIA_ICR] & CIA_IM_TOD) {
    cia->icr_flags |= CIA_IM_SET;
    cia_raise_line(cia, *cia->wiring->cpu.clk);
  }
}

}  // namespace

void cia_tod_store(cia_instance *cia, int reg, uint8_t value) {
  if (reg == CIA_TOD_HR) {
    value &= 0x9F;
    if ((value & 0x1F) == 0x12) value ^= 0x80;  // writing 12 flips AM/PM
  }
  if (cia->regs[CIA_CRB] & 0x80) {
    cia->tod_alarm[reg - CIA_TOD_TEN] = value;
  } else {
    if (reg == CIA_TOD_TEN) cia->tod_stopped = false;
    if (reg == CIA_TOD_HR) cia->tod_stopped = true;
    cia->regs[reg] = value;
  }
  check_alarm(cia);
}

uint8_t cia_tod_read(cia_instance *cia, int reg) {
  if (!cia->tod_latched)
    for (int i = 0; i < 4; i++) cia->tod_latch[i] = cia->regs[CIA_TOD_TEN + i];
  if (reg == CIA_TOD_TEN) cia->tod_latched = false;
  if (reg == CIA_TOD_HR) cia->tod_latched = true;
  return cia->tod_latch[reg - CIA_TOD_TEN];
}

// Every tenth of a second, stopped or not; the lateness is not taken off.
void cia_tod_tick(cia_instance *cia, uint32_t /*cycles_late*/) {
  cia->tod_next_tick = *cia->wiring->cpu.clk + cia->tod_period;
  alarm_set(&cia->tod_alarm_entry, cia->tod_next_tick);
  if (cia->tod_stopped) return;
  uint8_t *r = cia->regs;
  int n = bcd_value(r[CIA_TOD_TEN]) + 1;
  r[CIA_TOD_TEN] = to_bcd(n % 10);
  if (n > 9) {
    n = bcd_value(r[CIA_TOD_SEC]) + 1;
    r[CIA_TOD_SEC] = to_bcd(n % 60);
    if (n > 59) {
      n = bcd_value(r[CIA_TOD_MIN]) + 1;
      r[CIA_TOD_MIN] = to_bcd(n % 60);
      if (n > 59) {
        // Hours run 12, 1, ..., 11; the PM flag changes on the way from 11 to 12.
        uint8_t pm = r[CIA_TOD_HR] & 0x80;
        int h = ((r[CIA_TOD_HR] >> 4) & 1) * 10 + (r[CIA_TOD_HR] & 0x0F);
        int next = h % 12 + 1;
        if (next == 12) pm ^= 0x80;
        r[CIA_TOD_HR] = static_cast<uint8_t>(to_bcd(next) | pm);
      }
    }
  }
  check_alarm(cia);
}
