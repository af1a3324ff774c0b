// The CIA's register store, read and peek handlers, with the ports, the
// timer outputs on port B and the read-modify-write replay.
#include "chips/cia.h"
#include "core/clock_rewind.h"

namespace {

// Turns accesses to an instance's sixteen registers into changes of its state. The public
// functions run the pre_access hook first and keep the low four address bits, then store and read
// do most of the work. Timer registers are handled by bringing the timer up to the access clock
// and only then using or changing it, with the alarm rescheduled after a change. Port B picks up
// the timer outputs both when it is driven and when it is read. The two directions meet in
// last_read_value, which a read leaves behind and a read-modify-write store writes back.
inline uint32_t cpu_clk(const cia_instance *cia) { return *cia->wiring->cpu.clk; }

void pre_access(cia_instance *cia, cia_access_form form) {
  if (cia->wiring->hooks.pre_access) cia->wiring->hooks.pre_access(cia, form);
}

// Stores of PRA and DDRA both end here, since either can change the pins. Input bits count as 1:
// PRA 0x00 with DDRA 0x0F gives 0xF0. A store that leaves the byte as it was does not reach the
// hook.
void update_port_a(cia_instance *cia) {
  uint8_t a = static_cast<uint8_t>(cia->regs[CIA_PRA] | ~cia->regs[CIA_DDRA]);
  if (a == cia->port_a_out) return;
  cia->port_a_out = a;
  if (cia->wiring->hooks.port_a_output) cia->wiring->hooks.port_a_output(cia, a);
}

// The timer outputs are merged before the comparison, so a timer bit that moved since the last
// store also counts as a change.
void update_port_b(cia_instance *cia, uint32_t clk) {
  uint8_t b = cia_port_b_timer_outputs(
      cia, static_cast<uint8_t>(cia->regs[CIA_PRB] | ~cia->regs[CIA_DDRB]), clk);
  if (b == cia->port_b_out) return;
  uint8_t previous = cia->port_b_out;
  cia->port_b_out = b;
  if (cia->wiring->hooks.port_b_output) cia->wiring->hooks.port_b_output(cia, b, previous, clk);
}

uint8_t port_a_input(cia_instance *cia) {
  if (cia->wiring->hooks.port_a_input) return cia->wiring->hooks.port_a_input(cia);
  return static_cast<uint8_t>(cia->regs[CIA_PRA] | ~cia->regs[CIA_DDRA]);
}

uint8_t port_b_input(cia_instance *cia, bool peek) {
  if (cia->wiring->hooks.port_b_input) return cia->wiring->hooks.port_b_input(cia, peek);
  return static_cast<uint8_t>(cia->regs[CIA_PRB] | ~cia->regs[CIA_DDRB]);
}

void store(cia_instance *cia, int reg, uint8_t value) {
  const uint32_t c = cpu_clk(cia) - 1;  // the write happens in the last cycle
  cia_timer *ta = &cia->timer[CIA_TA];
  cia_timer *tb = &cia->timer[CIA_TB];
  switch (reg) {
    case CIA_PRA:
    case CIA_DDRA:
      cia->regs[reg] = value;
      update_port_a(cia);
      break;
    case CIA_PRB:
    case CIA_DDRB:
      cia->regs[reg] = value;
      update_port_b(cia, c);
      // This hook runs after the new output has been presented, and also when update_port_b found
      // no change.
      if (reg == CIA_PRB && cia->wiring->hooks.prb_write) cia->wiring->hooks.prb_write(cia);
      break;
    case CIA_TAL:
      // The cycles up to c must be counted with the old latch, so the timer is updated before the
      // write. The other timer stores keep the same order: update, change, reschedule.
      cia_update_timer_a(cia, c);
      ciatimer_write_latch_low(ta, value);
      ciatimer_schedule(ta);
      break;
    case CIA_TAH:
      cia_update_timer_a(cia, c);
      ciatimer_write_latch_high(ta, value);
      ciatimer_schedule(ta);
      break;
    case CIA_TBL:
      cia_update_timer_b(cia, c);
      ciatimer_write_latch_low(tb, value);
      ciatimer_schedule(tb);
      break;
    case CIA_TBH:
      cia_update_timer_b(cia, c);
      ciatimer_write_latch_high(tb, value);
      ciatimer_schedule(tb);
      break;
    case CIA_TOD_TEN:
    case CIA_TOD_SEC:
    case CIA_TOD_MIN:
    case CIA_TOD_HR:
      cia_tod_store(cia, reg, value);
      break;
    case CIA_SDR:
      cia_sdr_store(cia, value);
      break;
    case CIA_ICR:
      cia_update_timers(cia, c);
      // Bit 7 chooses between setting and clearing the mask bits written as 1: 0x81 enables timer
      // A, 0x01 disables it, and the other sources keep their setting.
      if (value & 0x80)
        cia->regs[CIA_ICR] |= value & 0x7F;
      else
        cia->regs[CIA_ICR] &= static_cast<uint8_t>(~value & 0x7F);
      // A flag that was already waiting can interrupt as soon as its source is enabled. With the
      // CPU clock at 1000, c is 999, the event counts as 1000 and cia_signal_int raises the line
      // at 1001.
      if (cia->regs[CIA_ICR] & cia->icr_flags & 0x7F) cia_signal_int(cia, c + 1);
      if (cia->regs[CIA_ICR] & CIA_IM_TA) ciatimer_schedule(ta);
      if (cia->regs[CIA_ICR] & CIA_IM_TB) ciatimer_schedule(tb);
      break;
    case CIA_CRA:
      // Only a start from the stopped state sets the flip-flop; rewriting CRA with bit 0 already
      // set leaves it alone. The test needs the old register, so it comes before the store below.
      if ((value & 0x01) && !(cia->regs[CIA_CRA] & 0x01)) cia->pb_toggle[CIA_TA] = 1;
      cia_update_timer_a(cia, c);
      ciatimer_apply_control(ta, value, false);
      ciatimer_schedule(ta);
      // Bit 4 has acted through ciatimer_apply_control and is not kept: a write of 0x11 is stored
      // as 0x01.
      cia->regs[CIA_CRA] = value & 0xEF;
      break;
    case CIA_CRB:
      if ((value & 0x01) && !(cia->regs[CIA_CRB] & 0x01)) cia->pb_toggle[CIA_TB] = 1;
      cia_update_timers(cia, c);  // the chained test still sees the old CRB
      if (value & 0x40) ciatimer_schedule(ta);
      ciatimer_apply_control(tb, value, (value & 0x40) != 0);
      ciatimer_schedule(tb);
      cia->regs[CIA_CRB] = value & 0xEF;
      break;
    default:  // 4-7 are handled above; nothing else reaches here
      break;
  }
}

// Reads after the pre-access hook. Several reads within one CPU clock see
// successive clocks.
uint8_t read(cia_instance *cia, int reg) {
  const uint32_t now = cpu_clk(cia);
  uint32_t c;
  // With reads at clock 500, the first gets c = 500, the second 501 and the third 502. A later
  // clock starts again with offset 0.
  if (now > cia->last_read_clk) {
    c = now;
    cia->last_read_clk = now;
    cia->same_clk_offset = 0;
  } else {
    cia->same_clk_offset++;
    c = cia->last_read_clk + cia->same_clk_offset;
  }
  uint8_t value;
  switch (reg) {
    case CIA_PRA:
      value = port_a_input(cia);
      break;
    case CIA_PRB:
      value = cia_port_b_timer_outputs(cia, port_b_input(cia, false), c);
      break;
    case CIA_TAL:
    case CIA_TAH:
      // The two counter bytes are not latched together. If the low byte of 0x0100 is read as 0x00
      // and the counter is at 0x00FC for the next read, the high byte is 0x00 as well.
      cia_update_timer_a(cia, c);
      value = static_cast<uint8_t>(reg == CIA_TAL ? cia->timer[CIA_TA].counter
                                                  : cia->timer[CIA_TA].counter >> 8);
      break;
    case CIA_TBL:
    case CIA_TBH:
      cia_update_timer_b(cia, c);
      value = static_cast<uint8_t>(reg == CIA_TBL ? cia->timer[CIA_TB].counter
                                                  : cia->timer[CIA_TB].counter >> 8);
      break;
    case CIA_TOD_TEN:
    case CIA_TOD_SEC:
    case CIA_TOD_MIN:
    case CIA_TOD_HR:
      value = cia_tod_read(cia, reg);
      break;
    case CIA_ICR:
      // The read clock is recorded before the timers are updated, because cia_signal_int compares
      // it with the clock of an event signalled during that update.
      cia->icr_read_clk = c;
      cia_update_timers(cia, c);
      if (cia->wiring->hooks.icr_read) cia->wiring->hooks.icr_read(cia);
      ciatimer_schedule(&cia->timer[CIA_TA]);
      ciatimer_schedule(&cia->timer[CIA_TB]);
      // The flags are taken after the update, so events up to c are reported, and then cleared.
      // The line drops one cycle after the read.
      value = static_cast<uint8_t>(cia->icr_flags);
      cia->icr_flags = 0;
      cia_release_line(cia, c + 1);
      break;
    case CIA_CRA:
      cia_update_timer_a(cia, c);
      // Bit 0 shows whether the timer is running now, not what was last written.
      value = static_cast<uint8_t>((cia->regs[CIA_CRA] & 0xFE) |
                                   (cia->timer[CIA_TA].state & CIAT_START));
      break;
    case CIA_CRB:
      cia_update_timer_b(cia, c);
      value = static_cast<uint8_t>((cia->regs[CIA_CRB] & 0xFE) |
                                   (cia->timer[CIA_TB].state & CIAT_START));
      break;
    default:  // DDRA, DDRB, SDR
      value = cia->regs[reg];
      break;
  }
  // Kept for the replay in cia_register_store.
  cia->last_read_value = value;
  return value;
}

}  // namespace

