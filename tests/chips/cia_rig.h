// A CIA instance on a CPU of its own for the template's tests: a clock that
// the test moves cycle by cycle (running due alarms as a CPU loop would), an
// alarm queue, a clock guard, a read-modify-write flag, interrupt lines, and
// hooks that record what the ports present.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "chips/cia.h"
#include "test_cpu.h"

namespace cia_test {

extern cia_instance chip;

struct Rig : chip_test::TestCpu {
  uint32_t rmw = 0;
  cia_wiring wiring{};
  // What the hooks saw.
  std::vector<uint8_t> port_a_values;
  std::vector<std::pair<uint8_t, uint32_t>> port_b_values;  // (value, write clock)
  std::vector<uint8_t> serial_out;
  uint8_t port_a_in = 0xFF, port_b_in = 0xFF;

  explicit Rig(bool nmi = false, bool read_suppression = true, uint32_t start = 1000);
  ~Rig();

  // A store whose write cycle is clock w, a read at clock r.
  void store_at(uint32_t w, int reg, uint8_t value);
  uint8_t read_at(uint32_t r, int reg);
  bool line() const;
  uint32_t line_clk() const;  // stamp of the latest activation
};

extern Rig *rig;

}  // namespace cia_test
