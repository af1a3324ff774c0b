// Break, trace and watch points: adding, printing, the walk at a location,
// conditions, ignore counts, switching and deleting.
#include <gmock/gmock.h>

#include "mon_core_fixture.h"

using mon_test::MonitorCore;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// An address as typed without a space; the monitor resolves it to the default space, which is the
// computer in these tests.
constexpr mon_addr at(uint32_t location) { return mon_addr_make(MON_SPACE_DEFAULT, location); }

// With neither trace, load nor store set, the checkpoint is a plain breakpoint. Without an end it
// covers one address. The result is its number, and adding it also prints a line that most tests
// discard.
int add_break(uint32_t start, mon_addr end = MON_ADDR_INVALID) {
  return mon_add_checkpoint(at(start), end, false, false, false);
}

class Checkpoints : public MonitorCore {
 protected:
  // The hit lines the walk printed, each "#N (Kind) " and a disassembly.
  int hits(const std::string &text, const std::string &kind) {
    int n = 0;
    for (size_t p = text.find(kind); p != std::string::npos; p = text.find(kind, p + 1)) n++;
    return n;
  }
  // Whether the computer's processor loop has been asked to call the monitor, which is what makes
  // checkpoints take effect.
  bool monitor_requested() const { return (mon_test::fake_cpu(MON_SPACE_COMPUTER)->lines.pending & PENDING_MONITOR) != 0; }
};

// The trace flag gives TRACE, load or store gives WATCH, and none of them BREAK. All kinds share
// one run of numbers, and a range is printed only when an end was given.
TEST_F(Checkpoints, EachKindPrintsItsLine) {
  EXPECT_EQ(add_break(0x1000), 1);
  EXPECT_EQ(output(), "BREAK: 1 A:$1000   enabled\n");
  EXPECT_EQ(mon_add_checkpoint(at(0x1000), at(0x1FFF), true, false, false), 2);
  EXPECT_EQ(output(), "TRACE: 2 A:$1000-$1fff   enabled\n");
  mon_add_checkpoint(at(0xD020), MON_ADDR_INVALID, false, true, false);
  EXPECT_EQ(output(), "WATCH: 3 A:$d020 load   enabled\n");
  mon_add_checkpoint(at(0xD020), at(0xD021), false, true, true);
  EXPECT_EQ(output(), "WATCH: 4 A:$d020-$d021 load store   enabled\n");
  mon_add_checkpoint(at(0xD020), MON_ADDR_INVALID, false, false, true);
  EXPECT_EQ(output(), "WATCH: 5 A:$d020 store   enabled\n");
}

TEST_F(Checkpoints, ListingShowsConditionsAndCommandsInNumberOrder) {
  mon_list_checkpoints();
  EXPECT_EQ(output(), "No breakpoints are set\n");
  // The higher address is added first, so a list sorted by address would come out in the other
  // order.
  add_break(0x2000);
  add_break(0x1000);
  mon_set_condition(1, mon_condition_join(MON_COND_EQ, mon_condition_register(MON_SPACE_COMPUTER, MON_REG_A),
                                          mon_condition_number(16)));
  // The lines of the two additions are still in the output, so their length is skipped to reach
  // the message of the condition.
  EXPECT_EQ(output().substr(std::string("BREAK: 1 A:$2000   enabled\nBREAK: 2 A:$1000   enabled\n").size()),
            "Setting breakpoint 1 condition to: .A == 16\n");
  mon_set_command(2, "m 1000");
  EXPECT_EQ(output(), "Setting breakpoint 2 command to: m 1000\n");
  mon_list_checkpoints();
  EXPECT_EQ(output(),
            "BREAK: 1 A:$2000   enabled\n\tCondition: .A == 16\n"
            "BREAK: 2 A:$1000   enabled\n\tCommand: m 1000\n");
}