// Control bit 1 puts a timer on its pin, replacing that bit whatever the port and direction
// registers say. Bit 2 selects the toggle flip-flop instead of the timer's output state. For
// example, value 0xFF with CRA 0x06 and a toggle of 0 gives 0xBF.
uint8_t cia_port_b_timer_outputs(cia_instance *cia, uint8_t value, uint32_t clk) {
  const uint8_t cra = cia->regs[CIA_CRA], crb = cia->regs[CIA_CRB];
  if (cra & 0x02) {
    cia_update_timer_a(cia, clk);
    bool high = (cra & 0x04) ? cia->pb_toggle[CIA_TA] != 0
                             : (cia->timer[CIA_TA].state & CIAT_OUT) != 0;
    value = static_cast<uint8_t>((value & 0xBF) | (high ? 0x40 : 0));
  }
  if (crb & 0x02) {
    cia_update_timer_b(cia, clk);
    bool high = (crb & 0x04) ? cia->pb_toggle[CIA_TB] != 0
                             : (cia->timer[CIA_TB].state & CIAT_OUT) != 0;
    value = static_cast<uint8_t>((value & 0x7F) | (high ? 0x80 : 0));
  }
  return value;
}

void cia_register_store(cia_instance *cia, uint32_t addr, uint8_t value) {
  uint32_t *rmw = cia->wiring->cpu.rmw_flag;
  if (rmw && *rmw) {
    // The first write of a read-modify-write instruction, one cycle earlier.
    *rmw = 0;
    // The flag is already cleared, so the nested call performs one plain store and does not
    // recurse again. For a store at clock 1000, the value last read is written at 999, then the
    // new value at 1000.
    clock_rewind_run(cia->wiring->cpu.clk, 1,
                     [&] { cia_register_store(cia, addr, cia->last_read_value); });
  }
  pre_access(cia, CIA_ACCESS_STORE);
  store(cia, addr & 0x0F, value);
}

