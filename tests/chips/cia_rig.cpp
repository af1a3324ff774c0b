// The test CPU of the CIA template's tests.
#include "cia_rig.h"

#include <cstdlib>

namespace cia_test {

cia_instance chip;
// The port and serial hooks find their recorder through this pointer, so only one Rig can be in
// use at a time.
Rig *rig = nullptr;

namespace {

void hook_port_a(cia_instance *, uint8_t v) { rig->port_a_values.push_back(v); }
void hook_port_b(cia_instance *, uint8_t v, uint8_t, uint32_t c) {
  rig->port_b_values.emplace_back(v, c);
}
uint8_t hook_in_a(cia_instance *) { return rig->port_a_in; }
uint8_t hook_in_b(cia_instance *, bool) { return rig->port_b_in; }
void hook_serial(cia_instance *, uint8_t v) { rig->serial_out.push_back(v); }

}  // namespace

Rig::Rig(bool nmi, bool read_suppression, uint32_t start) : TestCpu("TestCPU", 8, start) {
  // Set before the chip is set up and reset, because the hooks dereference it.
  rig = this;
  ciatimer_build_table();
  wiring.name = "CIAT";
  // The chip keeps working through pointers into this Rig, so the object must stay at its address
  // while the chip is used.
  wiring.cpu = {&clk, &queue, &guard, &rmw, &lines};
  wiring.int_source = 2;
  wiring.nmi = nmi;
  wiring.read_suppression = read_suppression;
  wiring.hooks.port_a_output = hook_port_a;
  wiring.hooks.port_b_output = hook_port_b;
  wiring.hooks.port_a_input = hook_in_a;
  wiring.hooks.port_b_input = hook_in_b;
  wiring.hooks.serial_byte_out = hook_serial;
  wiring.timer_a_alarm = cia_alarm_thunks<&chip>::timer_a;
  wiring.timer_b_alarm = cia_alarm_thunks<&chip>::timer_b;
  wiring.tod_alarm = cia_alarm_thunks<&chip>::tod;
  chip = cia_instance{};
  cia_setup(&chip, &wiring);
  cia_reset_state(&chip);
}

Rig::~Rig() { rig = nullptr; }

void Rig::store_at(uint32_t w, int reg, uint8_t value) {
  // A store is made one clock after its write cycle, a read at its own clock: store_at(1001) runs
  // to 1002, read_at(1001) to 1001.
  run_to(w + 1);
  cia_register_store(&chip, static_cast<uint32_t>(reg), value);
}

uint8_t Rig::read_at(uint32_t r, int reg) {
  run_to(r);
  return cia_register_read(&chip, static_cast<uint32_t>(reg));
}

bool Rig::line() const {
  uint32_t s = interrupt_source_state(&lines, wiring.int_source);
  return (s & (wiring.nmi ? SOURCE_NMI : SOURCE_IRQ)) != 0;
}

// Meaningful only while line() is true.
uint32_t Rig::line_clk() const { return wiring.nmi ? lines.nmi_clk : lines.irq_clk; }

}  // namespace cia_test