TEST_F(Checkpoints, ConditionsPrintTheirParentheses) {
  cond_node *inner = mon_condition_join(MON_COND_OR, mon_condition_register(MON_SPACE_COMPUTER, MON_REG_PC),
                                        mon_condition_number(3));
  // The flag belongs to one node, so only the inner pair prints its parentheses, as it would had
  // the user typed them.
  inner->is_parenthesized = 1;
  // The inner node now hangs below this one, so only the root is freed at the end.
  cond_node *tree = mon_condition_join(MON_COND_GE, mon_condition_register(MON_SPACE_COMPUTER, MON_REG_SP), inner);
  mon_print_condition(tree);
  EXPECT_EQ(output(), ".SP >= ( .PC || 3 )");
  computer().registers.sp = 1;
  computer().registers.pc = 0;
  // The result of || is 1 and not 3: with .SP at 1 the test is 1 >= 1, which holds, while 1 >= 3
  // would not. With .SP at 0 it becomes 0 >= 1 and fails.
  EXPECT_EQ(mon_evaluate_condition(tree), 1) << "1 >= (0 || 3)";
  computer().registers.sp = 0;
  EXPECT_EQ(mon_evaluate_condition(tree), 0);
  mon_condition_free(tree);
}

// The processor loop is asked to call the monitor as long as a checkpoint exists in its space, and
// the last deletion withdraws the request and clears the mode.
TEST_F(Checkpoints, AddingAndDeletingArmsAndReleasesTheLoop) {
  EXPECT_FALSE(monitor_requested());
  add_break(0x1000);
  EXPECT_EQ(mon_space_mode(MON_SPACE_COMPUTER), MON_MODE_BREAK);
  EXPECT_TRUE(monitor_requested());
  mon_delete_checkpoint(1);
  EXPECT_EQ(mon_space_mode(MON_SPACE_COMPUTER), 0u);
  EXPECT_FALSE(monitor_requested());

  mon_add_checkpoint(at(0xD020), MON_ADDR_INVALID, false, false, true);
  EXPECT_EQ(mon_space_mode(MON_SPACE_COMPUTER), MON_MODE_WATCH);
  EXPECT_EQ(mon_store_watch_count[MON_SPACE_COMPUTER], 1);
  // The fake computer notes each change of watch mode, so a repeated switch would show as an extra
  // entry.
  EXPECT_EQ(computer().watch_modes, std::vector<int>{1});
  mon_add_checkpoint(at(0xD021), MON_ADDR_INVALID, false, true, true);
  EXPECT_EQ(computer().watch_modes, std::vector<int>{1}) << "switched on once";
  // Checkpoint 3 still watches after this, so watching is switched off only by the next deletion,
  // and a single 0 is noted.
  mon_delete_checkpoint(2);
  mon_delete_checkpoint(3);
  EXPECT_EQ(computer().watch_modes, (std::vector<int>{1, 0}));
  EXPECT_EQ(mon_load_watch_count[MON_SPACE_COMPUTER] + mon_store_watch_count[MON_SPACE_COMPUTER], 0);
  EXPECT_FALSE(monitor_requested());
  // Drops what has been printed so far, so the exact comparison below starts from nothing.
  output();

  add_break(0x1000);
  // A number of -1 stands for all checkpoints.
  mon_delete_checkpoint(-1);
  EXPECT_EQ(output(), "BREAK: 4 A:$1000   enabled\nDeleting all breakpoints\n");
  EXPECT_EQ(add_break(0x1000), 5) << "numbers are never reused";
}

// Each of the five commands must refuse an unknown number with the same line, and the checkpoint
// that does exist must list as before.
TEST_F(Checkpoints, UnknownNumbersChangeNothing) {
  add_break(0x1000);
  output();
  mon_switch_checkpoint(1, 7);
  mon_ignore_checkpoint(7, 2);
  mon_set_condition(7, mon_condition_number(0));
  mon_set_command(7, "x");
  mon_delete_checkpoint(7);
  std::string expected;
  for (int i = 0; i < 5; i++) expected += "#7 not a valid breakpoint\n";
  EXPECT_EQ(output(), expected);
  mon_list_checkpoints();
  EXPECT_EQ(output(), "BREAK: 1 A:$1000   enabled\n");
}

