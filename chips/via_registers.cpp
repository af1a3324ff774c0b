// The VIA's register store, read and peek handlers: the ports with their
// handshake side effects, the timer registers, ACR, PCR, IFR and IER. The
// shift register is plain storage: it never shifts and never sets its flag.
#include "chips/via.h"

namespace {

// A store acts in the last cycle of its instruction, one before the clock.
constexpr uint32_t STORE_CYCLE_BACK = 1;
// Timer 1 reads the latch value one cycle after the store and underflows one
// period after it; timer 2 reads its start value one cycle after the store.
constexpr uint32_t T2_BASE_EXTRA = 3, T2_ALARM_EXTRA = 2;

inline uint32_t cpu_clk(const via_state *via) { return *via->wiring->cpu.clk; }

inline void recompute_t1_latch(via_state *via) {
  via->t1_latch = via->regs[VIA_T1LL] + 256 * via->regs[VIA_T1LH];
}

// A port access: clears C1's flag, and C2's unless C2 is an independent
// interrupt input; one that starts a C2 handshake or pulse output takes it low.
void port_handshake(via_state *via, const via_control_side &side, bool starts_output) {
  const uint8_t pcr = via->regs[VIA_PCR];
  via->ifr &= ~side.c1_flag;
  if ((pcr & (side.c2_output | side.c2_independent)) != side.c2_independent)
    via->ifr &= ~side.c2_flag;
  if (starts_output && (pcr & side.c2_kind) == side.c2_handshake) via->*side.c2_state = 0;
  via_update_irq(via);
}

void output_port_a(via_state *via, bool is_ora) {
  const uint8_t a = static_cast<uint8_t>(~via->regs[VIA_DDRA] | via->regs[VIA_PRA]);
  if (via->wiring->hooks.port_a_output) via->wiring->hooks.port_a_output(via, a, is_ora);
  via->pa_out = a;
}

void output_port_b(via_state *via) {
  const uint8_t b = static_cast<uint8_t>(~via->regs[VIA_DDRB] | via->regs[VIA_PRB]);
  if (via->wiring->hooks.port_b_output) via->wiring->hooks.port_b_output(via, b, via->pb_out);
  via->pb_out = b;
}

void acr_store(via_state *via, uint32_t s, uint8_t value) {
  via_pb7_catch_up(via, s);
  recompute_t1_latch(via);
  const uint8_t old = via->regs[VIA_ACR];
  if (!(old & VIA_ACR_PB7_OUT) && (value & VIA_ACR_PB7_OUT))
    via->pb7_toggle = via->pb7_underflow_now ^ 1;
  if ((old ^ value) & VIA_ACR_T1_FREE_RUN) {
    via->pb7_toggle ^= via->pb7_underflow_at_acr;
    if ((value & VIA_ACR_T1_FREE_RUN) && (via->pb7_underflow_now || via->pb7_reload_now)) {
      if (via->t1_latch != 0) {
        via->pb7_oneshot_high = 1;
      } else {
        via->pb7_oneshot_high = 0;
        if ((old & VIA_ACR_PB7_OUT) && via->pb7_underflow_now && !via->pb7_reload_now)
          via->pb7_toggle ^= 1;
      }
    }
  }
  via->pb7_underflow_at_acr = via->pb7_underflow_now;
  via->regs[VIA_ACR] = value;
}

void pcr_store(via_state *via, uint8_t value) {
  for (const via_control_side *side : {&VIA_SIDE_A, &VIA_SIDE_B})
    via->*side->c2_state = (value & side->c2_mode) == side->c2_low ? 0 : 1;
  via->regs[VIA_PCR] =
      via->wiring->hooks.pcr_store ? via->wiring->hooks.pcr_store(via, value) : value;
}

// The value of a port B read at c, without its handshake side effects; sets pb_in.
uint8_t port_b_value(via_state *via, uint32_t c) {
  const via_hooks &h = via->wiring->hooks;
  const uint8_t input = h.port_b_input ? h.port_b_input(via) : 0xFF;
  via->pb_in = input;
  const uint8_t ddrb = via->regs[VIA_DDRB];
  uint8_t value = static_cast<uint8_t>((input & ~ddrb) | (via->regs[VIA_PRB] & ddrb));
  if (h.port_b_merged) value = h.port_b_merged(via, value);
  if (via->regs[VIA_ACR] & VIA_ACR_PB7_OUT) {
    via_pb7_catch_up(via, c);
    recompute_t1_latch(via);
    value = static_cast<uint8_t>((value & 0x7F) | (via_pb7_level(via) ? 0x80 : 0));
  }
  return value;
}

// The value of a read of register 15 (and of register 1 after its handshake).
uint8_t port_a_value(via_state *via, bool is_ora) {
  const via_hooks &h = via->wiring->hooks;
  const uint8_t value = h.port_a_input
                            ? h.port_a_input(via, is_ora)
                            : static_cast<uint8_t>(~via->regs[VIA_DDRA] | via->regs[VIA_PRA]);
  via->pa_in = value;
  return value;
}

// The registers whose reads run the due timer alarms first.
inline bool reads_timers(int reg) { return reg >= VIA_T1CL && reg <= VIA_IER; }

}  // namespace

