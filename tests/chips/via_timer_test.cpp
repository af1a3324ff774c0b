// VIA timers against the data sheet's timing: timer 1 one-shot and
// free-running (period latch + 2), the PB7 output, timer 2 one-shot (also
// with the pulse-counting bit, which has no effect here), the due-alarm rule
// on reads, and clock rebases that leave both timers exactly in phase.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "via_rig.h"

using via_test::chip;
using via_test::Rig;

namespace {

struct CounterAt {
  uint32_t clk;
  uint16_t value;
};

// Starts timer 1 with a store to T1C-H whose write cycle is w.
void start_t1(Rig &r, uint32_t w, uint16_t latch, uint8_t acr) {
  r.store_at(w - 3, VIA_ACR, acr);
  r.store_at(w - 2, VIA_T1LL, static_cast<uint8_t>(latch));
  r.store_at(w - 1, VIA_IER, VIA_IM_SET | VIA_IM_T1 | VIA_IM_T2);
  r.store_at(w, VIA_T1CH, static_cast<uint8_t>(latch >> 8));
}

void start_t2(Rig &r, uint32_t w, uint16_t start, uint8_t acr) {
  r.store_at(w - 3, VIA_ACR, acr);
  r.store_at(w - 2, VIA_T2CL, static_cast<uint8_t>(start));
  r.store_at(w - 1, VIA_IER, VIA_IM_SET | VIA_IM_T1 | VIA_IM_T2);
  r.store_at(w, VIA_T2CH, static_cast<uint8_t>(start >> 8));
}

// Runs cycle by cycle up to `until`, noting each clock at which the flag
// appears (and clearing it there through the IFR, which does not touch the timers).
std::vector<uint32_t> flag_clocks(Rig &r, int32_t flag, uint32_t until) {
  std::vector<uint32_t> seen;
  while (r.clk < until) {
    r.run_to(r.clk + 1);
    if (chip.ifr & flag) {
      EXPECT_TRUE(r.irq()) << "clock " << r.clk;
      seen.push_back(r.clk);
      via_register_store(&chip, VIA_IFR, static_cast<uint8_t>(flag));
      EXPECT_FALSE(r.irq());
    }
  }
  return seen;
}

struct TimerCase {
  const char *name;
  int timer;  // 1 or 2
  uint16_t latch;
  uint8_t acr;
  uint32_t store_clk;  // s, the write cycle of the high counter byte
  std::vector<CounterAt> counters;
  uint32_t watch_until;
  std::vector<uint32_t> interrupts;
};

TEST(ViaTimer, DataSheetTimingTable) {
  const TimerCase cases[] = {
      {"t1 one-shot",
       1,
       0x10,
       0x00,
       1000,
       {{1001, 0x10}, {1002, 0x0F}, {1017, 0x00}, {1018, 0xFFFF}, {1019, 0x10}, {1036, 0xFFFF}},
       1200,
       {1018}},
      {"t1 free-running",
       1,
       0x10,
       0x40,
       1000,
       {{1001, 0x10}, {1017, 0x00}, {1018, 0xFFFF}, {1019, 0x10}, {1036, 0xFFFF}, {1037, 0x10}},
       1080,
       {1018, 1036, 1054, 1072}},
      {"t1 free-running latch 0",
       1,
       0,
       0x40,
       1000,
       {{1001, 0}, {1002, 0xFFFF}, {1003, 0}, {1004, 0xFFFF}},
       1009,
       {1002, 1004, 1006, 1008}},
      {"t1 free-running latch 1",
       1,
       1,
       0x40,
       1000,
       {{1001, 1}, {1002, 0}, {1003, 0xFFFF}, {1004, 1}},
       1012,
       {1003, 1006, 1009, 1012}},
      {"t1 one-shot latch 0xFFFF",
       1,
       0xFFFF,
       0x00,
       1000,
       {{1001, 0xFFFF}, {1002, 0xFFFE}, {1001 + 0xFFFF, 0}, {1002 + 0xFFFF, 0xFFFF}},
       140000,
       {1002 + 0xFFFF}},
      {"t2 one-shot",
       2,
       5,
       0x00,
       2000,
       {{2001, 5}, {2006, 0}, {2007, 0xFFFF}, {2008, 0xFFFE}, {2007 + 0x10000, 0xFFFF}},
       2000 + 140000,
       {2007}},
      {"t2 with the pulse-counting bit still counts cycles",
       2,
       5,
       0x20,
       2000,
       {{2001, 5}, {2006, 0}, {2007, 0xFFFF}, {2008, 0xFFFE}},
       2100,
       {2007}},
      {"t2 start 0", 2, 0, 0x00, 2000, {{2001, 0}, {2002, 0xFFFF}, {2003, 0xFFFE}}, 2100, {2002}},
      {"t2 start 0xFFFF",
       2,
       0xFFFF,
       0x00,
       2000,
       {{2001, 0xFFFF}, {2002, 0xFFFE}, {2001 + 0xFFFF, 0}},
       2000 + 140000,
       {2002 + 0xFFFF}},
  };
  for (const TimerCase &c : cases) {
    SCOPED_TRACE(c.name);
    {
      Rig r("VIA1D0", c.store_clk - 100);
      if (c.timer == 1)
        start_t1(r, c.store_clk, c.latch, c.acr);
      else
        start_t2(r, c.store_clk, c.latch, c.acr);
      for (const CounterAt &at : c.counters)
        EXPECT_EQ(c.timer == 1 ? r.t1_at(at.clk) : r.t2_at(at.clk), at.value) << "clock " << at.clk;
    }
    Rig r("VIA1D0", c.store_clk - 100);
    if (c.timer == 1)
      start_t1(r, c.store_clk, c.latch, c.acr);
    else
      start_t2(r, c.store_clk, c.latch, c.acr);
    EXPECT_EQ(flag_clocks(r, c.timer == 1 ? VIA_IM_T1 : VIA_IM_T2, c.watch_until), c.interrupts);
  }
}

// A new latch takes effect at the next reload; the period already begun runs out.
TEST(ViaTimer, FreeRunningLatchChangeSetsTheNextPeriod) {
  Rig r("VIA1D0", 900);
  start_t1(r, 1000, 0x10, 0x40);
  r.store_at(1005, VIA_T1LL, 0x04);
  EXPECT_EQ(r.t1_at(1017), 0);
  EXPECT_EQ(r.t1_at(1019), 0x04);
  via_register_store(&chip, VIA_IFR, VIA_IM_T1);
  EXPECT_EQ(flag_clocks(r, VIA_IM_T1, 1050),
            (std::vector<uint32_t>{1018 + 6, 1018 + 12, 1018 + 18, 1018 + 24, 1018 + 30}));
}

// A read of T1C-L or T2C-L at the very clock of the alarm, before the alarm
// queue has run it, already sees the flag (set by the read's due-alarm rule) and clears it.
TEST(ViaTimer, ReadAtTheAlarmClockRunsTheAlarmFirst) {
  for (int timer : {1, 2}) {
    SCOPED_TRACE(timer);
    Rig r("VIA1D0", 900);
    if (timer == 1)
      start_t1(r, 1000, 0x10, 0x40);
    else
      start_t2(r, 1000, 0x10, 0x00);
    const uint32_t due = 1018;
    r.run_to(due - 1);
    r.clk = due;  // the clock moved on, the queue has not run yet
    EXPECT_EQ(via_register_read(&chip, VIA_IFR) & 0x7F, timer == 1 ? VIA_IM_T1 : VIA_IM_T2);
    EXPECT_TRUE(r.irq());
    EXPECT_EQ(via_register_read(&chip, timer == 1 ? VIA_T1CL : VIA_T2CL), 0xFF);
    EXPECT_EQ(chip.ifr, 0);
    EXPECT_FALSE(r.irq());
    // The queue then finds the alarm moved on (timer 1) or cancelled (timer 2).
    alarm_queue_run_due(&r.queue, r.clk);
    EXPECT_EQ(chip.ifr, 0);
    EXPECT_EQ(timer == 1 ? chip.t1_alarm_clk : chip.t2_alarm_clk, timer == 1 ? 1036u : 0u);
  }
}

// A one-shot timer 1 that has timed out is not restarted by switching to free-run.
TEST(ViaTimer, OneShotTimeoutIsNotRestartedByFreeRun) {
  Rig r("VIA1D0", 900);
  start_t1(r, 1000, 0x10, 0x00);
  r.run_to(1030);
  r.store_at(1030, VIA_ACR, 0x40);
  via_register_store(&chip, VIA_IFR, VIA_IM_T1);
  EXPECT_EQ(flag_clocks(r, VIA_IM_T1, 1200), std::vector<uint32_t>{});
  r.store_at(1200, VIA_T1CH, 0);
  EXPECT_EQ(flag_clocks(r, VIA_IM_T1, 1240), (std::vector<uint32_t>{1218, 1236}));
}

struct Pb7Case {
  const char *name;
  uint8_t acr;
  uint16_t latch;
  uint32_t watch_until;
  // The clocks at which PB7 changes after the store at 1000, starting from low.
  std::vector<uint32_t> changes;
};

// PB7 sampled at every clock, and sampled only at the clocks of the expected
// changes (so that the toggle state is caught up across many underflows).
TEST(ViaTimer, Pb7TimerOutputTable) {
  const Pb7Case cases[] = {
      {"free-running toggles at each underflow", 0xC0, 0x10, 1080, {1018, 1036, 1054, 1072}},
      {"free-running latch 0", 0xC0, 0, 1010, {1002, 1004, 1006, 1008, 1010}},
      {"one-shot goes high at the underflow and stays", 0x80, 0x10, 1200, {1018}},
      {"one-shot latch 3", 0x80, 3, 1100, {1005}},
  };
  for (const Pb7Case &c : cases) {
    SCOPED_TRACE(c.name);
    {
      Rig r("VIA1D0", 900);
      start_t1(r, 1000, c.latch, c.acr);
      int level = 0;
      size_t next = 0;
      for (uint32_t t = 1001; t <= c.watch_until; t++) {
        if (next < c.changes.size() && c.changes[next] == t) {
          level ^= 1;
          next++;
        }
        r.run_to(t);
        ASSERT_EQ(via_register_peek(&chip, VIA_PRB) >> 7, level) << "clock " << t;
      }
    }
    Rig r("VIA1D0", 900);
    start_t1(r, 1000, c.latch, c.acr);
    int level = 0;
    for (uint32_t t : c.changes) {
      level ^= 1;
      r.run_to(t);
      EXPECT_EQ(via_register_read(&chip, VIA_PRB) >> 7, level) << "clock " << t;
    }
    r.run_to(c.watch_until);
    EXPECT_EQ(via_register_read(&chip, VIA_PRB) >> 7, level);
  }
}

TEST(ViaTimer, Pb7OneShotHighUntilTheNextStart) {
  Rig r("VIA1D0", 900);
  start_t1(r, 1000, 0x10, 0x80);
  EXPECT_EQ(r.read_at(1500, VIA_PRB) >> 7, 1);
  r.store_at(1500, VIA_T1CH, 0);
  EXPECT_EQ(r.read_at(1501, VIA_PRB) >> 7, 0);
  EXPECT_EQ(r.read_at(1517, VIA_PRB) >> 7, 0);
  EXPECT_EQ(r.read_at(1518, VIA_PRB) >> 7, 1);
}

// Setting ACR bit 7 with bit 6 unchanged: PB7 reads 1 until the next underflow.
TEST(ViaTimer, Pb7EnabledWhileRunningReadsHighUntilTheUnderflow) {
  Rig r("VIA1D0", 900);
  start_t1(r, 1000, 0x10, 0x40);
  r.store_at(1005, VIA_ACR, 0xC0);
  EXPECT_EQ(r.read_at(1006, VIA_PRB) >> 7, 1);
  EXPECT_EQ(r.read_at(1017, VIA_PRB) >> 7, 1);
  EXPECT_EQ(r.read_at(1018, VIA_PRB) >> 7, 0);
  EXPECT_EQ(r.read_at(1036, VIA_PRB) >> 7, 1);
}

struct RebaseCase {
  const char *name;
  uint16_t t1_latch;
  uint8_t acr;
  uint32_t idle;    // cycles from the timer starts to the rebase
  uint32_t amount;  // the clock after the rebase is start + idle - amount
};

// The same chip observed after a rebase and, at the same distances, without one.
TEST(ViaTimer, RebaseKeepsBothTimersExact) {
  constexpr uint32_t start = 0xFFEFF000u;
  constexpr uint32_t guard_amount = CLOCK_GUARD_LIMIT - 0xFFFFFu;
  const RebaseCase cases[] = {
      {"free-running, counting", 0x123, 0xC0, 0x80, guard_amount},
      {"free-running, many periods", 0x40, 0xC0, 0x3000, guard_amount},
      {"free-running, base behind the new clock's range", 0x40, 0xC0, 0x3000, start + 0x2000},
      {"free-running latch 0xFFFF", 0xFFFF, 0xC0, 0x20, guard_amount},
      {"one-shot timed out", 0x30, 0x80, 0x500, guard_amount},
      {"one-shot timed out, base behind the new clock's range", 0x30, 0x80, 0x500, start + 0x300},
  };
  for (const RebaseCase &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> plain, rebased;
    const uint32_t at = start + 100 + c.idle;
    {
      Rig r("VIA2D1", start);
      start_t1(r, start + 100, c.t1_latch, c.acr);
      r.store_at(start + 101, VIA_T2CL, 0x80);
      r.store_at(start + 102, VIA_T2CH, 0x7F);
      r.run_to(at);
      plain = r.observe(at, 600);
    }
    Rig r("VIA2D1", start);
    start_t1(r, start + 100, c.t1_latch, c.acr);
    r.store_at(start + 101, VIA_T2CL, 0x80);
    r.store_at(start + 102, VIA_T2CH, 0x7F);
    r.run_to(at);
    r.rebase(c.amount);
    EXPECT_EQ(r.clk, at - c.amount);
    rebased = r.observe(at - c.amount, 600);
    EXPECT_EQ(plain, rebased);
  }
}

// Timer 1 left alone for many periods, so that its base (its first underflow,
// one period after the start) lies further behind than the clock after the
// rebase: the rebase keeps that distance modulo two periods. The cases put
// the distance in either period of the two-period window. In the first one,
// keeping it modulo one period instead would drop a period: one underflow
// fewer, and PB7 would come out inverted while the counter, which repeats
// every period, still matched. PB7 and the counter are compared with the
// same chip run without a rebase.
TEST(ViaTimer, RebaseOfALongIdleTimer1KeepsPb7AndTheCounter) {
  constexpr uint32_t start = 0xFFEFF000u;
  constexpr uint32_t amount = start + 0x2000;  // far more than the clock after the rebase
  constexpr uint16_t latch = 0x40;
  constexpr uint32_t period = latch + 2;
  constexpr uint32_t windows = 92;  // whole two-period windows behind
  struct Case {
    const char *name;
    uint8_t acr;
    uint32_t in_window;  // (distance - 1) modulo two periods
  } cases[] = {
      {"free-running, first period of the window, at its start", 0xC0, 0},
      {"free-running, first period of the window, in its middle", 0xC0, period / 2},
      {"free-running, first period of the window, at its end", 0xC0, period - 1},
      {"free-running, second period of the window, at its start", 0xC0, period},
      {"free-running, second period of the window, at its end", 0xC0, 2 * period - 1},
      {"one-shot, first period of the window", 0x80, period / 2},
      {"one-shot, second period of the window", 0x80, period + period / 2},
  };
  struct Seen {
    std::vector<int> pb7;
    std::vector<uint16_t> counter;
  };
  auto run = [&](const Case &c, bool rebase) {
    Rig r("VIA2D1", start);
    start_t1(r, start + 100, latch, c.acr);
    const uint32_t idle = period + 1 + windows * 2 * period + c.in_window;
    const uint32_t at = start + 100 + idle;
    r.run_to(at);  // no read in between: the base stays at the first underflow
    uint32_t from = at;
    if (rebase) {
      r.rebase(amount);
      from = at - amount;
      EXPECT_LT(from, idle - period) << "the base must lie behind the new clock's range";
    }
    Seen seen;
    for (uint32_t t = from; t < from + 4 * period; t++) {
      r.run_to(t);
      seen.pb7.push_back(via_register_peek(&chip, VIA_PRB) >> 7);
      seen.counter.push_back(r.t1_at(t));
    }
    return seen;
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const Seen plain = run(c, false), rebased = run(c, true);
    EXPECT_EQ(plain.pb7, rebased.pb7);
    EXPECT_EQ(plain.counter, rebased.counter);
  }
}

// Timer 2's alarm clock stays in step with its pending alarm across a
// rebase by the clock guard (the drive core moves the pending alarms).
TEST(ViaTimer, RebaseWhileTimer2CountsKeepsItsAlarm) {
  Rig r("VIA1D1", 0xFFEFFF00u);
  start_t2(r, 0xFFEFFF10u, 0x1000, 0x00);
  r.run_to(0xFFF00000u);
  const uint16_t before = r.t2_at(r.clk);
  const uint32_t amount = clock_guard_check(&r.guard);
  ASSERT_EQ(amount, CLOCK_GUARD_LIMIT - 0xFFFFFu);
  alarm_queue_shift_clocks(&r.queue, amount, -1);
  EXPECT_EQ(r.t2_at(r.clk), before);
  const uint32_t due = 0xFFEFFF10u + 0x1000 + 2 - amount;
  EXPECT_EQ(chip.t2_alarm_clk, due);
  EXPECT_EQ(r.queue.pending[static_cast<uint32_t>(chip.t2_alarm.pending_idx)].clk, due);
  EXPECT_EQ(flag_clocks(r, VIA_IM_T2, due + 0x20000), std::vector<uint32_t>{due});
}

}  // namespace