// Both ends belong to the range. An end below its start wraps over the top: $FF00-$00FF holds
// $FF00 to $FFFF and $0000 to $00FF, so $8000 lies outside.
TEST_F(Checkpoints, RangesHoldTheirEndsAndWrapOverTheTop) {
  struct hold_case {
    uint32_t start, end, location;
    bool holds;
  };
  const hold_case cases[] = {
      {0x1000, 0x1FFF, 0x1000, true}, {0x1000, 0x1FFF, 0x1FFF, true}, {0x1000, 0x1FFF, 0x2000, false},
      {0x1000, 0x1FFF, 0x0FFF, false}, {0xFF00, 0x00FF, 0x0000, true}, {0xFF00, 0x00FF, 0xFFFF, true},
      {0xFF00, 0x00FF, 0x00FF, true}, {0xFF00, 0x00FF, 0x8000, false},
  };
  for (const hold_case &hc : cases) {
    const int n = add_break(hc.start, at(hc.end));
    output();
    // The walk returns whether to stop, and the hit line must be printed in exactly the same
    // cases.
    EXPECT_EQ(mon_match_checkpoints(MON_SPACE_COMPUTER, hc.location, MON_LIST_BREAK), hc.holds ? 1 : 0)
        << std::hex << hc.start << "-" << hc.end << " at " << hc.location;
    const std::string text = output();
    EXPECT_EQ(text.empty(), !hc.holds) << text;
    // Each row needs its breakpoint alone, since one left over could hold the next row's location.
    mon_delete_checkpoint(n);
  }
}

// The walk may not end at the first checkpoint that misses the location: 2 starts early enough but
// covers only $1000, and others still hold $1500.
TEST_F(Checkpoints, EveryOverlappingCheckpointIsHit) {
  add_break(0x1000, at(0x1FFF));  // 1
  add_break(0x1000);              // 2: starts as early, but does not hold $1500
  add_break(0x1500);              // 3
  mon_add_checkpoint(at(0x1400), at(0x1600), true, false, false);  // 4
  output();
  // Three checkpoints are hit, yet the result is 1: it says stop and is no count of hits.
  EXPECT_EQ(mon_match_checkpoints(MON_SPACE_COMPUTER, 0x1500, MON_LIST_BREAK), 1);
  const std::string text = output();
  EXPECT_EQ(hits(text, "#1 (Break) "), 1) << text;
  EXPECT_EQ(hits(text, "#2 ("), 0) << text;
  EXPECT_EQ(hits(text, "#3 (Break) "), 1) << text;
  EXPECT_EQ(hits(text, "#4 (Trace) "), 1) << text;
}

TEST_F(Checkpoints, TracepointsReportWithoutStopping) {
  mon_add_checkpoint(at(0x1000), MON_ADDR_INVALID, true, false, false);
  output();
  computer().registers.pc = 0x1000;
  // A tracepoint prints its hit line but by itself returns 0, so the processor runs on.
  EXPECT_EQ(mon_match_checkpoints(MON_SPACE_COMPUTER, 0x1000, MON_LIST_BREAK), 0);
  EXPECT_THAT(output(), StartsWith("#1 (Trace) "));
  add_break(0x1000);
  output();
  EXPECT_EQ(mon_match_checkpoints(MON_SPACE_COMPUTER, 0x1000, MON_LIST_BREAK), 1)
      << "a tracepoint after a breakpoint does not cancel the stop";
}

