// The VIA's timers, computed from base clocks, against a plain model that
// counts every cycle: for many short random programs run the way a drive CPU
// runs them (alarms served at instruction starts, one access in the last
// cycle of an instruction of 2 to 7 cycles, clock rebases between
// instructions), both must agree on every counter read, on the timer flags
// and on the PB7 output, free-running and one-shot.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "cia_timer_model.h"
#include "via_rig.h"

using via_test::chip;
using via_test::Rig;

namespace {

using cia_test::Rng;

// Timer 1 and timer 2 counted cycle by cycle as the data sheet has them.
struct ViaModel {
  bool free_run = true;
  bool pb7_out = true;  // ACR bit 7
  uint32_t l1 = 0;      // timer 1 latch
  int32_t t1 = 0;       // timer 1 counter; -1 is the underflow cycle (reads 0xFFFF)
  bool running1 = false;
  uint8_t t2_low = 0;
  int32_t t2 = 0;  // timer 2 counter, modulo 65536
  bool running2 = false;
  int32_t ifr = 0;
  int pb7 = 0;

  // One cycle: the counters move on, then the store of the cycle (if any)
  // acts, then the underflows of the cycle set their flags.
  void cycle(int store_reg, uint8_t value) {
    t1 = t1 == -1 ? static_cast<int32_t>(l1) : t1 - 1;
    t2 = (t2 - 1) & 0xFFFF;
    const bool under1 = t1 == -1, under2 = t2 == 0xFFFF;
    if (under1 && free_run) pb7 ^= 1;
    if (under1 && !free_run && running1) pb7 = 1;
    bool restart1 = false, restart2 = false;
    switch (store_reg) {
      case VIA_T1CL:
      case VIA_T1LL:
        l1 = (l1 & 0xFF00) | value;
        break;
      case VIA_T1LH:
        l1 = (l1 & 0xFF) | value << 8;
        ifr &= ~VIA_IM_T1;
        break;
      case VIA_T1CH:
        l1 = (l1 & 0xFF) | value << 8;
        t1 = static_cast<int32_t>(l1) + 1;
        running1 = true;
        restart1 = true;
        ifr &= ~VIA_IM_T1;
        pb7 = 0;
        break;
      case VIA_T2CL:
        t2_low = value;
        break;
      case VIA_T2CH:
        t2 = (t2_low | value << 8) + 1;
        running2 = true;
        restart2 = true;
        ifr &= ~VIA_IM_T2;
        break;
      case VIA_IFR:
        ifr &= ~value;
        break;
      case VIA_ACR:
        free_run = (value & VIA_ACR_T1_FREE_RUN) != 0;
        pb7_out = (value & VIA_ACR_PB7_OUT) != 0;
        break;
      default:
        break;
    }
    if (under1 && running1 && !restart1) {
      ifr |= VIA_IM_T1;
      running1 = free_run;
    }
    if (under2 && running2 && !restart2) {
      ifr |= VIA_IM_T2;
      running2 = false;
    }
  }
  uint16_t t1_value() const { return static_cast<uint16_t>(t1); }
  uint16_t t2_value() const { return static_cast<uint16_t>(t2); }
};

uint8_t random_latch_byte(Rng &r, bool high) {
  const uint32_t k = r.below(100);
  if (high) return k < 90 ? 0 : static_cast<uint8_t>(r.below(3));
  if (k < 10) return 0;
  if (k < 20) return 1;
  if (k < 90) return static_cast<uint8_t>(2 + r.below(60));
  return static_cast<uint8_t>(r.next());
}

// Runs one program; an empty string when chip and model agree, otherwise
// what went wrong.
std::string run_program(uint64_t seed) {
  Rng r{seed};
  const uint32_t start = r.below(2) ? 0xFFEFF000u - r.below(0x10000) : 1000 + r.below(100000);
  Rig rig("VIA1D0", start);
  ViaModel m;
  m.free_run = r.below(3) != 0;
  // Some programs switch timer 1 between one-shot and free-running, with the
  // PB7 output off.
  const bool mode_changes = r.below(3) == 0;
  m.pb7_out = !mode_changes;
  const uint8_t acr = static_cast<uint8_t>((m.free_run ? VIA_ACR_T1_FREE_RUN : 0) |
                                           (m.pb7_out ? VIA_ACR_PB7_OUT : 0));
  char buf[256];
  // Set-up, with the model's counters started by the stores.
  const uint8_t l1_low = random_latch_byte(r, false), t2_low = random_latch_byte(r, false);
  const int setup[][2] = {{VIA_ACR, acr},     {VIA_T1LL, l1_low}, {VIA_T1LH, 0},
                          {VIA_T2CL, t2_low}, {VIA_T2CH, 0},      {VIA_T1CH, 0}};
  uint32_t clk = start;
  for (const auto &s : setup) {
    clk += 4;
    rig.store_at(clk - 1, s[0], static_cast<uint8_t>(s[1]));
  }
  // The model starts after the last set-up store's cycle: timer 1 was started
  // there, timer 2 one store (four cycles) earlier.
  constexpr int32_t t2_ahead = 4;
  m.l1 = l1_low;
  m.t1 = static_cast<int32_t>(m.l1) + 1;
  m.running1 = true;
  m.t2_low = t2_low;
  m.t2 = (t2_low + 1 - t2_ahead) & 0xFFFF;
  m.running2 = t2_low + 1 > t2_ahead;
  if (!m.running2) m.ifr |= VIA_IM_T2;
  uint32_t cycle = rig.clk - 1;  // the model has done this cycle
  // Shift for clocks of the rig after rebases.
  uint32_t shift = 0;

  for (int step = 0; step < 600; step++) {
    const uint32_t k = 2 + r.below(6);
    alarm_queue_run_due(&rig.queue, rig.clk);
    const uint32_t access = rig.clk + k - 1;
    while (cycle + 1 < access + shift) {
      cycle++;
      m.cycle(-1, 0);
    }
    cycle++;
    const uint32_t kind = r.below(100);
    if (kind < 30) {
      static const int stores[] = {VIA_T1LL, VIA_T1LH, VIA_T1CH, VIA_T2CL,
                                   VIA_T2CH, VIA_IFR,  VIA_ACR};
      const int reg = stores[r.below(mode_changes ? 7 : 6)];
      uint8_t value = random_latch_byte(r, reg == VIA_T1LH || reg == VIA_T1CH || reg == VIA_T2CH);
      if (reg == VIA_IFR) value = 0x7F;
      if (reg == VIA_ACR) value = r.below(2) ? VIA_ACR_T1_FREE_RUN : 0;
      m.cycle(reg, value);
      rig.clk = access + 1;
      via_register_store(&chip, static_cast<uint32_t>(reg), value);
    } else {
      m.cycle(-1, 0);
      rig.clk = access;
      static const int reads[] = {VIA_T1CL, VIA_T1CH, VIA_T2CL, VIA_T2CH, VIA_IFR, VIA_PRB};
      const int reg = kind < 60 ? reads[r.below(6)] : (kind < 80 ? VIA_IFR : -1);
      if (reg >= 0) {
        const uint8_t got = via_register_read(&chip, static_cast<uint32_t>(reg));
        uint8_t want = 0;
        switch (reg) {
          case VIA_T1CL:
            want = static_cast<uint8_t>(m.t1_value());
            m.ifr &= ~VIA_IM_T1;
            break;
          case VIA_T1CH:
            want = static_cast<uint8_t>(m.t1_value() >> 8);
            break;
          case VIA_T2CL:
            want = static_cast<uint8_t>(m.t2_value());
            m.ifr &= ~VIA_IM_T2;
            break;
          case VIA_T2CH:
            want = static_cast<uint8_t>(m.t2_value() >> 8);
            break;
          case VIA_IFR:
            want = static_cast<uint8_t>(m.ifr);
            break;
          default:
            want = m.pb7_out ? static_cast<uint8_t>(0x7F | m.pb7 << 7) : 0xFF;
            break;
        }
        if (got != want) {
          std::snprintf(buf, sizeof buf,
                        "seed %llu step %d: register %d at model cycle %u reads %02X, model %02X",
                        static_cast<unsigned long long>(seed), step, reg, cycle, got, want);
          return buf;
        }
      }
      rig.clk = access + 1;
    }
    if (r.below(150) == 0 && rig.clk > 0x200000) {
      const uint32_t amount = rig.clk - 0x100000 - r.below(0x10000);
      rig.rebase(amount);
      shift += amount;
    }
  }
  return "";
}

TEST(ViaTimerProperty, BaseClockTimersMatchTheCycleModel) {
  int failures = 0;
  for (uint64_t seed = 1; seed <= 400 && failures < 5; seed++) {
    const std::string problem = run_program(seed);
    if (!problem.empty()) {
      ADD_FAILURE() << problem;
      failures++;
    }
  }
}

}  // namespace