uint8_t cia_register_read(cia_instance *cia, uint32_t addr) {
  pre_access(cia, CIA_ACCESS_READ);
  return read(cia, addr & 0x0F);
}

uint8_t cia_register_peek(cia_instance *cia, uint32_t addr) {
  pre_access(cia, CIA_ACCESS_READ);
  const int reg = addr & 0x0F;
  const uint32_t now = cpu_clk(cia);
  switch (reg) {
    case CIA_PRB:
      return cia_port_b_timer_outputs(cia, port_b_input(cia, true), now);
    case CIA_TOD_TEN:
    case CIA_TOD_SEC:
    case CIA_TOD_MIN:
    case CIA_TOD_HR:
      if (!cia->tod_latched)
        for (int i = 0; i < 4; i++) cia->tod_latch[i] = cia->regs[CIA_TOD_TEN + i];
      return cia->regs[reg];
    // Unlike a read, this leaves the flags, the interrupt line and icr_read_clk alone, which lets
    // fill_image save the flags without acknowledging them.
    case CIA_ICR:
      cia_update_timers(cia, now);
      ciatimer_schedule(&cia->timer[CIA_TA]);
      ciatimer_schedule(&cia->timer[CIA_TB]);
      return static_cast<uint8_t>(cia->icr_flags);
    default:
      return read(cia, reg);
  }
}