TEST_F(Checkpoints, DisabledIgnoredAndConditionalPointsPassOver) {
  add_break(0x1000);
  output();
  // The first argument is the new state, 1 for disabled and 0 for enabled; the second is the
  // checkpoint's number.
  mon_switch_checkpoint(1, 1);
  EXPECT_EQ(output(), "Set breakpoint #1 to state: disabled\n");
  EXPECT_EQ(mon_match_checkpoints(MON_SPACE_COMPUTER, 0x1000, MON_LIST_BREAK), 0);
  mon_switch_checkpoint(0, 1);
  EXPECT_EQ(output(), "Set breakpoint #1 to state: enabled\n");

  mon_ignore_checkpoint(1, 3);
  EXPECT_EQ(output(), "Ignoring the next 3 crossings of breakpoint #1\n");
  // A count of 3 swallows exactly three crossings, and the fourth one stops.
  for (int i = 0; i < 3; i++) EXPECT_EQ(mon_match_checkpoints(MON_SPACE_COMPUTER, 0x1000, MON_LIST_BREAK), 0);
  EXPECT_EQ(mon_match_checkpoints(MON_SPACE_COMPUTER, 0x1000, MON_LIST_BREAK), 1);
  output();
  // A count of -1 is taken as one crossing.
  mon_ignore_checkpoint(1, -1);
  EXPECT_EQ(output(), "Ignoring the next 1 crossings of breakpoint #1\n");
  EXPECT_EQ(mon_match_checkpoints(MON_SPACE_COMPUTER, 0x1000, MON_LIST_BREAK), 0);
  EXPECT_EQ(mon_match_checkpoints(MON_SPACE_COMPUTER, 0x1000, MON_LIST_BREAK), 1);

  mon_set_condition(1, mon_condition_join(MON_COND_EQ, mon_condition_register(MON_SPACE_COMPUTER, MON_REG_A),
                                          mon_condition_number(0)));
  computer().registers.a = 5;
  // Registers are read at the time of the walk, so the same breakpoint passes with .A at 5 and
  // stops once it is 0.
  EXPECT_EQ(mon_match_checkpoints(MON_SPACE_COMPUTER, 0x1000, MON_LIST_BREAK), 0);
  computer().registers.a = 0;
  EXPECT_EQ(mon_match_checkpoints(MON_SPACE_COMPUTER, 0x1000, MON_LIST_BREAK), 1);
}

// Accesses are only queued while an instruction runs and are worked off together afterwards, so
// several hits open the monitor a single time.
TEST_F(Checkpoints, AWatchedStoreOpensTheMonitorOnceAfterItsInstruction) {
  mon_add_checkpoint(at(0xD020), MON_ADDR_INVALID, false, false, true);  // 1
  mon_add_checkpoint(at(0xD020), at(0xD021), false, true, true);         // 2
  output();
  mon_queue_store_hit(0xD020, MON_SPACE_COMPUTER);
  // $D020 is held by both watchpoints and $D021 only by the second, which makes one hit for 1 and
  // two for 2.
  mon_queue_store_hit(0xD021, MON_SPACE_COMPUTER);
  mon_queue_load_hit(0xD022, MON_SPACE_COMPUTER);  // watched by nothing
  // Set to another space on purpose, to show that handling the hits makes the computer the caller.
  mon_state.caller_space = MON_SPACE_DISK9;
  mon_handle_watch_hits(0x1003);
  const std::string text = output();
  EXPECT_EQ(hits(text, "#1 (Watch-store) "), 1) << text;
  EXPECT_EQ(hits(text, "#2 (Watch-load) "), 2) << "a load-and-store point names itself Watch-load\n" << text;
  EXPECT_EQ(hits(text, "** Monitor"), 1) << text;
  EXPECT_THAT(text, HasSubstr("(C:$1003) ")) << "entered for the computer at the pc passed on";
  EXPECT_EQ(mon_state.caller_space, MON_SPACE_COMPUTER);
  // The queue and its pending mark must be empty afterwards, or the same hits would be reported
  // again at the next instruction.
  EXPECT_EQ(mon_state.store_pending, 0);
  EXPECT_EQ(mon_store_queue[MON_SPACE_COMPUTER].count, 0);
}

