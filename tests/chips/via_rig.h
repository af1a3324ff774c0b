// A VIA instance on a CPU of its own for the template's tests: a clock that
// the test moves cycle by cycle (running due alarms as a CPU loop would), an
// alarm queue, a clock guard, interrupt lines, and port hooks that record
// what the port code is given and answer with the test's input bytes.
#pragma once
#include <cstdint>
#include <vector>

#include "chips/via.h"
#include "test_cpu.h"

namespace via_test {

extern via_state chip;

struct PortAOutput {
  uint8_t value;
  bool is_ora;
};

struct Rig : chip_test::TestCpu {
  via_wiring wiring{};
  // What the hooks saw.
  std::vector<PortAOutput> port_a_values;
  std::vector<std::pair<uint8_t, uint8_t>> port_b_values;  // (value, previous)
  int resets = 0;
  std::vector<std::pair<uint8_t, uint8_t>> loaded_ports;  // (pa, pb) of snapshot loads
  std::vector<uint8_t> loaded_pcr;                        // regs[12] at the PCR action of a load
  uint8_t port_a_in = 0xFF, port_b_in = 0xFF;
  // Port code that changes values: the PCR kept is the stored one OR pcr_or,
  // the merged port B value is ANDed with port_b_and.
  uint8_t pcr_or = 0, port_b_and = 0xFF;

  explicit Rig(const char *name = "VIA1D0", uint32_t start = 1000);
  ~Rig();

  // A store whose write cycle is clock w (the access at w + 1), a read at clock r.
  void store_at(uint32_t w, int reg, uint8_t value);
  uint8_t read_at(uint32_t r, int reg);
  // Timer 1 or 2 counter read as low then high byte at one clock, without side effects.
  uint16_t t1_at(uint32_t r);
  uint16_t t2_at(uint32_t r);
  bool irq() const;
  // What the chip shows at each clock of a window: both counters, port B
  // (with PB7), the flags and the IRQ line; every 64 clocks the flags are cleared.
  std::vector<uint32_t> observe(uint32_t from, uint32_t count);
  // Lowers the clock by amount as the clock guard would, the pending alarms with it.
  void rebase(uint32_t amount);
};

extern Rig *rig;

}  // namespace via_test
