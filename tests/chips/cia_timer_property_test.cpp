// The lazy CIA timer against a plain one-cycle-at-a-time model of the timer
// pipeline: for many short random programs (latches including 0 and 1, modes,
// starts, stops, force loads, chained count pulses, latch writes, reads at
// random clocks) both must agree on counter, state word and every underflow
// clock, and the predicted next underflow must be the one the model reaches.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "chips/ciatimer.h"
#include "cia_timer_model.h"

namespace {

using cia_test::ModelTimer;
using cia_test::Rng;

uint16_t random_value16(Rng &r) {
  uint32_t k = r.below(100);
  if (k < 20) return 0;
  if (k < 35) return 1;
  if (k < 50) return static_cast<uint16_t>(2 + r.below(3));
  if (k < 85) return static_cast<uint16_t>(5 + r.below(36));
  return static_cast<uint16_t>(r.next());
}

uint32_t random_gap(Rng &r) {
  uint32_t k = r.below(100);
  if (k < 65) return r.below(9);
  if (k < 97) return r.below(41);
  return r.below(400);
}

uint8_t random_control(Rng &r) {
  uint8_t v = 0;
  if (r.below(4) != 0) v |= 0x01;  // mostly running
  if (r.below(3) == 0) v |= 0x08;
  if (r.below(4) == 0) v |= 0x10;
  if (r.below(8) == 0) v |= 0x20;
  return v;
}

// Runs one program; an empty string when lazy timer and model agree,
// otherwise what went wrong.
std::string run_program(uint64_t seed) {
  Rng r{seed};
  ModelTimer m;
  cia_timer t{};
  uint32_t base = r.below(100000);
  ciatimer_setup(&t, "TEST_T", base, nullptr);
  m.clk = base;
  m.latch = t.latch = random_value16(r);
  m.counter = t.counter = random_value16(r);
  // Half of the programs follow the predicted underflows as a chip's alarm
  // would; the rest advance straight from input to input in one call.
  const bool alarm_driven = r.below(2) == 0;
  bool chained = r.below(6) == 0;
  char buf[256];
  std::string log;
  struct Input {
    uint32_t clk;
    char kind;  // c control, l/h latch low/high, s count pulse, r read
    uint8_t value;
    bool chained;
  } inputs[16];
  int ninputs = 0;
  auto fail = [&](const char *what) {
    for (int i = 0; i < ninputs; i++) {
      std::snprintf(buf, sizeof buf, "@%u %c %02x%s; ", inputs[i].clk, inputs[i].kind,
                    inputs[i].value, inputs[i].chained ? " chained" : "");
      log += buf;
    }
    std::snprintf(buf, sizeof buf,
                  "%s at model clk %u: model cnt=%u state=%04x, lazy clk=%u cnt=%u state=%04x",
                  what, m.clk, m.counter, m.word(), t.clk, t.counter, t.state);
    return log + buf;
  };
  auto same = [&]() { return m.counter == t.counter && m.word() == t.state && m.clk == t.clk; };

  int ops = 3 + static_cast<int>(r.below(6));
  for (int op = 0; op < ops; op++) {
    uint32_t target = m.clk + random_gap(r);
    // The model runs to the input, noting its underflows.
    uint32_t under[512];
    uint32_t nunder = 0;
    ModelTimer start_model = m;
    while (m.clk < target) {
      if (m.cycle()) {
        if (nunder < 512) under[nunder++] = m.clk;
      }
    }
    uint32_t predicted = 0;
    bool has_pred = ciatimer_next_underflow(&t, &predicted);
    if (has_pred && predicted <= t.clk) return fail("prediction not in the future");
    if (alarm_driven) {
      uint32_t seen = 0;
      while (has_pred && predicted <= target) {
        if (seen >= nunder || under[seen] != predicted) {
          std::snprintf(buf, sizeof buf, "predicted %u, model's next underflow %u; ", predicted,
                        seen < nunder ? under[seen] : 0u);
          log += buf;
          m = start_model;
          return fail("prediction differs");
        }
        uint32_t n = ciatimer_advance(&t, predicted);
        if (n != 1) return fail("advance to the predicted underflow did not see exactly one");
        seen++;
        has_pred = ciatimer_next_underflow(&t, &predicted);
        if (has_pred && predicted <= t.clk) return fail("prediction not in the future");
      }
      if (ciatimer_advance(&t, target) != 0) return fail("underflow that was not predicted");
      if (seen != nunder) return fail("model underflowed where none was predicted");
      uint32_t again = 0;
      bool has_again = ciatimer_next_underflow(&t, &again);
      if (has_again != has_pred || (has_pred && again != predicted))
        return fail("prediction changed without an input");
    } else {
      if (has_pred && predicted <= target) {
        if (nunder == 0 || under[0] != predicted) return fail("prediction differs (direct)");
      } else if (nunder != 0) {
        return fail("model underflowed before the input, none predicted");
      }
      uint32_t n = ciatimer_advance(&t, target);
      if (n != nunder) {
        std::snprintf(buf, sizeof buf, "underflows lazy %u model %u; ", n, nunder);
        log += buf;
        return fail("underflow count differs");
      }
    }
    if (!same()) return fail("after advance");
    // Advancing again to the same clock changes nothing.
    if (ciatimer_advance(&t, target) != 0 || !same()) return fail("advance to own clock");

    uint32_t kind = r.below(100);
    if (kind < 40) {
      uint8_t v = random_control(r);
      if (r.below(10) == 0) chained = !chained;
      inputs[ninputs] = {target, 'c', v, chained};
      ciatimer_apply_control(&t, v, chained);
      m.control(v, chained);
    } else if (kind < 55) {
      uint8_t v = static_cast<uint8_t>(random_value16(r));
      inputs[ninputs] = {target, 'l', v, chained};
      ciatimer_write_latch_low(&t, v);
      m.latch_low(v);
    } else if (kind < 70) {
      uint8_t v = static_cast<uint8_t>(r.below(3) == 0 ? r.next() : r.below(2));
      inputs[ninputs] = {target, 'h', v, chained};
      ciatimer_write_latch_high(&t, v);
      m.latch_high(v);
    } else if (kind < 82) {
      inputs[ninputs] = {target, 's', 0, chained};
      t.state |= CIAT_STEP;  // the count pulse as ciatimer_count_step gives it
      m.step = true;
    } else {
      inputs[ninputs] = {target, 'r', 0, chained};
    }
    ninputs++;
    ciatimer_schedule(&t);
    uint32_t p = 0;
    bool hp = ciatimer_next_underflow(&t, &p);
    if (t.alarm_clk != (hp ? p : CIATIMER_NO_ALARM)) return fail("schedule stored another clock");
  }
  return std::string();
}

TEST(CiaTimerProperty, LazyTimerMatchesCycleModelOnRandomPrograms) {
  ciatimer_build_table();
  constexpr uint64_t kPrograms = 1000000;
  uint64_t failures = 0;
  for (uint64_t i = 0; i < kPrograms; i++) {
    std::string err = run_program(0x5EED0000ull + i * 7919);
    if (!err.empty()) {
      if (++failures <= 5) ADD_FAILURE() << "program " << i << ": " << err;
    }
  }
  EXPECT_EQ(failures, 0u);
}

}  // namespace