// Without this rule a hit line that disassembles watched memory would cause new hits of its own.
TEST_F(Checkpoints, TheMonitorsOwnAccessesNeverHitAWatchpoint) {
  mon_add_checkpoint(at(0x1000), MON_ADDR_INVALID, false, true, true);
  output();
  // Closed, as when a checkpoint's command or a hit line reads memory.
  EXPECT_EQ(mon_read(MON_SPACE_COMPUTER, 0x1000), 0);
  mon_write(MON_SPACE_COMPUTER, 0x1000, 1);
  // Both are sums of marks that must be zero, so neither the read nor the write was queued.
  EXPECT_EQ(mon_state.load_pending + mon_state.store_pending, 0);
  // The processor's own access is queued.
  computer().link.read(0, 0x1000);
  EXPECT_EQ(mon_load_queue[MON_SPACE_COMPUTER].count, 1);
  mon_handle_watch_hits(0x1003);
  EXPECT_EQ(hits(output(), "#1 (Watch-load) "), 1);
}

// The commands run in the middle of the walk, so it has to survive losing both the checkpoint it
// is on and the one that would come next.
TEST_F(Checkpoints, AnAttachedCommandMayDeleteCheckpointsOfTheWalk) {
  add_break(0x1000);  // 1: deletes 2, which the walk would take next
  add_break(0x1000);  // 2
  add_break(0x1000);  // 3: deletes itself
  mon_set_command(1, "delete 2");
  mon_set_command(3, "delete 3");
  output();
  EXPECT_EQ(mon_match_checkpoints(MON_SPACE_COMPUTER, 0x1000, MON_LIST_BREAK), 1);
  const std::string text = output();
  EXPECT_EQ(hits(text, "#1 (Break) "), 1) << text;
  EXPECT_EQ(hits(text, "Executing: delete 2\n"), 1) << text;
  // Deleted before the walk reached it, 2 must leave no hit line, while 3 is still visited after
  // it.
  EXPECT_EQ(hits(text, "#2 ("), 0) << text;
  EXPECT_EQ(hits(text, "#3 (Break) "), 1) << text;
  mon_list_checkpoints();
  EXPECT_EQ(output(), "BREAK: 1 A:$1000   enabled\n\tCommand: delete 2\n");
}

// Each of these commands asks the monitor to close, although here it was never opened. A request
// left standing would make the next opening end before it read a line.
TEST_F(Checkpoints, ACommandThatClosesTheMonitorLeavesNoRequestBehind) {
  for (const char *command : {"x", "goto 1000", "return"}) {
    // A tracepoint runs its command without asking for a stop.
    const int n = mon_add_checkpoint(at(0x1000), MON_ADDR_INVALID, true, false, false);
    mon_set_command(n, command);
    output();
    mon_match_checkpoints(MON_SPACE_COMPUTER, 0x1000, MON_LIST_BREAK);
    EXPECT_EQ(mon_state.exit_request, MON_EXIT_NONE) << command;
    mon_delete_checkpoint(n);
    // The next opening runs its lines.
    input("xyzzy\n");
    mon_enter(0x1000);
    // The input is no known command, so its error message proves that the line was really read and
    // run.
    EXPECT_THAT(output(), HasSubstr("ERROR -- ")) << command;
  }
}

TEST_F(Checkpoints, QuitFromAnAttachedCommandEndsTheProgram) {
  // In this style the child runs the test program afresh instead of going on from a plain fork,
  // which is safer if threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  mon_add_checkpoint(at(0x1000), MON_ADDR_INVALID, true, false, false);
  mon_set_command(1, "quit");
  EXPECT_EXIT(mon_match_checkpoints(MON_SPACE_COMPUTER, 0x1000, MON_LIST_BREAK), ::testing::ExitedWithCode(0), "");
}

