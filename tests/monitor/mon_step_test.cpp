// Stepping through a small program on a fake CPU loop that follows the
// monitor protocol pass by pass.
#include <functional>
#include <gmock/gmock.h>

#include "mon_core_fixture.h"

using mon_test::MonitorCore;

namespace {

constexpr uint8_t JSR = 0x20, RTS = 0x60, NOP = 0xEA, JMP = 0x4C;

class Stepping : public MonitorCore {
 protected:
  // $1000 JSR $2000; $1003 NOP; $1004 JMP $1004 (the program waits there).
  // $2000 NOP; $2001 RTS.
  void SetUp() override {
    MonitorCore::SetUp();
    uint8_t *m = computer().memory;
    const uint8_t main_part[] = {JSR, 0x00, 0x20, NOP, JMP, 0x04, 0x10};
    std::memcpy(m + 0x1000, main_part, sizeof main_part);
    m[0x2000] = NOP;
    m[0x2001] = RTS;
    computer().registers.pc = 0x1000;
    computer().registers.sp = 0xFF;
  }

  // One pass of the loop at the current pc, the protocol's steps in order;
  // after a breakpoint has opened the monitor, at_break stands for what the
  // user typed there.
  void pass() {
    cpu_registers &r = computer().registers;
    const uint32_t pending = computer().lines.pending;  // the pass's copy
    if (trap) {
      trap();
      trap = nullptr;
    }
    if (pending & PENDING_MONITOR) {
      mon_state.caller_space = MON_SPACE_COMPUTER;
      mon_take_reg_change(MON_SPACE_COMPUTER);
      const uint32_t pc = r.pc;
      if ((mon_space_mode(MON_SPACE_COMPUTER) & MON_MODE_BREAK) &&
          mon_match_checkpoints(MON_SPACE_COMPUTER, pc, MON_LIST_BREAK)) {
        stops.push_back(pc);
        mon_enter(pc);
        if (at_break) {
          at_break();
          mon_state.exit_request = MON_EXIT_NONE;  // the command closed the monitor
          at_break = nullptr;
        }
      }
      if (mon_space_mode(MON_SPACE_COMPUTER) & MON_MODE_STEP) {
        const size_t openings = count_openings();
        mon_step_tick(pc);
        if (count_openings() > openings) stops.push_back(pc);
      }
    }
    execute(r);
  }

  void run(int passes) {
    for (int i = 0; i < passes; i++) pass();
  }

  // Opened as the menu does, inside a trap at the JSR, and "next 2" typed:
  // the JSR with its routine, then the NOP, then the stop at the JMP.
  void next_from_trap() {
    trap = [] {
      mon_state.caller_space = MON_SPACE_COMPUTER;
      mon_enter(0x1000);
      mon_next(2);
      mon_state.exit_request = MON_EXIT_NONE;
    };
    run(20);
    EXPECT_THAT(transcript(), ::testing::HasSubstr("Nexting through the next 2 instruction(s).\n"));
  }

  // Everything printed so far.
  std::string transcript() { return seen_ += output(); }

  std::vector<uint32_t> stops;  // where the monitor opened
  std::function<void()> at_break;
  std::function<void()> trap;  // a trap served before the monitor check, once

 private:
  size_t count_openings() {
    transcript();
    size_t n = 0;
    for (size_t p = seen_.find("** Monitor"); p != std::string::npos; p = seen_.find("** Monitor", p + 1)) n++;
    return n;
  }

  void execute(cpu_registers &r) {
    uint8_t *m = computer().memory;
    const uint8_t op = m[r.pc];
    const uint32_t target = m[(r.pc + 1) & 0xFFFF] | (m[(r.pc + 2) & 0xFFFF] << 8);
    computer().clock += 2;
    switch (op) {
      case JSR:
        m[0x100 + r.sp--] = static_cast<uint8_t>((r.pc + 2) >> 8);
        m[0x100 + r.sp--] = static_cast<uint8_t>(r.pc + 2);
        r.pc = target;
        break;
      case RTS: {
        const uint32_t lo = m[0x100 + ++r.sp];
        const uint32_t hi = m[0x100 + ++r.sp];
        r.pc = ((hi << 8) | lo) + 1;
        break;
      }
      case JMP: r.pc = target; break;
      default: r.pc = (r.pc + 1) & 0xFFFF; break;
    }
  }

