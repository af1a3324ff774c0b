// Timer A of a whole CIA instance against a cycle-by-cycle model of the timer
// and the interrupt control register: for many short random programs of
// control and latch writes, mask stores, ICR and counter reads made inside
// instructions (alarms not yet run), the chip, driven only by its alarms and
// register accesses, must give the same counter reads, ICR reads and
// interrupt line with the same activation clock.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cia_rig.h"
#include "cia_timer_model.h"

using cia_test::chip;
using cia_test::ModelTimer;
using cia_test::Rig;
using cia_test::Rng;

namespace {

struct ModelChip {
  ModelTimer t;
  bool suppression = true;
  uint8_t mask = 0;
  uint8_t flags = 0;
  uint32_t icr_read = 0;
  bool line = false;
  uint32_t line_clk = 0;

  void signal(uint32_t at) {
    if (suppression && icr_read == at - 1) return;
    if (!(mask & flags & 0x7F)) return;
    if (!line) {
      line = true;
      line_clk = at + 1;
    }
    if (icr_read != at) flags |= 0x80;
  }
  // Runs every cycle up to and including c.
  void run_through(uint32_t c) {
    while (t.clk < c) {
      if (t.cycle()) {
        flags |= 0x01;
        signal(t.clk);
      }
    }
  }
};

std::string run_program(Rig &r, uint64_t seed) {
  Rng g{seed};
  const uint32_t base = 1000 + g.below(1000);
  r.clk = base;
  r.wiring.read_suppression = g.below(2) == 0;
  cia_reset_state(&chip);
  ModelChip m;
  m.suppression = r.wiring.read_suppression;
  m.t.clk = base;
  struct Access {
    uint32_t clk;
    int reg;
    int value;  // -1 for a read
  } done[16];
  int ndone = 0;
  auto fail = [&](const char *what, int chip_value, int model_value) {
    char buf[160];
    std::string log;
    for (int i = 0; i < ndone; i++) {
      if (done[i].value < 0)
        std::snprintf(buf, sizeof buf, "@%u R%d ", done[i].clk, done[i].reg);
      else
        std::snprintf(buf, sizeof buf, "@%u W%d=%02x ", done[i].clk, done[i].reg, done[i].value);
      log += buf;
    }
    std::snprintf(buf, sizeof buf, "%s: chip %d model %d", what, chip_value, model_value);
    return log + buf;
  };

  uint32_t at = base;
  const int ops = 4 + static_cast<int>(g.below(8));
  for (int op = 0; op < ops; op++) {
    uint32_t k = g.below(100);
    at += 1 + (k < 70 ? g.below(8) : k < 97 ? g.below(30) : g.below(300));
    uint32_t kind = g.below(100);
    if (kind < 45) {
      // A store in write cycle `at`: alarms due by then have run.
      int reg;
      uint8_t v;
      if (kind < 18) {
        reg = CIA_CRA;
        v = static_cast<uint8_t>((g.below(4) ? 0x01 : 0) | (g.below(4) == 0 ? 0x08 : 0) |
                                 (g.below(4) == 0 ? 0x10 : 0) | (g.below(10) == 0 ? 0x20 : 0));
      } else if (kind < 28) {
        reg = CIA_TAL;
        v = static_cast<uint8_t>(g.below(3) == 0 ? g.below(3) : g.below(24));
      } else if (kind < 34) {
        reg = CIA_TAH;
        v = static_cast<uint8_t>(g.below(8) == 0 ? 1 : 0);
      } else {
        reg = CIA_ICR;
        v = static_cast<uint8_t>((g.below(3) ? 0x80 : 0x00) | 0x01);
      }
      done[ndone++] = {at, reg, v};
      m.run_through(at);
      r.run_to(at);
      r.clk = at + 1;
      cia_register_store(&chip, static_cast<uint32_t>(reg), v);
      switch (reg) {
        case CIA_CRA: m.t.control(v, false); break;
        case CIA_TAL: m.t.latch_low(v); break;
        case CIA_TAH: m.t.latch_high(v); break;
        default:
          if (v & 0x80)
            m.mask |= v & 0x7F;
          else
            m.mask &= static_cast<uint8_t>(~v & 0x7F);
          if (m.mask & m.flags & 0x7F) m.signal(at + 1);
          break;
      }
    } else {
      // A read at clock `at` inside an instruction: the alarms of `at` have not run.
      int reg = kind < 70 ? CIA_ICR : (kind < 90 ? CIA_TAL : CIA_TAH);
      done[ndone++] = {at, reg, -1};
      r.run_to(at - 1);
      r.clk = at;
      uint8_t got = cia_register_read(&chip, static_cast<uint32_t>(reg));
      uint8_t want;
      if (reg == CIA_ICR) {
        m.run_through(at - 1);
        m.icr_read = at;
        m.run_through(at);
        want = m.flags;
        m.flags = 0;
        m.line = false;
      } else {
        m.run_through(at);
        want = static_cast<uint8_t>(reg == CIA_TAL ? m.t.counter : m.t.counter >> 8);
      }
      if (got != want) return fail("read", got, want);
    }
    // The line as the CPU sees it once the alarms of `at` have run.
    r.run_to(at + 1);
    m.run_through(at + 1);
    if (r.line() != m.line) return fail("line", r.line(), m.line);
    if (m.line && r.line_clk() != m.line_clk)
      return fail("line activation clock", static_cast<int>(r.line_clk()),
                  static_cast<int>(m.line_clk));
    at++;
  }
  return std::string();
}

TEST(CiaInterruptProperty, ChipMatchesCycleModelOnRandomPrograms) {
  Rig r;
  // The timer itself gets its million programs in the timer's own property
  // test; here the interrupt logic around it.
  constexpr uint64_t kPrograms = 400000;
  uint64_t failures = 0;
  for (uint64_t i = 0; i < kPrograms; i++) {
    std::string err = run_program(r, 0xC1A00000ull + i * 104729);
    if (!err.empty() && ++failures <= 5) ADD_FAILURE() << "program " << i << ": " << err;
  }
  EXPECT_EQ(failures, 0u);
}

}  // namespace
