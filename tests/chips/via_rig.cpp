// The test CPU of the VIA template's tests.
#include "via_rig.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace via_test {

via_state chip;
// The hooks have no Rig argument and use this pointer unchecked, so the chip may only be driven
// while a Rig lives, and two Rigs must not overlap.
Rig *rig = nullptr;

namespace {

void hook_port_a(via_state *, uint8_t v, bool is_ora) { rig->port_a_values.push_back({v, is_ora}); }
void hook_port_b(via_state *, uint8_t v, uint8_t previous) {
  rig->port_b_values.emplace_back(v, previous);
}
uint8_t hook_in_a(via_state *via, bool) {
  const uint8_t ddra = via->regs[VIA_DDRA];
  // Bits with DDRA clear come from the test's input, the others from the output register: DDRA
  // 0xF0, PRA 0x5A and input 0x0C give 0x5C.
  return static_cast<uint8_t>((rig->port_a_in & ~ddra) | (via->regs[VIA_PRA] & ddra));
}
uint8_t hook_in_b(via_state *) { return rig->port_b_in; }
uint8_t hook_merged_b(via_state *, uint8_t v) { return v & rig->port_b_and; }
uint8_t hook_pcr(via_state *, uint8_t v) { return v | rig->pcr_or; }
void hook_reset(via_state *) { rig->resets++; }
void hook_load_ports(via_state *via, uint8_t pa, uint8_t pb) {
  // A load must have updated pa_out and pb_out before it calls this hook.
  EXPECT_EQ(via->pa_out, pa);
  EXPECT_EQ(via->pb_out, pb);
  rig->loaded_ports.emplace_back(pa, pb);
}
void hook_load_pcr(via_state *via) { rig->loaded_pcr.push_back(via->regs[VIA_PCR]); }

}  // namespace

Rig::Rig(const char *name, uint32_t start) : TestCpu("TestDriveCPU", 26, start) {
  // Must come before the chip is reset, since hook_reset counts through this pointer.
  rig = this;
  const via_hooks hooks = {
      .port_a_output = hook_port_a,
      .port_b_output = hook_port_b,
      .port_a_input = hook_in_a,
      .port_b_input = hook_in_b,
      .port_b_merged = hook_merged_b,
      .pcr_store = hook_pcr,
      .reset = hook_reset,
      .snapshot_load_ports = hook_load_ports,
      .snapshot_load_pcr = hook_load_pcr,
  };
  via_wiring_make(&wiring, name, {&clk, &queue, &guard, &lines}, hooks,
                  via_alarm_thunks<&chip>::timer1, via_alarm_thunks<&chip>::timer2);
  // The chip is a global that outlives each Rig, so state left by the previous one is cleared
  // here.
  chip = via_state{};
  via_setup(&chip, &wiring);
  via_reset_state(&chip);
}

Rig::~Rig() { rig = nullptr; }

void Rig::store_at(uint32_t w, int reg, uint8_t value) {
  // Alarms due up to and including w + 1 run before the store: with w = 1010 the chip sees it at
  // clock 1011.
  run_to(w + 1);
  via_register_store(&chip, static_cast<uint32_t>(reg), value);
}

uint8_t Rig::read_at(uint32_t r, int reg) {
  run_to(r);
  return via_register_read(&chip, static_cast<uint32_t>(reg));
}

uint16_t Rig::t1_at(uint32_t r) {
  run_to(r);
  // Both peeks happen at one clock, so the halves belong together: low 0x23 and high 0x01 give
  // 0x0123.
  return static_cast<uint16_t>(via_register_peek(&chip, VIA_T1CL) |
                               via_register_peek(&chip, VIA_T1CH) << 8);
}

uint16_t Rig::t2_at(uint32_t r) {
  run_to(r);
  return static_cast<uint16_t>(via_register_peek(&chip, VIA_T2CL) |
                               via_register_peek(&chip, VIA_T2CH) << 8);
}

bool Rig::irq() const { return interrupt_source_irq(&lines, wiring.int_source) != 0; }

std::vector<uint32_t> Rig::observe(uint32_t from, uint32_t count) {
  std::vector<uint32_t> seen;
  for (uint32_t t = from; t < from + count; t++) {
    seen.push_back(t1_at(t));
    seen.push_back(t2_at(t));
    seen.push_back(via_register_peek(&chip, VIA_PRB));
    seen.push_back(via_register_peek(&chip, VIA_IFR));
    seen.push_back(irq());
    // Comes after the samples of the 64th clock (t - from = 63, 127, ...), so a flag raised again
    // later shows up in the result.
    if ((t - from) % 64 == 63) via_register_store(&chip, VIA_IFR, 0x7F);
  }
  return seen;
}

void Rig::rebase(uint32_t amount) {
  // The clock and the pending alarms drop by the same amount, so an alarm 5 cycles ahead stays 5
  // ahead. An amount above clk would wrap the unsigned clock.
  clk -= amount;
  alarm_queue_shift_clocks(&queue, amount, -1);
  for (clock_guard_hook *h = guard.hooks; h; h = h->next) h->callback(amount, h->data);
}

}  // namespace via_test