// Numbers are shared by all spaces: the drive's breakpoint is 1 and the computer's 2, and
// switching or deleting by number finds the right space by itself.
TEST_F(Checkpoints, DriveCheckpointsAreFoundByNumber) {
  mon_add_checkpoint(mon_addr_make(MON_SPACE_DISK9, 0x0500), MON_ADDR_INVALID, false, false, false);
  add_break(0x1000);
  output();
  EXPECT_TRUE(drive9().lines.pending & PENDING_MONITOR);
  EXPECT_EQ(mon_space_mode(MON_SPACE_DISK9), MON_MODE_BREAK);
  mon_switch_checkpoint(1, 1);
  mon_list_checkpoints();
  EXPECT_EQ(output(),
            "Set breakpoint #1 to state: disabled\nBREAK: 1 A:$0500   disabled\nBREAK: 2 A:$1000   enabled\n");
  mon_delete_checkpoint(1);
  // Deleting the drive's only checkpoint withdraws the request from the drive alone; the computer
  // still has its own.
  EXPECT_FALSE(drive9().lines.pending & PENDING_MONITOR);
  EXPECT_TRUE(monitor_requested());
}

// Every operator of a condition, written as the cond command takes it and
// evaluated by the breakpoint walk with .A below, at and above the bound.
TEST_F(Checkpoints, EachConditionOperatorBelowAtAndAboveItsBound) {
  struct operator_case {
    const char *condition;
    int bound;           // .A is set to bound - 1, bound, bound + 1
    bool stops[3];       // below, at, above
  };
  const operator_case cases[] = {
      {".A == $10", 0x10, {false, true, false}},
      {".A != $10", 0x10, {true, false, true}},
      {".A < $10", 0x10, {true, false, false}},
      {".A > $10", 0x10, {false, false, true}},
      {".A <= $10", 0x10, {true, true, false}},
      {".A >= $10", 0x10, {false, true, true}},
      {".A && 1", 1, {false, true, true}},
      {".A && 0", 1, {false, false, false}},
      {".A || 0", 1, {false, true, true}},
      {".A || 1", 1, {true, true, true}},
      // One precedence for all, from the left: parentheses group these.
      {"(.A >= $10) && (.A <= $10)", 0x10, {false, true, false}},
      {"(.A < $10) || (.A > $10)", 0x10, {true, false, true}},
  };
  add_break(0x1000);
  output();
  for (const operator_case &c : cases) {
    // Goes through the real command line, so the parser is tested along with the evaluation. Each
    // new condition replaces the one from the row before.
    mon_execute_line((std::string("cond 1 if ") + c.condition).c_str());
    ASSERT_THAT(output(), StartsWith("Setting breakpoint 1 condition to: ")) << c.condition;
    for (int i = 0; i < 3; i++) {
      // A bound of $10 gives $0F, $10 and $11. The rows for && and || use a bound of 1, so .A
      // takes 0, 1 and 2, and both nonzero values must count as true.
      const int a = c.bound - 1 + i;
      SCOPED_TRACE(std::string(c.condition) + " with .A = " + std::to_string(a));
      computer().registers.a = static_cast<uint8_t>(a);
      // Only zero or nonzero matters here, so the result is compared as a truth value.
      EXPECT_EQ(mon_match_checkpoints(MON_SPACE_COMPUTER, 0x1000, MON_LIST_BREAK) != 0, c.stops[i]);
      EXPECT_EQ(output().empty(), !c.stops[i]) << "a hit prints its line, a pass prints nothing";
    }
  }
}

// A breakpoint whose != condition is false is passed over: the loop does not
// stop there and nothing is printed.
TEST_F(Checkpoints, ABreakpointWithAFalseNotEqualConditionDoesNotStop) {
  add_break(0x1000);
  mon_execute_line("cond 1 if .X != 7");
  output();
  computer().registers.pc = 0x1000;
  computer().registers.x = 7;
  EXPECT_EQ(mon_match_checkpoints(MON_SPACE_COMPUTER, 0x1000, MON_LIST_BREAK), 0);
  EXPECT_EQ(output(), "");
  // The same breakpoint stops once .X differs, so it was the condition that held it back before.
  computer().registers.x = 8;
  EXPECT_EQ(mon_match_checkpoints(MON_SPACE_COMPUTER, 0x1000, MON_LIST_BREAK), 1);
  EXPECT_THAT(output(), StartsWith("#1 (Break) .C:1000"));
}

}  // namespace