void via_register_store(via_state *via, uint32_t addr, uint8_t value) {
  const int reg = static_cast<int>(addr & 0x0F);
  const uint32_t s = cpu_clk(via) - STORE_CYCLE_BACK;
  uint8_t *r = via->regs;
  // An underflow before the store's cycle whose alarm has not run yet has
  // happened: its flag is there for an IFR store to clear, and timer 1's next
  // period takes the latch and mode in force then (an underflow in the
  // store's own cycle takes the new ones, as the counter does).
  if (s > STORE_CYCLE_BACK) via_run_due_alarms(via, s - 1);
  switch (reg) {
    case VIA_PRB:
      port_handshake(via, VIA_SIDE_B, true);
      [[fallthrough]];
    case VIA_DDRB:
      r[reg] = value;
      output_port_b(via);
      break;
    case VIA_PRA:
      port_handshake(via, VIA_SIDE_A, true);
      [[fallthrough]];
    case VIA_PRA_NHS:
      r[VIA_PRA_NHS] = value;
      r[VIA_PRA] = value;
      output_port_a(via, reg == VIA_PRA);
      break;
    case VIA_DDRA:
      r[VIA_DDRA] = value;
      output_port_a(via, false);
      break;
    case VIA_T1CL:
    case VIA_T1LL:
      via_pb7_catch_up(via, s);  // the time up to the store counts with the old latch
      r[VIA_T1LL] = value;
      recompute_t1_latch(via);
      break;
    case VIA_T1CH:
      r[VIA_T1LH] = value;
      via_pb7_catch_up(via, s);
      recompute_t1_latch(via);
      via->t1_base_clk = s + via_t1_period(via);
      via->t1_alarm_clk = via->t1_base_clk;
      alarm_set(&via->t1_alarm, via->t1_alarm_clk);
      via->ifr &= ~VIA_IM_T1;
      via->pb7_toggle = 0;
      via->pb7_oneshot_high = 0;
      via_update_irq(via);
      break;
    case VIA_T1LH:
      r[VIA_T1LH] = value;
      via_pb7_catch_up(via, s);
      recompute_t1_latch(via);
      via->ifr &= ~VIA_IM_T1;
      via_update_irq(via);
      break;
    case VIA_T2CL:
      r[VIA_T2CL] = value;
      via->t2_latch = r[VIA_T2CL] + 256 * r[VIA_T2CH];
      break;
    case VIA_T2CH:
      r[VIA_T2CH] = value;
      via->t2_latch = r[VIA_T2CL] + 256 * value;
      via->t2_base_clk = s + static_cast<uint32_t>(via->t2_latch) + T2_BASE_EXTRA;
      via->t2_alarm_clk = s + static_cast<uint32_t>(via->t2_latch) + T2_ALARM_EXTRA;
      alarm_set(&via->t2_alarm, via->t2_alarm_clk);
      via->ifr &= ~VIA_IM_T2;
      via_update_irq(via);
      break;
    case VIA_SR:
      r[VIA_SR] = value;
      break;
    case VIA_ACR:
      acr_store(via, s, value);
      break;
    case VIA_PCR:
      pcr_store(via, value);
      break;
    case VIA_IFR:
      via->ifr &= ~static_cast<int32_t>(value);
      via_update_irq(via);
      break;
    default:  // VIA_IER
      if (value & VIA_IM_SET)
        via->ier |= value & VIA_IM_ALL;
      else
        via->ier &= ~static_cast<int32_t>(value);
      via_update_irq(via);
      break;
  }
}

uint8_t via_register_read(via_state *via, uint32_t addr) {
  const int reg = static_cast<int>(addr & 0x0F);
  const uint32_t c = cpu_clk(via);
  if (reads_timers(reg)) via_run_due_alarms(via, c);
  switch (reg) {
    case VIA_PRB:
      port_handshake(via, VIA_SIDE_B, false);  // a read leaves CB2 alone
      return port_b_value(via, c);
    case VIA_PRA:
      port_handshake(via, VIA_SIDE_A, true);
      return port_a_value(via, true);
    case VIA_PRA_NHS:
      return port_a_value(via, false);
    case VIA_T1CL:
      via->ifr &= ~VIA_IM_T1;
      via_update_irq(via);
      return static_cast<uint8_t>(via_timer1_counter(via, c));
    case VIA_T1CH:
      return static_cast<uint8_t>(via_timer1_counter(via, c) >> 8);
    case VIA_T2CL:
      via->ifr &= ~VIA_IM_T2;
      via_update_irq(via);
      return static_cast<uint8_t>(via_timer2_counter(via, c));
    case VIA_T2CH:
      return static_cast<uint8_t>(via_timer2_counter(via, c) >> 8);
    case VIA_IFR:
      return static_cast<uint8_t>(via->ifr | ((via->ifr & via->ier) != 0 ? VIA_IM_SET : 0));
    case VIA_IER:
      return static_cast<uint8_t>(via->ier | VIA_IM_SET);
    default:  // DDRB, DDRA, the latches, SR, ACR, PCR
      return via->regs[reg];
  }
}

uint8_t via_register_peek(via_state *via, uint32_t addr) {
  const int reg = static_cast<int>(addr & 0x0F);
  const uint32_t c = cpu_clk(via);
  via_run_due_alarms(via, c);
  switch (reg) {
    case VIA_PRB: {
      const uint8_t pb_in = via->pb_in;
      const uint8_t value = port_b_value(via, c);
      via->pb_in = pb_in;
      return value;
    }
    case VIA_PRA:
      return port_a_value(via, false);
    case VIA_T1CL:
      return static_cast<uint8_t>(via_timer1_counter(via, c));
    case VIA_T2CL:
      return static_cast<uint8_t>(via_timer2_counter(via, c));
    default:
      return via_register_read(via, addr);
  }
}