  std::string seen_;
};

TEST_F(Stepping, NextAtABreakpointOnAJsrStopsOnceAfterItReturns) {
  mon_add_checkpoint(mon_addr_make(0, 0x1000), MON_ADDR_INVALID, false, false, false);
  at_break = [] { mon_next(-1); };
  run(20);
  EXPECT_EQ(stops, (std::vector<uint32_t>{0x1000, 0x1003}));
  EXPECT_EQ(mon_space_mode(MON_SPACE_COMPUTER), MON_MODE_BREAK) << "stepping is over";
}

// What the user types at a breakpoint runs from the instruction there: the
// loop's step check in the breakpoint's own pass does not count it.
struct at_break_case {
  const char *name;
  uint32_t breakpoint;
  void (*command)();
  std::vector<uint32_t> stops;  // the breakpoint, then where the command stops
};
void PrintTo(const at_break_case &c, std::ostream *os) { *os << c.name; }

class SteppingAtABreakpoint : public Stepping, public ::testing::WithParamInterface<at_break_case> {};

TEST_P(SteppingAtABreakpoint, RunsTheInstructionThereFirst) {
  const at_break_case &c = GetParam();
  mon_add_checkpoint(mon_addr_make(0, c.breakpoint), MON_ADDR_INVALID, false, false, false);
  at_break = c.command;
  run(20);
  EXPECT_EQ(stops, c.stops);
  EXPECT_EQ(mon_space_mode(MON_SPACE_COMPUTER), MON_MODE_BREAK) << "stepping is over";
}

INSTANTIATE_TEST_SUITE_P(
    Commands, SteppingAtABreakpoint,
    ::testing::Values(
        at_break_case{"StepOnAJsrGoesIntoTheRoutine", 0x1000, [] { mon_step(-1); }, {0x1000, 0x2000}},
        at_break_case{"StepTwoOnAJsr", 0x1000, [] { mon_step(2); }, {0x1000, 0x2001}},
        at_break_case{"StepOnANop", 0x1003, [] { mon_step(-1); }, {0x1003, 0x1004}},
        at_break_case{"NextOnANop", 0x1003, [] { mon_next(-1); }, {0x1003, 0x1004}},
        at_break_case{"NextOnANopInTheRoutine", 0x2000, [] { mon_next(-1); }, {0x2000, 0x2001}},
        at_break_case{"ReturnOnTheRts", 0x2001, [] { mon_return(); }, {0x2001, 0x1003}}),
    [](const ::testing::TestParamInfo<at_break_case> &info) { return std::string(info.param.name); });

TEST_F(Stepping, ReturnStopsAfterTheRtsThatLeavesTheRoutine) {
  mon_add_checkpoint(mon_addr_make(0, 0x2000), MON_ADDR_INVALID, false, false, false);
  at_break = [] { mon_return(); };
  run(20);
  EXPECT_EQ(stops, (std::vector<uint32_t>{0x2000, 0x1003}));
}

TEST_F(Stepping, AStepCountGoesOnAfterReturningOutOfTheRoutine) {
  mon_add_checkpoint(mon_addr_make(0, 0x2000), MON_ADDR_INVALID, false, false, false);
  at_break = [] { mon_step(3); };
  run(20);
  EXPECT_THAT(transcript(), ::testing::HasSubstr("Stepping through the next 3 instruction(s).\n"));
  // The NOP at the breakpoint, the RTS, the NOP, then the stop at the JMP.
  EXPECT_EQ(stops, (std::vector<uint32_t>{0x2000, 0x1004}));
}

TEST_F(Stepping, StepAtAJsrStopsAtTheRoutinesFirstInstruction) {
  trap = [] {
    mon_state.caller_space = MON_SPACE_COMPUTER;
    mon_enter(0x1000);
    mon_step(-1);
    mon_state.exit_request = MON_EXIT_NONE;
  };
  run(20);
  EXPECT_EQ(stops, (std::vector<uint32_t>{0x2000}));
}

TEST_F(Stepping, NextOverAJsrFromATrapCountsItOnce) {
  next_from_trap();
  EXPECT_EQ(stops, (std::vector<uint32_t>{0x1004}));
}

TEST_F(Stepping, NextOverAJsrFromATrapCountsItOnceWhileTheLoopChecksInThatPass) {
  // A breakpoint elsewhere: the loop makes its monitor check in the trap's pass.
  mon_add_checkpoint(mon_addr_make(0, 0x3000), MON_ADDR_INVALID, false, false, false);
  next_from_trap();
  EXPECT_EQ(stops, (std::vector<uint32_t>{0x1004}));
}

}  // namespace
