// The CIA's interrupt output: the decision after a timer or serial event,
// raising and releasing the instance's IRQ or NMI source, and the FLAG input.
#include "chips/cia.h"
#include "core/interrupt.h"

void cia_raise_line(cia_instance *cia, uint32_t clk) {
  const cia_wiring *w = cia->wiring;
  interrupt_lines *lines = w->cpu.int_lines;
  if (w->nmi) {
    set_nmi(lines, w->int_source, 1, clk);
    if (interrupt_source_irq(lines, w->int_source)) set_irq(lines, w->int_source, 0, clk);
  } else {
    if (interrupt_source_nmi(lines, w->int_source)) set_nmi(lines, w->int_source, 0, clk);
    set_irq(lines, w->int_source, 1, clk);
  }
}

void cia_release_line(cia_instance *cia, uint32_t clk) {
  const cia_wiring *w = cia->wiring;
  set_nmi(w->cpu.int_lines, w->int_source, 0, clk);
  set_irq(w->cpu.int_lines, w->int_source, 0, clk);
}

// An event at clock t: the line goes active one cycle later when an enabled
// source has its flag. An ICR read in the cycle before stops it on chips with
// read suppression; a read in the same cycle leaves bit 7 clear.
void cia_signal_int(cia_instance *cia, uint32_t t) {
  if (cia->wiring->read_suppression && cia->icr_read_clk == t - 1) return;
  if (!(cia->regs[CIA_ICR] & cia->icr_flags & 0x7F)) return;
  cia_raise_line(cia, t + 1);
  if (cia->icr_read_clk != t) cia->icr_flags |= CIA_IM_SET;
}

// An outside event (FLAG edge, received byte) flags its source; an enabled
// one sets bit 7 and raises the line at once.
void cia_flag_source_now(cia_instance *cia, uint32_t source) {
  cia->icr_flags |= source;
  if (!(cia->regs[CIA_ICR] & source)) return;
  cia->icr_flags |= CIA_IM_SET;
  cia_raise_line(cia, *cia->wiring->cpu.clk);
}

void cia_pulse_flag(cia_instance *cia) { cia_flag_source_now(cia, CIA_IM_FLAG); }
