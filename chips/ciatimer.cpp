// The CIA timer state machine: transition table, lazy advance, underflow
// prediction and the inputs that act on a timer.
#include "chips/ciatimer.h"

#include "core/alarm.h"

uint16_t ciatimer_transitions[CIATIMER_TABLE_SIZE];

namespace {

constexpr uint16_t STEADY_BITS = CIAT_START | CIAT_CNT2 | CIAT_CNT3 | CIAT_CNT | CIAT_PHI2;
constexpr uint16_t LOAD_BITS = CIAT_CR_FLOAD | CIAT_LOAD1 | CIAT_LOAD;
constexpr uint16_t ONESHOT_BITS = CIAT_CR_ONESHOT | CIAT_ONESHOT0 | CIAT_ONESHOT;
// The state of a continuous timer with latch 0 right after any of its underflows.
constexpr uint16_t LATCH0_LOOP = CIAT_START | CIAT_CNT2 | CIAT_PHI2 | CIAT_LOAD | CIAT_OUT;

inline bool oneshot_mixed(uint16_t s) {
  uint16_t o = s & ONESHOT_BITS;
  return o != 0 && o != ONESHOT_BITS;
}

// Counting without a pending load: one jump reaches the next underflow.
inline bool steady(uint16_t s) {
  return (s & STEADY_BITS) == STEADY_BITS && !(s & LOAD_BITS) && !oneshot_mixed(s);
}

inline bool counting_busy(uint16_t s) {
  return (s & (CIAT_CNT | CIAT_CNT3 | CIAT_CNT2)) ||
         ((s & CIAT_START) && (s & (CIAT_PHI2 | CIAT_STEP))) || oneshot_mixed(s);
}

inline bool busy(uint16_t s) { return counting_busy(s) || (s & LOAD_BITS); }

// The settling rules after a step or jump; returns 1 for an underflow.
inline uint32_t settle(uint16_t &s, uint16_t &counter, uint16_t latch) {
  uint32_t underflow = 0;
  if (counter == 0 && (s & CIAT_CNT3)) {
    s |= CIAT_LOAD | CIAT_OUT;
    underflow = 1;
  }
  if (s & CIAT_LOAD) {
    counter = latch;
    s &= static_cast<uint16_t>(~CIAT_CNT3);
  }
  if ((s & CIAT_OUT) && (s & (CIAT_ONESHOT | CIAT_ONESHOT0)))
    s &= static_cast<uint16_t>(~(CIAT_START | CIAT_CNT2));
  return underflow;
}

// One cycle: the decrement looks at the state before the lookup.
inline void single_step(uint16_t &s, uint16_t &counter, uint32_t &clk) {
  if (counter != 0 && (s & CIAT_CNT3)) counter--;
  clk++;
  s = ciatimer_transitions[s];
}

}  // namespace

void ciatimer_build_table() {
  for (uint32_t i = 0; i < CIATIMER_TABLE_SIZE; i++) {
    uint16_t n = static_cast<uint16_t>(i & (CIAT_START | CIAT_CR_ONESHOT | CIAT_PHI2));
    if ((i & CIAT_START) && (i & CIAT_PHI2)) n |= CIAT_CNT2;
    if ((i & CIAT_CNT2) || ((i & CIAT_START) && (i & CIAT_STEP))) n |= CIAT_CNT3;
    if (i & CIAT_CNT3) n |= CIAT_CNT;
    if (i & CIAT_CR_FLOAD) n |= CIAT_LOAD1;
    if (i & CIAT_LOAD1) n |= CIAT_LOAD;
    if (i & CIAT_CR_ONESHOT) n |= CIAT_ONESHOT0;
    if (i & CIAT_ONESHOT0) n |= CIAT_ONESHOT;
    ciatimer_transitions[i] = n;
  }
}

void ciatimer_setup(cia_timer *t, const char *name, uint32_t clk, alarm_entry *alarm) {
  t->name = name;
  t->alarm = alarm;
  t->state = 0;
  t->counter = 0xFFFF;
  t->latch = 0xFFFF;
  t->clk = clk;
  t->alarm_clk = CIATIMER_NO_ALARM;
}

void ciatimer_reset(cia_timer *t, uint32_t clk) {
  t->counter = 0xFFFF;
  t->latch = 0xFFFF;
  t->state = 0;
  t->clk = clk;
  if (t->alarm) alarm_cancel(t->alarm);
  t->alarm_clk = CIATIMER_NO_ALARM;
}

