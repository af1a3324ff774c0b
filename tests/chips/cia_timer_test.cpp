// The CIA timer's documented delays: first decrement and underflow after a
// start, stop, force load, one-shot, latch writes, chained counting, the
// prediction of the next underflow and the rebase.
#include <gtest/gtest.h>

#include <vector>

#include "chips/ciatimer.h"

namespace {

// Fixture for driving bare timers without a chip around them. The transition table is built before
// each test, so none of them relies on another having run first.
class CiaTimer : public ::testing::Test {
 protected:
  void SetUp() override { ciatimer_build_table(); }

  // Latch and counter are set directly after the setup, which gives a stopped timer with an exact
  // start value and no register write effects.
  cia_timer make(uint32_t clk, uint16_t latch, uint16_t counter) {
    cia_timer t{};
    ciatimer_setup(&t, "T", clk, nullptr);
    t.latch = latch;
    t.counter = counter;
    return t;
  }

  // Counter values at clocks from..to, advancing one clock per read.
  std::vector<int> counters(cia_timer &t, uint32_t from, uint32_t to,
                            std::vector<uint32_t> *underflows = nullptr) {
    std::vector<int> out;
    for (uint32_t c = from; c <= to; c++) {
      // A step of one clock holds at most one underflow, so recording c once is enough. The first
      // step may be to the timer's own clock, which changes nothing and reads the current counter.
      // The timer is left at the last clock.
      uint32_t n = ciatimer_advance(&t, c);
      if (n && underflows) underflows->push_back(c);
      out.push_back(t.counter);
    }
    return out;
  }
};

TEST_F(CiaTimer, ContinuousStartCountsAfterThreeCyclesAndReloads) {
  cia_timer t = make(100, 5, 5);
  ciatimer_apply_control(&t, 0x01, false);
  uint32_t next = 0;
  ASSERT_TRUE(ciatimer_next_underflow(&t, &next));
  // The counter holds 5 through 102, first drops at 103, and would reach 0 at 107, where it is
  // reloaded. The reload skips one count, so 5 is seen twice and the period is latch + 1 = 6.
  EXPECT_EQ(next, 107u);
  std::vector<uint32_t> under;
  EXPECT_EQ(counters(t, 100, 114, &under),
            (std::vector<int>{5, 5, 5, 4, 3, 2, 1, 5, 5, 4, 3, 2, 1, 5, 5}));
  EXPECT_EQ(under, (std::vector<uint32_t>{107, 113}));
  // One jump over many periods gives the same count as single clocks.
  cia_timer jump = make(100, 5, 5);
  ciatimer_apply_control(&jump, 0x01, false);
  // The jump to 119 includes its end point: underflows at 107, 113 and 119. The next jump starts
  // on an underflow, so it sees one per full 6 cycles, 881 / 6 = 146.
  EXPECT_EQ(ciatimer_advance(&jump, 119), 3u);
  EXPECT_EQ(jump.counter, 5);
  EXPECT_EQ(ciatimer_advance(&jump, 1000), (1000u - 119) / 6);
}

TEST_F(CiaTimer, OneShotUnderflowsOnceAndStops) {
  cia_timer t = make(100, 5, 5);
  ciatimer_apply_control(&t, 0x09, false);
  std::vector<uint32_t> under;
  counters(t, 100, 130, &under);
  EXPECT_EQ(under, (std::vector<uint32_t>{107}));
  EXPECT_EQ(t.counter, 5);
  EXPECT_FALSE(t.state & CIAT_START);
  uint32_t next = 0;
  EXPECT_FALSE(ciatimer_next_underflow(&t, &next));
}

TEST_F(CiaTimer, StopTakesTwoCyclesAndRestartThree) {
  cia_timer t = make(0, 0xFFFF, 100);
  ciatimer_apply_control(&t, 0x01, false);
  ciatimer_advance(&t, 50);
  // Counting takes effect two cycles after the start, so at clock 50 the counter is 100 - 48 = 52.
  ASSERT_EQ(t.counter, 52);
  ciatimer_apply_control(&t, 0x00, false);
  // Counts already in the pipeline still arrive after the stop: 51 and 50, then the value holds.
  EXPECT_EQ(counters(t, 51, 59), (std::vector<int>{51, 50, 50, 50, 50, 50, 50, 50, 50}));
  ciatimer_advance(&t, 60);
  ciatimer_apply_control(&t, 0x01, false);
  EXPECT_EQ(counters(t, 60, 64), (std::vector<int>{50, 50, 50, 49, 48}));
}

TEST_F(CiaTimer, ZeroAndOneCounters) {
  // Counter 0: first underflow two cycles after the start; latch 0 then
  // underflows in every cycle.
  cia_timer t = make(10, 0, 0);
  ciatimer_apply_control(&t, 0x01, false);
  std::vector<uint32_t> under;
  counters(t, 10, 16, &under);
  EXPECT_EQ(under, (std::vector<uint32_t>{12, 13, 14, 15, 16}));
  // The single jump must count an underflow for each of the 99984 cycles skipped.
  EXPECT_EQ(ciatimer_advance(&t, 100000), 100000u - 16);
  // Counter 1, latch 1: first underflow at start + 3, then every 2 cycles.
  cia_timer one = make(10, 1, 1);
  ciatimer_apply_control(&one, 0x01, false);
  under.clear();
  counters(one, 10, 19, &under);
  EXPECT_EQ(under, (std::vector<uint32_t>{13, 15, 17, 19}));
}

TEST_F(CiaTimer, ForceLoadLandsTwoCyclesLater) {
  cia_timer t = make(0, 7, 2);
  ciatimer_apply_control(&t, 0x10, false);
  // The load bit passes through two stages, so the old value 2 is still there at clock 1 and the
  // latch value 7 appears at clock 2.
  EXPECT_EQ(counters(t, 1, 3), (std::vector<int>{2, 7, 7}));
  // A pending force load on a stopped timer predicts nothing.
  cia_timer p = make(0, 7, 2);
  ciatimer_apply_control(&p, 0x10, false);
  uint32_t next = 0;
  EXPECT_FALSE(ciatimer_next_underflow(&p, &next));
}

TEST_F(CiaTimer, LatchHighWriteLoadsOnlyAStoppedTimer) {
  cia_timer stopped = make(0, 0x1234, 0x0042);
  // The whole latch goes to the counter, not just the written byte: 0x0042 becomes 0x5634.
  ciatimer_write_latch_high(&stopped, 0x56);
  EXPECT_EQ(stopped.latch, 0x5634);
  EXPECT_EQ(stopped.counter, 0x5634);
  cia_timer running = make(0, 0x1234, 0x0042);
  ciatimer_apply_control(&running, 0x01, false);
  ciatimer_advance(&running, 10);
  uint16_t before = running.counter;
  ciatimer_write_latch_high(&running, 0x56);
  EXPECT_EQ(running.counter, before);
  ciatimer_write_latch_low(&running, 0x78);
  EXPECT_EQ(running.counter, before);
  EXPECT_EQ(running.latch, 0x5678);
}

TEST_F(CiaTimer, ChainedTimerUnderflowsAfterEveryThirdPulse) {
  cia_timer a = make(0, 4, 4);
  cia_timer b = make(0, 2, 2);
  ciatimer_apply_control(&a, 0x01, false);
  ciatimer_apply_control(&b, 0x41, true);
  std::vector<uint32_t> a_under, b_under;
  for (uint32_t c = 1; c <= 200; c++) {
    // Timer b is advanced before a, so a pulse given at clock c first acts on b at c + 1. The
    // other order would let b react a cycle early.
    if (ciatimer_advance(&b, c)) b_under.push_back(c);
    if (ciatimer_advance(&a, c)) {
      a_under.push_back(c);
      ciatimer_count_step(&b);
    }
  }
  ASSERT_GE(a_under.size(), 9u);
  std::vector<uint32_t> expected;
  // With counter 2, two pulses bring b to 0 and the third makes it underflow one cycle later.
  // Timer a underflows at 6, 11 and 16, so b's first one is at 17.
  for (size_t i = 2; i < a_under.size(); i += 3) expected.push_back(a_under[i] + 1);
  // A third pulse at clock 200 would put b's underflow at 201, beyond the loop.
  if (!expected.empty() && expected.back() > 200) expected.pop_back();
  EXPECT_EQ(b_under, expected);
}

TEST_F(CiaTimer, AdvanceToOwnClockAndRebase) {
  cia_timer t = make(100, 5, 5);
  ciatimer_apply_control(&t, 0x01, false);
  ciatimer_advance(&t, 107);
  cia_timer copy = t;
  EXPECT_EQ(ciatimer_advance(&t, 107), 0u);
  // A target before the timer's own clock is ignored: no underflow is reported and the clock stays
  // at 107.
  EXPECT_EQ(ciatimer_advance(&t, 90), 0u);
  EXPECT_EQ(t.counter, copy.counter);
  EXPECT_EQ(t.state, copy.state);
  EXPECT_EQ(t.clk, 107u);
  ciatimer_schedule(&t);
  EXPECT_EQ(t.alarm_clk, 113u);
  ciatimer_rebase(&t, 100);
  EXPECT_EQ(t.clk, 7u);
  EXPECT_EQ(t.alarm_clk, 13u);
  cia_timer idle = make(500, 1, 1);
  ciatimer_schedule(&idle);
  EXPECT_EQ(idle.alarm_clk, CIATIMER_NO_ALARM);
  ciatimer_rebase(&idle, 100);
  // The no-alarm value is a marker and not a clock, so the rebase must leave it as it is.
  EXPECT_EQ(idle.alarm_clk, CIATIMER_NO_ALARM);
  EXPECT_EQ(idle.clk, 400u);
}

TEST_F(CiaTimer, TableKeepsControlBitsAndDropsPulses) {
  EXPECT_EQ(ciatimer_transitions[CIAT_START | CIAT_PHI2], CIAT_START | CIAT_PHI2 | CIAT_CNT2);
  EXPECT_EQ(ciatimer_transitions[CIAT_START | CIAT_STEP], CIAT_START | CIAT_CNT3);
  // Force load and output last one cycle: the load moves on to its next stage, and the output bit
  // and the unused bit 0x2000 vanish.
  EXPECT_EQ(ciatimer_transitions[CIAT_CR_FLOAD | CIAT_OUT | 0x2000], CIAT_LOAD1);
  EXPECT_EQ(ciatimer_transitions[CIAT_CR_ONESHOT], CIAT_CR_ONESHOT | CIAT_ONESHOT0);
  for (uint32_t i = 0; i < CIATIMER_TABLE_SIZE; i++)
    ASSERT_EQ(ciatimer_transitions[i] & (CIAT_STEP | CIAT_CR_FLOAD | CIAT_OUT | 0xE000), 0) << i;
}

}  // namespace
