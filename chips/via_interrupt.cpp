// The VIA's interrupt output and its control-line inputs CA1, CA2, CB1, CB2.
#include "chips/via.h"
#include "core/interrupt.h"

void via_update_irq(via_state *via) {
  const via_wiring *w = via->wiring;
  set_irq(w->cpu.int_lines, w->int_source, (via->ifr & via->ier & VIA_IM_ALL) != 0 ? 1 : 0,
          *w->cpu.clk);
}

namespace {

// C1 at the level given: on its active edge a C2 handshake output returns high.
void c1_signal(via_state *via, const via_control_side &side, int level) {
  const uint8_t pcr = via->regs[VIA_PCR];
  if ((level != 0) != ((pcr & side.c1_rising) != 0)) return;
  if ((pcr & side.c2_mode) == side.c2_handshake && via->*side.c2_state == 0)
    via->*side.c2_state = 1;
  via->ifr |= side.c1_flag;
  via_update_irq(via);
}

void c2_signal(via_state *via, const via_control_side &side, int level) {
  const uint8_t pcr = via->regs[VIA_PCR];
  if (pcr & side.c2_output) return;
  if ((level & 1) == ((pcr & side.c2_rising) ? 1 : 0)) via->ifr |= side.c2_flag;
  via_update_irq(via);
}

}  // namespace

void via_signal_line(via_state *via, int line, int level) {
  switch (line) {
    case VIA_SIG_CA1:
      c1_signal(via, VIA_SIDE_A, level);
      break;
    case VIA_SIG_CA2:
      c2_signal(via, VIA_SIDE_A, level);
      break;
    case VIA_SIG_CB1:
      c1_signal(via, VIA_SIDE_B, level);
      break;
    case VIA_SIG_CB2:
      c2_signal(via, VIA_SIDE_B, level);
      break;
    default:
      break;
  }
}
