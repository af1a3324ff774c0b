// The CIA template on a test CPU: interrupt control register timing, read
// suppression, time of day, serial register, FLAG, read clocks, the
// read-modify-write replay, reset and the clock rebase.
#include <gtest/gtest.h>

#include "cia_rig.h"

using cia_test::chip;
using cia_test::Rig;

namespace {

// Timer A with latch and counter n, started (CRA value cra) in write cycle w.
void start_timer_a(Rig &r, uint32_t w, uint16_t n, uint8_t cra = 0x01) {
  // The low byte has to go first: the high byte store into a stopped timer copies the whole latch
  // to the counter. The first underflow then comes at w + n + 2 and the next ones every n + 1
  // cycles, so w = 1010 and n = 5 give 1017, 1023 and so on.
  r.store_at(w - 3, CIA_TAL, static_cast<uint8_t>(n));
  r.store_at(w - 2, CIA_TAH, static_cast<uint8_t>(n >> 8));
  r.store_at(w, CIA_CRA, cra);
}

TEST(CiaIcr, LineRisesOneCycleAfterTheUnderflow) {
  Rig r;
  r.store_at(1005, CIA_ICR, 0x81);
  start_timer_a(r, 1010, 5);  // first underflow at 1017
  r.run_to(1016);
  EXPECT_FALSE(r.line());
  r.run_to(1017);
  EXPECT_TRUE(r.line());
  // The alarm runs at the underflow clock 1017, but the line carries the stamp 1018, which is
  // where the CPU may first see it.
  EXPECT_EQ(r.line_clk(), 1018u);
  EXPECT_EQ(r.read_at(1020, CIA_ICR), 0x81);
  EXPECT_FALSE(r.line());
  EXPECT_EQ(r.read_at(1021, CIA_ICR), 0x00);
}

// An ICR read at 1016 falls one cycle before the underflow at 1017. With suppression that
// underflow still sets its flag but cannot raise the line, so the interrupt waits a full period of
// 6 cycles for 1023. Without suppression the read has no effect on the line.
TEST(CiaIcr, ReadInTheCycleBeforeTheUnderflow) {
  struct Case {
    bool suppression;
    bool line_at_first;
  } cases[] = {{true, false}, {false, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.suppression ? "with read suppression" : "without read suppression");
    Rig r(false, c.suppression);
    r.store_at(1005, CIA_ICR, 0x81);
    start_timer_a(r, 1010, 5);  // underflows at 1017, 1023, ...
    EXPECT_EQ(r.read_at(1016, CIA_ICR), 0x00);
    r.run_to(1017);
    EXPECT_EQ(r.line(), c.line_at_first);
    if (c.line_at_first) {
      EXPECT_EQ(r.line_clk(), 1018u);
      continue;
    }
    EXPECT_EQ(chip.icr_flags, CIA_IM_TA);  // flagged, bit 7 clear
    r.run_to(1022);
    EXPECT_FALSE(r.line());
    r.run_to(1023);
    EXPECT_TRUE(r.line());
    EXPECT_EQ(r.line_clk(), 1024u);
  }
}

TEST(CiaIcr, ReadAtTheUnderflowClockShowsTheFlagWithoutBit7) {
  Rig r;
  r.store_at(1005, CIA_ICR, 0x81);
  start_timer_a(r, 1010, 5);
  r.run_to(1016);
  // Setting the clock by hand leaves the alarm for 1017 unserved, so the register read itself has
  // to bring the timer up to date and find the underflow.
  r.clk = 1017;  // inside an instruction: the alarm has not run yet
  EXPECT_EQ(cia_register_read(&chip, CIA_ICR), 0x01);
  EXPECT_FALSE(r.line());
}

TEST(CiaIcr, TimerBUnderflowOneCycleAfterAnIcrReadIsLost) {
  Rig r;
  r.store_at(1005, CIA_ICR, 0x82);
  r.store_at(1006, CIA_TBL, 5);
  r.store_at(1007, CIA_TBH, 0);
  r.store_at(1010, CIA_CRB, 0x01);  // underflow at 1017
  // The toggle state is 1 after the start and would flip at an underflow, so finding it still 1
  // below shows that the lost underflow leaves no trace there either, not just in the ICR.
  EXPECT_EQ(chip.pb_toggle[CIA_TB], 1);
  EXPECT_EQ(r.read_at(1016, CIA_ICR), 0x00);
  r.run_to(1017);
  EXPECT_EQ(cia_register_peek(&chip, CIA_ICR), 0x00);
  EXPECT_EQ(chip.pb_toggle[CIA_TB], 1);
  EXPECT_FALSE(r.line());
}

TEST(CiaIcr, EnablingAFlaggedSourceRaisesTheLineTwoCyclesLater) {
  Rig r;
  start_timer_a(r, 1010, 5);
  r.run_to(1030);
  // Timer A has been flagged since 1017 with its mask bit clear. The store in cycle 1040 enables
  // it, and the line follows at 1040 + 2.
  r.store_at(1040, CIA_ICR, 0x81);
  EXPECT_TRUE(r.line());
  EXPECT_EQ(r.line_clk(), 1042u);
}

// With timer A masked, its underflows need no alarm once the flag is set. The timer is caught up
// only when a register is read, so the reads thousands of cycles later must still be exact.
TEST(CiaIcr, UnwatchedTimerSetsNoAlarmAfterItsFirstUnderflow) {
  Rig r;
  start_timer_a(r, 1010, 5);
  r.run_to(1017);
  EXPECT_EQ(chip.timer[CIA_TA].alarm_clk, CIATIMER_NO_ALARM);
  EXPECT_EQ(chip.timer_alarm[CIA_TA].pending_idx, -1);
  EXPECT_EQ(r.read_at(5000, CIA_ICR), 0x01);
  // Still counting: d cycles after an underflow the counter reads 5, 5, 4, 3, 2, 1.
  const int expected[6] = {5, 5, 4, 3, 2, 1};
  for (uint32_t t = 5001; t < 5007; t++)
    EXPECT_EQ(r.read_at(t, CIA_TAL), expected[(t - 1017) % 6]) << t;
}

TEST(CiaIcr, NmiInstanceAssertsOnceForTwoSources) {
  Rig r(true, false);
  r.store_at(1005, CIA_ICR, 0x90);
  start_timer_a(r, 1010, 5);
  // A mask store with bit 7 set adds sources, so FLAG from the store of 0x90 stays enabled beside
  // timer A.
  r.store_at(1008, CIA_ICR, 0x81);
  r.run_to(1017);
  EXPECT_TRUE(r.line());
  EXPECT_EQ(r.lines.nnmi, 1);
  // The line is already held by timer A, so a second enabled source must not produce another
  // assertion.
  cia_pulse_flag(&chip);
  EXPECT_EQ(r.lines.nnmi, 1);
  EXPECT_EQ(r.lines.nirq, 0);
}

// A FLAG edge or a received byte raises the line at once when its source is
// enabled, and the ICR read shows bit 7 with the source (a handler's
// BIT ICR / BPL sees it); a masked source is only flagged.
TEST(CiaFlag, OutsideSourcesSetBit7WhenEnabled) {
  // The events are captureless lambdas stored as plain function pointers, which works because they
  // act on the global chip. The third row has a different source enabled than the one that fires:
  // bit 7 depends on the mask bit of the flagged source, not on the mask being nonzero.
  struct Case {
    const char *what;
    uint8_t mask_store;
    void (*event)();
    bool line;
    uint8_t icr;
  } cases[] = {
      {"FLAG enabled", 0x90, [] { cia_pulse_flag(&chip); }, true, 0x90},
      {"FLAG masked", 0x00, [] { cia_pulse_flag(&chip); }, false, 0x10},
      {"FLAG masked, SDR enabled", 0x88, [] { cia_pulse_flag(&chip); }, false, 0x10},
      {"byte received, enabled", 0x88, [] { cia_receive_serial_byte(&chip, 0x5A); }, true, 0x88},
      {"byte received, masked", 0x00, [] { cia_receive_serial_byte(&chip, 0x5A); }, false, 0x08},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Rig r;
    r.store_at(1005, CIA_ICR, c.mask_store);
    r.run_to(1100);
    c.event();
    EXPECT_EQ(r.line(), c.line);
    if (c.line) {
      // Outside events stamp the line with the current clock, without the extra cycle that a timer
      // underflow gets.
      EXPECT_EQ(r.line_clk(), 1100u);
    }
    EXPECT_EQ(r.read_at(1101, CIA_ICR), c.icr);
    EXPECT_FALSE(r.line());
    EXPECT_EQ(r.read_at(1102, CIA_ICR), 0x00);
  }
}

// A FLAG edge while masked: enabling it afterwards signals it with bit 7.
TEST(CiaFlag, EnablingAPendingFlagSetsBit7) {
  Rig r;
  r.run_to(1100);
  cia_pulse_flag(&chip);
  EXPECT_FALSE(r.line());
  r.store_at(1110, CIA_ICR, 0x90);
  // The line follows a mask store with a delay, so the test runs on a few cycles before looking at
  // it.
  r.run_to(1120);
  EXPECT_TRUE(r.line());
  EXPECT_EQ(r.read_at(1121, CIA_ICR), 0x90);
}

// The underflow at 1017 clears the start bit, so CRA changes from 0x09 to 0x08 while the one-shot
// bit stays. The counter has been reloaded from the latch and rests at 5.
TEST(CiaControl, OneShotReadsBackStopped) {
  Rig r;
  start_timer_a(r, 1010, 5, 0x09);
  EXPECT_EQ(r.read_at(1012, CIA_CRA), 0x09);
  EXPECT_EQ(r.read_at(1020, CIA_CRA), 0x08);
  EXPECT_EQ(r.read_at(1021, CIA_TAL), 5);
}

TEST(CiaReads, ReadsWithinOneClockSeeSuccessiveClocks) {
  Rig r;
  start_timer_a(r, 1010, 1000);
  r.run_to(1100);
  uint8_t first = cia_register_read(&chip, CIA_TAL);
  // The CPU clock is not moved between the two reads, yet the second one must see the timer one
  // cycle further on. The cast keeps the comparison valid if the low byte wraps.
  uint8_t second = cia_register_read(&chip, CIA_TAL);
  EXPECT_EQ(static_cast<uint8_t>(first - 1), second);
}

TEST(CiaReads, ReadModifyWriteStoresTheLastReadValueOneCycleEarlier) {
  Rig r;
  r.store_at(1005, CIA_DDRB, 0xFF);
  // Making all pins outputs may itself report a port value, so the list is emptied to leave just
  // the two stores under test.
  r.port_b_values.clear();
  EXPECT_EQ(r.read_at(1010, CIA_DDRB), 0xFF);
  // With rmw set, the next store is preceded by a store of the last value read from the chip, here
  // the 0xFF from DDRB, one cycle earlier. The flag is used up by that store.
  r.rmw = 1;
  r.store_at(1020, CIA_PRB, 0x34);
  EXPECT_EQ(r.rmw, 0u);
  ASSERT_EQ(r.port_b_values.size(), 2u);
  EXPECT_EQ(r.port_b_values[0], std::make_pair(uint8_t{0xFF}, uint32_t{1019}));
  EXPECT_EQ(r.port_b_values[1], std::make_pair(uint8_t{0x34}, uint32_t{1020}));
}

TEST(CiaPorts, TimerOutputsOnPortB) {
  Rig r;
  // With the input pins low and the direction register still at its reset value, bit 6 can only
  // come from the timer output.
  r.port_b_in = 0x00;
  // Toggle output of timer A on PB6: 1 after the start, flips at each underflow.
  start_timer_a(r, 1010, 5, 0x07);
  EXPECT_EQ(r.read_at(1012, CIA_PRB), 0x40);
  EXPECT_EQ(r.read_at(1017, CIA_PRB), 0x00);
  EXPECT_EQ(r.read_at(1023, CIA_PRB), 0x40);
  // Pulse output: high only in the cycle of the underflow.
  r.store_at(1024, CIA_CRA, 0x03);
  EXPECT_EQ(r.read_at(1028, CIA_PRB), 0x00);
  EXPECT_EQ(r.read_at(1029, CIA_PRB), 0x40);
  EXPECT_EQ(r.read_at(1030, CIA_PRB), 0x00);
}

TEST(CiaSerial, OutputCountsSixteenUnderflowsPerByte) {
  Rig r;
  r.store_at(1000, CIA_ICR, 0x88);
  start_timer_a(r, 1010, 3, 0x41);  // underflows at 1015 + 4k
  // Clock of the k-th underflow, counted from 1: k = 1 gives 1015, k = 16 gives 1075 and k = 32
  // gives 1139.
  auto underflow = [](int k) { return 1015u + 4u * static_cast<uint32_t>(k - 1); };
  r.store_at(1011, CIA_SDR, 0xAA);
  EXPECT_EQ(r.serial_out, std::vector<uint8_t>{0xAA});
  // Each bit takes two underflows, so a byte adds 16 to the count. Two underflows later 14 remain,
  // and queueing the second byte makes it 30. A third store adds nothing, since a byte is already
  // waiting.
  EXPECT_EQ(chip.shift_count, 16u);
  r.run_to(underflow(2));
  r.store_at(underflow(2) + 1, CIA_SDR, 0xBB);  // queued behind the first
  EXPECT_EQ(chip.shift_count, 30u);
  r.store_at(underflow(2) + 2, CIA_SDR, 0xCC);  // only replaces the register
  EXPECT_EQ(chip.shift_count, 30u);
  r.run_to(underflow(16) - 1);
  EXPECT_EQ(r.serial_out.size(), 1u);
  r.run_to(underflow(16));
  // The queued byte is taken from the register when its turn comes, so 0xCC goes out and 0xBB is
  // lost.
  EXPECT_EQ(r.serial_out, (std::vector<uint8_t>{0xAA, 0xCC}));
  EXPECT_FALSE(r.line());  // the first byte done, the next one shifting
  r.run_to(underflow(32) - 1);
  EXPECT_FALSE(r.line());
  r.run_to(underflow(32));
  EXPECT_TRUE(r.line());
  // Bit 0 is set as well because timer A has underflowed, although only the serial source is
  // enabled.
  EXPECT_EQ(r.read_at(underflow(32) + 1, CIA_ICR), 0x89);
}

TEST(CiaSerial, ReceivedByte) {
  Rig r;
  r.store_at(1000, CIA_ICR, 0x88);
  r.run_to(1100);
  cia_receive_serial_byte(&chip, 0x5A);
  EXPECT_TRUE(r.line());
  EXPECT_EQ(r.read_at(1101, CIA_SDR), 0x5A);
  // Reading the data register does not acknowledge the interrupt; the flag stays until the ICR is
  // read.
  EXPECT_EQ(r.read_at(1102, CIA_ICR), 0x88);
}

TEST(CiaReset, RegistersTimersLineAndTodAlarm) {
  Rig r;
  r.store_at(1005, CIA_ICR, 0x90);
  start_timer_a(r, 1010, 5);
  // Gives port A a nonzero register, so that the reset has something to clear.
  r.store_at(1012, CIA_PRA, 0x12);
  cia_pulse_flag(&chip);
  ASSERT_TRUE(r.line());
  r.run_to(2000);
  cia_reset_state(&chip);
  for (int i = 0; i < 16; i++) EXPECT_EQ(chip.regs[i], 0) << i;
  for (const cia_timer &t : chip.timer) {
    EXPECT_EQ(t.counter, 0xFFFF);
    EXPECT_EQ(t.latch, 0xFFFF);
    EXPECT_EQ(t.state, 0);
    EXPECT_EQ(t.alarm_clk, CIATIMER_NO_ALARM);
  }
  EXPECT_FALSE(r.line());
  // The reset schedules the next time of day tick 100000 cycles after the current clock, 2000 +
  // 100000.
  EXPECT_EQ(chip.tod_next_tick, 102000u);
  // The index is used to look into the queue on the next line, so a missing alarm must end the
  // test here.
  ASSERT_GE(chip.tod_alarm_entry.pending_idx, 0);
  EXPECT_EQ(r.queue.pending[static_cast<uint32_t>(chip.tod_alarm_entry.pending_idx)].clk, 102000u);
  EXPECT_EQ(chip.port_a_out, 0xFF);
  EXPECT_NE(chip.log, LOG_NONE);
}

TEST(CiaRebase, TimersAndClocksMoveDown) {
  Rig r;
  r.store_at(1005, CIA_ICR, 0x81);
  start_timer_a(r, 1010, 100);  // underflows at 1112, 1213, ...
  r.read_at(1050, CIA_ICR);
  r.run_to(1100);
  // The CPU clock, the alarm queue and the chip have to be lowered by the same amount before
  // anything runs again. The underflow due at 1112 then comes at 112, with the line at 113.
  r.clk -= 1000;  // the guard lowered the CPU clock by 1000
  alarm_queue_shift_clocks(&r.queue, 1000, -1);
  cia_rebase_clocks(1000, &chip);
  EXPECT_EQ(chip.timer[CIA_TA].clk, 100u);
  EXPECT_EQ(chip.timer[CIA_TA].alarm_clk, 112u);
  EXPECT_EQ(chip.icr_read_clk, 50u);
  EXPECT_EQ(chip.tod_next_tick, 101000u - 1000u);
  r.run_to(112);
  EXPECT_TRUE(r.line());
  EXPECT_EQ(r.line_clk(), 113u);
}

// Time of day.

TEST(CiaTod, HoursWriteFlipsPmOnTwelve) {
  // Writing hour 12 inverts the PM bit, so 0x12 is stored as 0x92. Other hours keep it. Bits 5 and
  // 6 do not exist and are dropped: 0x7F becomes 0x1F and 0xE5 becomes 0x85.
  struct Case {
    uint8_t written, stored;
  } cases[] = {{0x12, 0x92}, {0x92, 0x12}, {0x11, 0x11}, {0x91, 0x91}, {0x7F, 0x1F}, {0xE5, 0x85}};
  for (const Case &c : cases) {
    Rig r;
    r.store_at(1005, CIA_TOD_HR, c.written);
    EXPECT_EQ(cia_register_peek(&chip, CIA_TOD_HR), c.stored) << std::hex << int{c.written};
  }
}

// The order matters: the hours store stops the clock and the tenths store starts it again, so no
// tick can land in a half-written time. With CRB bit 7 set the same stores go to the alarm time.
void set_tod(Rig &r, uint32_t w, uint8_t hr, uint8_t min, uint8_t sec, uint8_t ten) {
  r.store_at(w, CIA_TOD_HR, hr);
  r.store_at(w + 1, CIA_TOD_MIN, min);
  r.store_at(w + 2, CIA_TOD_SEC, sec);
  r.store_at(w + 3, CIA_TOD_TEN, ten);
}

TEST(CiaTod, CountingCarriesInBcd) {
  struct Case {
    uint8_t hr, min, sec, ten;  // written (hours after the write rule)
    uint8_t e_hr, e_min, e_sec, e_ten;
  } cases[] = {
      {0x01, 0x02, 0x03, 0x04, 0x01, 0x02, 0x03, 0x05},
      {0x01, 0x02, 0x03, 0x09, 0x01, 0x02, 0x04, 0x00},
      {0x01, 0x02, 0x59, 0x09, 0x01, 0x03, 0x00, 0x00},
      {0x09, 0x59, 0x59, 0x09, 0x10, 0x00, 0x00, 0x00},
      {0x91, 0x59, 0x59, 0x09, 0x12, 0x00, 0x00, 0x00},  // 11 PM -> 12 AM
      {0x11, 0x59, 0x59, 0x09, 0x92, 0x00, 0x00, 0x00},  // 11 AM -> 12 PM
      {0x12, 0x59, 0x59, 0x09, 0x81, 0x00, 0x00, 0x00},  // 12 PM (written 0x12) -> 1 PM
  };
  for (const Case &c : cases) {
    Rig r;
    set_tod(r, 1005, c.hr, c.min, c.sec, c.ten);
    r.run_to(101000);  // the first tick after the reset at 1000
    EXPECT_EQ(chip.regs[CIA_TOD_HR], c.e_hr);
    EXPECT_EQ(chip.regs[CIA_TOD_MIN], c.e_min);
    EXPECT_EQ(chip.regs[CIA_TOD_SEC], c.e_sec);
    EXPECT_EQ(chip.regs[CIA_TOD_TEN], c.e_ten);
  }
}

TEST(CiaTod, TickPeriodIsTheSameFor50And60Hz) {
  for (uint8_t cra : {uint8_t{0x00}, uint8_t{0x80}}) {
    Rig r;
    // Bit 7 of CRA selects the mains frequency. It must read back, but ticks stay 100000 cycles
    // apart: 101000, 201000, 301000.
    r.store_at(1001, CIA_CRA, cra);
    EXPECT_EQ(r.read_at(1002, CIA_CRA), cra);
    r.run_to(100999);
    EXPECT_EQ(chip.regs[CIA_TOD_TEN], 0x00);
    r.run_to(101000);
    EXPECT_EQ(chip.regs[CIA_TOD_TEN], 0x01);
    r.run_to(301000);
    EXPECT_EQ(chip.regs[CIA_TOD_TEN], 0x03);
  }
}

TEST(CiaTod, WritingTheHoursStopsTheClockUntilTheTenths) {
  Rig r;
  r.store_at(1005, CIA_TOD_HR, 0x01);
  r.run_to(201000);
  EXPECT_EQ(chip.regs[CIA_TOD_TEN], 0x00);
  // The ticks at 101000 and 201000 passed while the clock was stopped. Restarting it does not move
  // the tick times, so the next count is at 301000 and not 100000 cycles after this store.
  r.store_at(201005, CIA_TOD_TEN, 0x00);
  r.run_to(301000);
  EXPECT_EQ(chip.regs[CIA_TOD_TEN], 0x01);
}

TEST(CiaTod, ReadingTheHoursLatchesUntilTheTenths) {
  Rig r;
  set_tod(r, 1005, 0x01, 0x02, 0x03, 0x09);
  // This read freezes 01:02:03.9 for the reads that follow, though the clock itself goes on. The
  // tenths read releases the latch, and the next reads show the running time.
  EXPECT_EQ(r.read_at(100000, CIA_TOD_HR), 0x01);
  r.run_to(101000);  // ticks to 01:02:04.0
  EXPECT_EQ(r.read_at(101001, CIA_TOD_MIN), 0x02);
  EXPECT_EQ(r.read_at(101002, CIA_TOD_SEC), 0x03);
  EXPECT_EQ(r.read_at(101003, CIA_TOD_TEN), 0x09);
  EXPECT_EQ(r.read_at(101004, CIA_TOD_SEC), 0x04);
  EXPECT_EQ(r.read_at(101005, CIA_TOD_TEN), 0x00);
}

TEST(CiaTod, AlarmFlagsAndRaisesTheLine) {
  struct Case {
    uint8_t mask;
    bool line;
    uint8_t icr;
  } cases[] = {{0x84, true, 0x84}, {0x00, false, 0x04}};
  for (const Case &c : cases) {
    Rig r;
    r.store_at(1001, CIA_ICR, c.mask);
    r.store_at(1002, CIA_CRB, 0x80);
    set_tod(r, 1003, 0x01, 0x00, 0x00, 0x01);  // alarm 01:00:00.1
    // CRB bit 7 has to be cleared before the clock is set, or these stores would overwrite the
    // alarm. The clock starts one tenth below the alarm, so the first tick at 101000 makes them
    // equal.
    r.store_at(1010, CIA_CRB, 0x00);
    set_tod(r, 1011, 0x01, 0x00, 0x00, 0x00);
    r.run_to(100999);
    EXPECT_FALSE(r.line());
    r.run_to(101000);
    EXPECT_EQ(r.line(), c.line);
    if (c.line) {
      EXPECT_EQ(r.line_clk(), 101000u);
    }
    EXPECT_EQ(r.read_at(101001, CIA_ICR), c.icr);
  }
}

}  // namespace
