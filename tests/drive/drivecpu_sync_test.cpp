// The drive CPU's catch-up arithmetic: the sync tables, the chunks of at most
// 4096 main cycles with their fraction carry and overshoot, the stale-lag
// rule and the rebase of the main clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "drivecpu_rig.h"
#include "support/log_capture.h"

using drivecpu_test::main_clock;
using drivecpu_test::ops;
using drivecpu_test::PAL_FACTOR;
using drivecpu_test::Rig;

namespace {

struct table_case {
  uint32_t factor;
  uint32_t n;
  uint32_t whole;
  uint32_t frac;
};

TEST(DriveCpuSync, TablesHoldWholeCyclesAndFraction) {
  Rig rig;
  const table_case cases[] = {
      {PAL_FACTOR, 0, 0, 0},
      {PAL_FACTOR, 1, 1, 981},
      {PAL_FACTOR, 1808, 1835, 4176},
      {PAL_FACTOR, 4096, 4157, 20480},
      {2 * PAL_FACTOR, 4096, 8314, 40960},  // 2 MHz
      {64079, 4096, 4004, 61440},             // NTSC
      // 32 drive cycles per main cycle: 4096 x f is 2^33, past 32 bits.
      {0x200000, 4096, 131072, 0},
      {0xFFFFFFFF, 4096, 0x0FFFFFFF, 61440},
  };
  for (const table_case &c : cases) {
    for (int d = 0; d < DRIVE_COUNT; d++) {
      ops[d].build_sync_tables(c.factor);
      EXPECT_EQ(rig.state(d).sync_whole[c.n], c.whole) << "f " << c.factor << " n " << c.n;
      EXPECT_EQ(rig.state(d).sync_frac[c.n], c.frac) << "f " << c.factor << " n " << c.n;
    }
  }
}

// NOPs (2 cycles) from $8000 on a 1571, whose ROM spans $8000-$FFFF.
void nops_from_rom(Rig &rig, int drive) {
  rig.set_type(drive, DRIVE_TYPE_1571);
  rig.set_pc(drive, 0x8000);
}

TEST(DriveCpuSync, ChunksOf4096MainCyclesRunTheirWholeCycles) {
  Rig rig;
  nops_from_rom(rig, 0);
  // 4096, 4096 and 1808 main cycles: stops at 4157, 8314 (4158 + 4157 - 1 of
  // overshoot) and 10149, each passed by the NOP that crosses it.
  rig.run_to(0, 10000);
  EXPECT_EQ(rig.clock(0), 10150u);
  EXPECT_EQ(rig.state(0).overshoot, 1u);
  EXPECT_EQ(rig.state(0).frac_accum, 20480u + 20480u + 4176u);
  EXPECT_EQ(rig.state(0).synced_main_clock, 10000u);
  EXPECT_EQ(rig.state(0).registers.pc, 0x8000u + 10150 / 2);
  EXPECT_EQ(rig.clock(1), 0u) << "the other instance ran";
}

TEST(DriveCpuSync, TargetAtOrBelowTheSyncedClockRunsNothing) {
  Rig rig;
  nops_from_rom(rig, 0);
  rig.run_to(0, 100);
  const uint32_t clock = rig.clock(0), frac = rig.state(0).frac_accum;
  const uint32_t overshoot = rig.state(0).overshoot, pc = rig.state(0).registers.pc;
  rig.run_to(0, 100);
  rig.run_to(0, 60);
  EXPECT_EQ(rig.clock(0), clock);
  EXPECT_EQ(rig.state(0).frac_accum, frac);
  EXPECT_EQ(rig.state(0).overshoot, overshoot);
  EXPECT_EQ(rig.state(0).registers.pc, pc);
  EXPECT_EQ(rig.state(0).synced_main_clock, 60u) << "a lower target moves the synced clock back";
}

TEST(DriveCpuSync, FractionCarriesIntoTheStopOnceItPassesOneCycle) {
  Rig rig;
  nops_from_rom(rig, 1);
  // f & 0xFFFF is 981: the 67th single-cycle chunk carries.
  for (uint32_t k = 1; k <= 67; k++) {
    rig.run_to(1, k);
    const uint32_t carries = k * 981 / 0x10000;
    EXPECT_EQ(rig.clock(1) - rig.state(1).overshoot, k + carries) << "after " << k << " chunks";
    EXPECT_EQ(rig.state(1).frac_accum, k * 981 % 0x10000);
  }
}

TEST(DriveCpuSync, OvershootBeyondAChunkRunsNothingAndShrinks) {
  Rig rig;
  nops_from_rom(rig, 0);
  rig.state(0).overshoot = 10;
  rig.run_to(0, 5);  // 5 whole cycles
  EXPECT_EQ(rig.clock(0), 0u);
  EXPECT_EQ(rig.state(0).overshoot, 5u);
  EXPECT_EQ(rig.state(0).registers.pc, 0x8000u);
  rig.run_to(0, 10);  // 5 more: the stop is reached exactly
  EXPECT_EQ(rig.clock(0), 0u);
  EXPECT_EQ(rig.state(0).overshoot, 0u);
  rig.run_to(0, 11);
  EXPECT_EQ(rig.clock(0), 2u);
  EXPECT_EQ(rig.state(0).overshoot, 1u);
}

struct stale_case {
  uint32_t drive_clock;
  bool skips;
};

TEST(DriveCpuSync, StaleLagIsDroppedOnlyPastTheFirstCyclesAfterReset) {
  const stale_case cases[] = {{934640, true}, {934639, false}};
  for (const stale_case &c : cases) {
    Rig rig;
    trel_test::LogCapture log;
    nops_from_rom(rig, 0);
    ops[0].build_sync_tables(1);  // 1/65536 drive cycle per main cycle: the lag replays cheaply
    rig.clock(0) = c.drive_clock;
    main_clock = 0x1000000;
    ops[0].execute(main_clock + 0x100);
    const bool said = log.text().find("Skipping cycles.") != std::string::npos;
    EXPECT_EQ(said, c.skips) << "drive clock " << c.drive_clock;
    // Replayed: 0x1000100 main cycles are 256 drive cycles; skipped: only 0x100 of them.
    const uint32_t ran = rig.clock(0) - rig.state(0).overshoot - c.drive_clock;
    EXPECT_EQ(ran, c.skips ? 0u : 256u) << "drive clock " << c.drive_clock;
    EXPECT_EQ(rig.state(0).synced_main_clock, main_clock + 0x100);
  }
}

TEST(DriveCpuSync, SkipStaleCyclesAloneRunsNothing) {
  Rig rig;
  trel_test::LogCapture log;
  rig.clock(0) = 1000000;
  main_clock = 0x2000000;
  ops[0].skip_stale_cycles();
  EXPECT_EQ(rig.state(0).synced_main_clock, main_clock);
  EXPECT_EQ(rig.clock(0), 1000000u);
  EXPECT_NE(log.text().find("Skipping cycles."), std::string::npos);
  ops[0].skip_stale_cycles();  // no lag now: nothing
  EXPECT_EQ(rig.state(0).synced_main_clock, main_clock);
}

TEST(DriveCpuSync, AlignClockTakesTheMainClockAndDropsTheOvershoot) {
  Rig rig;
  rig.state(1).overshoot = 3;
  main_clock = 12345;
  ops[1].align_clock();
  EXPECT_EQ(rig.state(1).synced_main_clock, 12345u);
  EXPECT_EQ(rig.state(1).overshoot, 0u);
}

TEST(DriveCpuSync, RebaseLowersTheSyncedClockOfAnEnabledDrive) {
  Rig rig;
  nops_from_rom(rig, 0);
  rig.run_to(0, 50000);
  main_clock = 50000 - 40000;  // the main clock was lowered by 40000
  ops[0].rebase_main_clock(40000);
  EXPECT_EQ(rig.state(0).synced_main_clock, 10000u);
}

TEST(DriveCpuSync, RebaseFirstCatchesUpADriveBehindTheAmount) {
  Rig rig;
  nops_from_rom(rig, 0);
  rig.run_to(0, 1000);
  main_clock = 3000 - 2500;  // was 3000, lowered by 2500; the drive synced at 1000
  ops[0].rebase_main_clock(2500);
  EXPECT_EQ(rig.state(0).synced_main_clock, 500u);
  EXPECT_GE(rig.clock(0) - rig.state(0).overshoot, 3000u * PAL_FACTOR / 0x10000);
}

TEST(DriveCpuSync, RebaseOfAStaleDriveDropsTheLagInsteadOfReplayingTheAmount) {
  Rig rig;
  trel_test::LogCapture log;
  nops_from_rom(rig, 0);
  rig.clock(0) = 1000000;
  rig.state(0).synced_main_clock = 0x100;
  // The main clock stood at 0xFFF00000 and was lowered to 0x100000: measured
  // against the lowered clock the drive would look ahead, and the catch-up
  // would replay almost 2^32 main cycles.
  const uint32_t amount = 0xFFF00000 - 0x100000;
  main_clock = 0x100000;
  ops[0].rebase_main_clock(amount);
  EXPECT_NE(log.text().find("Skipping cycles."), std::string::npos);
  EXPECT_EQ(rig.clock(0), 1000000u);
  EXPECT_EQ(rig.state(0).synced_main_clock, main_clock);
}

TEST(DriveCpuSync, RebaseOfADisabledDriveTakesTheMainClock) {
  Rig rig;
  rig.context(1).enabled = 0;
  rig.state(1).synced_main_clock = 7;
  main_clock = 99;
  ops[1].rebase_main_clock(1000);
  EXPECT_EQ(rig.state(1).synced_main_clock, 99u);
  ops[1].rebase_main_clock(0);  // nothing lowered: nothing changes
  EXPECT_EQ(rig.state(1).synced_main_clock, 99u);
}

uint32_t hook_amount = 0;
void record_hook(uint32_t amount, void *) { hook_amount = amount; }

TEST(DriveCpuSync, RebaseChecksTheDriveClockGuard) {
  Rig rig;
  clock_guard &g = rig.state(0).guard;
  clock_guard_hook *hooks = g.hooks;
  clock_guard_add_hook(&g, record_hook, nullptr);
  hook_amount = 0;
  rig.clock(0) = CLOCK_GUARD_LIMIT;
  ops[0].rebase_main_clock(0);
  EXPECT_EQ(hook_amount, CLOCK_GUARD_LIMIT - 0xFFFFF);
  EXPECT_EQ(rig.clock(0), 0xFFFFFu);
  // Unhook again: the guard lives as long as the process.
  clock_guard_hook *added = g.hooks;
  g.hooks = hooks;
  std::free(added);
}

}  // namespace