uint32_t ciatimer_advance(cia_timer *t, uint32_t target) {
  uint32_t underflows = 0;
  uint16_t s = t->state;
  uint16_t counter = t->counter;
  uint32_t clk = t->clk;
  const uint16_t latch = t->latch;
  while (clk < target) {
    if (steady(s)) {
      uint32_t next = clk + counter;
      // A jump applies the table once: for a steady state that only drops the
      // one-cycle pulse bits, as stepping would.
      s = ciatimer_transitions[s];
      if (next > target) {
        counter = static_cast<uint16_t>(counter - (target - clk));
        clk = target;
      } else {
        counter = 0;
        clk = next;
        uint32_t period = static_cast<uint32_t>(latch) + 1;
        if (!(s & CIAT_CR_ONESHOT) && target - next >= period) {
          uint32_t whole = (target - next) / period;
          underflows += whole;
          clk = next + whole * period;
          // With latch 0 the underflows follow each other without the
          // counting pipeline ever filling: cnt is clear at every one but the first.
          if (latch == 0) s &= static_cast<uint16_t>(~CIAT_CNT);
        }
      }
    } else if (latch == 0 && counter == 0 && s == LATCH0_LOOP) {
      // A free-running timer with latch 0 underflows in every cycle and its
      // state repeats: count the cycles at once.
      underflows += target - clk - 1;
      clk = target - 1;
      single_step(s, counter, clk);
    } else if (busy(s)) {
      single_step(s, counter, clk);
    } else {
      // Idle: nothing changes but the pulse bits, which the table drops.
      s = ciatimer_transitions[s];
      clk = target;
    }
    underflows += settle(s, counter, latch);
  }
  t->state = s;
  t->counter = counter;
  t->clk = clk;
  return underflows;
}

bool ciatimer_next_underflow(const cia_timer *t, uint32_t *result) {
  uint16_t s = t->state;
  uint16_t counter = t->counter;
  uint32_t clk = t->clk;
  // Outside steady counting a timer reaches an underflow or steady counting
  // within a few cycles; the bound only guards against a corrupt state.
  for (int i = 0; i < 64; i++) {
    if (steady(s)) {
      *result = clk + counter;
      return true;
    }
    if (!counting_busy(s)) return false;
    single_step(s, counter, clk);
    if (counter == 0 && (s & CIAT_CNT3)) {
      *result = clk;
      return true;
    }
    if (s & CIAT_LOAD) {
      counter = t->latch;
      s &= static_cast<uint16_t>(~CIAT_CNT3);
    }
    if ((s & CIAT_OUT) && (s & (CIAT_ONESHOT | CIAT_ONESHOT0)))
      s &= static_cast<uint16_t>(~(CIAT_START | CIAT_CNT2));
  }
  return false;
}

void ciatimer_schedule(cia_timer *t) {
  uint32_t clk;
  if (ciatimer_next_underflow(t, &clk)) {
    t->alarm_clk = clk;
    if (t->alarm) alarm_set(t->alarm, clk);
  } else {
    t->alarm_clk = CIATIMER_NO_ALARM;
    if (t->alarm) alarm_cancel(t->alarm);
  }
}

void ciatimer_apply_control(cia_timer *t, uint8_t value, bool chained) {
  uint16_t s = t->state;
  s &= static_cast<uint16_t>(~(CIAT_START | CIAT_CR_ONESHOT | CIAT_CR_FLOAD | CIAT_PHI2));
  if (value & 0x01) s |= CIAT_START;
  if (value & 0x08) s |= CIAT_CR_ONESHOT;
  if (value & 0x10) s |= CIAT_CR_FLOAD;
  if (!(value & 0x20) && !chained) s |= CIAT_PHI2;
  t->state = s;
}

void ciatimer_write_latch_low(cia_timer *t, uint8_t value) {
  t->latch = static_cast<uint16_t>((t->latch & 0xFF00) | value);
  if (t->state & CIAT_LOAD) t->counter = static_cast<uint16_t>((t->counter & 0xFF00) | value);
}

void ciatimer_write_latch_high(cia_timer *t, uint8_t value) {
  t->latch = static_cast<uint16_t>((t->latch & 0x00FF) | (value << 8));
  bool running = (t->state & CIAT_START) && !(t->state & CIAT_LOAD);
  if (!running) t->counter = t->latch;
}

void ciatimer_count_step(cia_timer *t) {
  t->state |= CIAT_STEP;
  ciatimer_schedule(t);
}

void ciatimer_rebase(cia_timer *t, uint32_t amount) {
  t->clk -= amount;
  if (t->alarm_clk != CIATIMER_NO_ALARM) t->alarm_clk -= amount;
}
