// The VIA's interrupt output and its control-line inputs CA1, CA2, CB1, CB2.
#include "chips/via.h"
#include "core/interrupt.h"

void via_update_irq(via_state *via) {
  const via_wiring *w = via->wiring;
  set_irq(w->cpu.int_lines, w->int_source, (via->ifr & via->ier & VIA_IM_ALL) != 0 ? 1 : 0,
          *w->cpu.clk);
}

void via_signal_line(via_state *via, int line, int level) {
  const uint8_t pcr = via->regs[VIA_PCR];
  switch (line) {
    case VIA_SIG_CA1:
      if ((level != 0) != ((pcr & VIA_PCR_CA1_RISING) != 0)) return;
      if ((pcr & VIA_PCR_CA2_MODE) == VIA_PCR_CA2_HANDSHAKE && via->ca2_state == 0)
        via->ca2_state = 1;
      via->ifr |= VIA_IM_CA1;
      via_update_irq(via);
      break;
    case VIA_SIG_CA2:
      if (pcr & VIA_PCR_CA2_OUTPUT) return;
      if ((level & 1) == ((pcr & VIA_PCR_CA2_RISING) ? 1 : 0)) via->ifr |= VIA_IM_CA2;
      via_update_irq(via);
      break;
    case VIA_SIG_CB1:
      if ((level != 0) != ((pcr & VIA_PCR_CB1_RISING) != 0)) return;
      if ((pcr & VIA_PCR_CB2_MODE) == VIA_PCR_CB2_HANDSHAKE && via->cb2_state == 0)
        via->cb2_state = 1;
      via->ifr |= VIA_IM_CB1;
      via_update_irq(via);
      break;
    case VIA_SIG_CB2:
      if (pcr & VIA_PCR_CB2_OUTPUT) return;
      if ((level & 1) == ((pcr & VIA_PCR_CB2_RISING) ? 1 : 0)) via->ifr |= VIA_IM_CB2;
      via_update_irq(via);
      break;
    default:
      break;
  }
}
