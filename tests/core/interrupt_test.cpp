// Interrupt lines: IRQ and NMI raised and released in order, stamping during DMA,
// the untimed variants, restoring a source, traps, the time warp and the
// snapshot form.
#include "core/interrupt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/snapshot.h"
#include "support/tempdir.h"

namespace {

// Fixture with one record of 14 sources. The record holds pointers to clk and last_opcode, so both
// live beside it as members and a test can move the CPU clock by writing clk.
class InterruptTest : public testing::Test {
 protected:
  void SetUp() override {
    interrupt_lines_set_clock(&lines, &clk);
    interrupt_lines_setup(&lines, 14, &last_opcode);
  }
  // Whole-record comparison for "nothing changed".
  bool same_as(const interrupt_lines &other) const {
    return std::memcmp(&lines, &other, sizeof lines) == 0;
  }
  // Starts zeroed, so event_clk is null here; RequestsSetTheNextEventClockToZero is the test that
  // points it at a variable.
  interrupt_lines lines{};
  uint32_t clk = 0;
  uint32_t last_opcode = 0;
};

TEST_F(InterruptTest, SetUpClearsEverythingButKeepsTheWiring) {
  // Non-zero bytes everywhere make a field that set-up fails to clear stand out. The fill also
  // destroys the clock pointer, so the clock has to be attached again after it.
  std::memset(&lines, 0xA5, sizeof lines);
  interrupt_lines_set_clock(&lines, &clk);
  uint32_t other_opcode = 0;
  interrupt_lines_setup(&lines, 26, &other_opcode);
  EXPECT_EQ(lines.num_sources, 26);
  EXPECT_EQ(lines.last_opcode_info, &other_opcode);
  EXPECT_EQ(lines.clk, &clk);
  // Runs over the whole array, not just the 26 sources in use: set-up clears every slot, whereas
  // loading a snapshot clears only those below the count.
  for (int i = 0; i < INTERRUPT_MAX_SOURCES; i++) ASSERT_EQ(lines.source_state[i], 0u) << i;
  EXPECT_EQ(lines.nirq, 0);
  EXPECT_EQ(lines.nnmi, 0);
  EXPECT_EQ(lines.irq_clk, 0u);
  EXPECT_EQ(lines.nmi_clk, 0u);
  EXPECT_EQ(lines.trap_count, 0);
  EXPECT_EQ(lines.stolen_cycles, 0u);
  EXPECT_EQ(lines.stolen_until_clk, 0u);
  EXPECT_EQ(lines.pending, 0u);
}

// The IRQ line is a level shared by its sources: nirq counts those holding it, and PENDING_IRQ
// stays set until the count is 0. Here it goes 2, then 1 with the bit still set when source 2 lets
// go, then 0 with the bit cleared when source 7 does.
TEST_F(InterruptTest, IrqIsALevelOfEverySource) {
  set_irq(&lines, 2, 1, 100);
  set_irq(&lines, 7, 1, 120);
  EXPECT_EQ(lines.irq_clk, 120u);  // every newly raised source re-stamps
  EXPECT_EQ(lines.nirq, 2);
  EXPECT_EQ(lines.pending, PENDING_IRQ);
  EXPECT_EQ(interrupt_source_state(&lines, 2), SOURCE_IRQ);
  EXPECT_EQ(interrupt_source_irq(&lines, 7), SOURCE_IRQ);
  EXPECT_EQ(interrupt_source_nmi(&lines, 7), 0u);

  set_irq(&lines, 2, 1, 130);  // already raised: nothing
  EXPECT_EQ(lines.irq_clk, 120u);
  EXPECT_EQ(lines.nirq, 2);

  set_irq(&lines, 2, 0, 140);
  EXPECT_EQ(lines.nirq, 1);
  EXPECT_EQ(lines.pending, PENDING_IRQ);
  set_irq(&lines, 2, 0, 141);  // already low: nothing
  EXPECT_EQ(lines.nirq, 1);
  set_irq(&lines, 7, 0, 150);
  EXPECT_EQ(lines.nirq, 0);
  EXPECT_EQ(lines.pending, 0u);
  // Lowering never touches the stamp, so irq_clk still holds the clock of the last new raise.
  EXPECT_EQ(lines.irq_clk, 120u);
}

// An NMI is an edge, so releasing the line does not withdraw it. The one exception is a release at
// the very clock in nmi_clk: raised at 100 and lowered at 100 leaves nothing pending, while
// lowering at 101 leaves the edge to be served.
TEST_F(InterruptTest, NmiEdgeOutlivesThePulseUnlessItEndsInItsOwnCycle) {
  struct Case {
    uint32_t raised, lowered;
    uint32_t pending;
  };
  const Case cases[] = {{100, 130, PENDING_NMI}, {100, 100, 0}, {100, 101, PENDING_NMI}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.raised << ".." << c.lowered);
    // Each case needs a fresh record, because an edge left pending by the case before would keep
    // the next raise from being stamped.
    interrupt_lines_setup(&lines, 14, &last_opcode);
    set_nmi(&lines, 3, 1, c.raised);
    EXPECT_EQ(lines.pending, PENDING_NMI);
    EXPECT_EQ(lines.nmi_clk, c.raised);
    set_nmi(&lines, 3, 0, c.lowered);
    EXPECT_EQ(lines.pending, c.pending);
    // The count of active sources and the pending bit are separate: nnmi falls to 0 in each case,
    // also where the edge stays pending.
    EXPECT_EQ(lines.nnmi, 0);
    EXPECT_EQ(interrupt_source_nmi(&lines, 3), 0u);
    EXPECT_EQ(lines.nmi_clk, c.raised);
  }
}

// A raise makes a new edge, and a new nmi_clk, only if no source holds the line and no earlier
// edge is pending. The raise at 110 fails the first condition, the one at 130 the second, and the
// one at 150 meets both.
TEST_F(InterruptTest, NmiMakesNoNewEdgeWhileOneIsActiveOrPending) {
  set_nmi(&lines, 3, 1, 100);
  set_nmi(&lines, 8, 1, 110);  // line already active: no new edge
  EXPECT_EQ(lines.nnmi, 2);
  EXPECT_EQ(lines.nmi_clk, 100u);
  EXPECT_EQ(lines.pending, PENDING_NMI);
  set_nmi(&lines, 8, 1, 115);  // already raised: nothing
  EXPECT_EQ(lines.nnmi, 2);

  set_nmi(&lines, 3, 0, 120);
  set_nmi(&lines, 8, 0, 125);
  EXPECT_EQ(lines.nnmi, 0);
  EXPECT_EQ(lines.pending, PENDING_NMI);  // the edge of clock 100 is still to be served

  set_nmi(&lines, 3, 1, 130);  // the earlier edge has not been served yet
  EXPECT_EQ(lines.nmi_clk, 100u);
  set_nmi(&lines, 3, 0, 140);

  lines.pending &= ~PENDING_NMI;  // the CPU loop takes the NMI
  set_nmi(&lines, 3, 1, 150);
  EXPECT_EQ(lines.nmi_clk, 150u);
  EXPECT_EQ(lines.pending, PENDING_NMI);
}

// While cycles are stolen the stamp is stolen_until_clk - 1; from stolen_until_clk on it is the
// caller's own clock. With 503, a raise at 500 or 502 is stamped 502, and one at 503 is stamped
// 503. A value of 0 means no theft lies ahead, so 500 stays 500.
TEST_F(InterruptTest, ActivationDuringDmaIsStampedAtItsLastCycle) {
  struct Case {
    uint32_t stolen_until, at, stamp;
  };
  const Case cases[] = {{503, 500, 502}, {503, 502, 502}, {503, 503, 503}, {503, 600, 600},
                        {0, 500, 500}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "until " << c.stolen_until << " at " << c.at);
    interrupt_lines_setup(&lines, 14, &last_opcode);
    // Must follow the set-up, which puts this field back to 0.
    lines.stolen_until_clk = c.stolen_until;
    set_irq(&lines, 7, 1, c.at);
    set_nmi(&lines, 8, 1, c.at);
    EXPECT_EQ(lines.irq_clk, c.stamp);
    EXPECT_EQ(lines.nmi_clk, c.stamp);
  }
}

TEST_F(InterruptTest, ReleasingMoreOftenThanSetPrintsOnceAndChangesNothing) {
  struct Case {
    bool irq;
    const char *message;
  };
  const Case cases[] = {{true, "set_irq(): wrong nirq!\n"}, {false, "set_nmi(): wrong nnmi!\n"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    interrupt_lines_setup(&lines, 14, &last_opcode);
    // The source's bit is set while the count says no source is active.
    lines.source_state[2] = c.irq ? SOURCE_IRQ : SOURCE_NMI;
    lines.pending = c.irq ? PENDING_IRQ : PENDING_NMI;
    // nmi_clk equals the clock of the release below, the case in which a valid release would drop
    // the pending edge. That the bit survives shows the wrong count is caught before this rule
    // applies.
    lines.irq_clk = lines.nmi_clk = 77;
    // Copied after the record has been put out of step, so same_as looks only for changes made by
    // the release.
    interrupt_lines before = lines;
    testing::internal::CaptureStdout();
    if (c.irq)
      set_irq(&lines, 2, 0, 77);
    else
      set_nmi(&lines, 2, 0, 77);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
    EXPECT_TRUE(same_as(before));

    // The untimed variants stay silent.
    testing::internal::CaptureStdout();
    if (c.irq)
      set_irq_untimed(&lines, 2, 0);
    else
      set_nmi_untimed(&lines, 2, 0, 77);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(same_as(before));
  }
}

// The untimed calls keep the same counts and pending bits but never write irq_clk or nmi_clk. The
// clock passed to set_nmi_untimed serves only the comparison made on release.
TEST_F(InterruptTest, UntimedVariantsLeaveTheClocksAlone) {
  lines.irq_clk = 40;
  lines.nmi_clk = 50;
  set_irq_untimed(&lines, 9, 1);
  EXPECT_EQ(lines.nirq, 1);
  EXPECT_EQ(lines.pending, PENDING_IRQ);
  EXPECT_EQ(interrupt_source_irq(&lines, 9), SOURCE_IRQ);
  set_irq_untimed(&lines, 9, 1);
  EXPECT_EQ(lines.nirq, 1);
  set_irq_untimed(&lines, 9, 0);
  EXPECT_EQ(lines.nirq, 0);
  EXPECT_EQ(lines.pending, 0u);
  EXPECT_EQ(lines.irq_clk, 40u);

  // nmi_clk stays 50 although the raise came at 60, so the release at 60 does not match it and the
  // edge remains. Further down, a release at 50 matches the old stamp and drops it.
  set_nmi_untimed(&lines, 4, 1, 60);
  EXPECT_EQ(lines.nnmi, 1);
  EXPECT_EQ(lines.pending, PENDING_NMI);
  EXPECT_EQ(lines.nmi_clk, 50u);
  set_nmi_untimed(&lines, 4, 0, 60);  // nmi_clk is not the CPU clock: the edge stays
  EXPECT_EQ(lines.nnmi, 0);
  EXPECT_EQ(lines.pending, PENDING_NMI);

  lines.pending = 0;
  set_nmi_untimed(&lines, 4, 1, 50);
  set_nmi_untimed(&lines, 4, 0, 50);  // nmi_clk equals the CPU clock: dropped
  EXPECT_EQ(lines.pending, 0u);
  EXPECT_EQ(lines.nmi_clk, 50u);
}

// The mask is the full wanted state of the source: bits that appear are raised and bits that
// vanish are lowered, at the clock the record points to. As clk stays 777 throughout, taking away
// the NMI bit counts as a release in the same cycle and cancels the edge.
TEST_F(InterruptTest, SetSourceUsesTheRulesAndTheCpusOwnClock) {
  clk = 777;
  interrupt_lines_set_source(&lines, 3, SOURCE_NMI | SOURCE_IRQ);
  EXPECT_EQ(interrupt_source_state(&lines, 3), SOURCE_NMI | SOURCE_IRQ);
  EXPECT_EQ(lines.nirq, 1);
  EXPECT_EQ(lines.nnmi, 1);
  EXPECT_EQ(lines.irq_clk, 777u);
  EXPECT_EQ(lines.nmi_clk, 777u);
  EXPECT_EQ(lines.pending, PENDING_NMI | PENDING_IRQ);

  interrupt_lines_set_source(&lines, 3, SOURCE_IRQ);  // NMI released in the cycle it began
  EXPECT_EQ(interrupt_source_state(&lines, 3), SOURCE_IRQ);
  EXPECT_EQ(lines.pending, PENDING_IRQ);
  interrupt_lines_set_source(&lines, 3, 0);
  EXPECT_EQ(interrupt_source_state(&lines, 3), 0u);
  EXPECT_EQ(lines.nirq, 0);
  EXPECT_EQ(lines.pending, 0u);

  // A drive CPU's record is stamped with the drive's clock, not the main one.
  uint32_t drive_clk = 52;
  interrupt_lines drive{};
  interrupt_lines_set_clock(&drive, &drive_clk);
  // Set-up accepts a null opcode pointer, and raising a source works without one.
  interrupt_lines_setup(&drive, 26, nullptr);
  interrupt_lines_set_source(&drive, 11, SOURCE_IRQ);
  EXPECT_EQ(drive.irq_clk, 52u);
  EXPECT_EQ(drive.nirq, 1);
}

// These are never called; their addresses serve to tell the queued entries apart.
void trap_a(uint16_t, void *) {}
void trap_b(uint16_t, void *) {}

TEST_F(InterruptTest, TrapRequestsWaitInOrderUntilTaken) {
  // Bits set beforehand show that queuing adds PENDING_TRAP alone and that taking the traps
  // removes it alone.
  lines.pending = PENDING_IRQ | PENDING_MONITOR;
  int data_a = 0, data_b = 0;
  EXPECT_EQ(interrupt_request_trap(&lines, trap_a, &data_a), 0);
  EXPECT_EQ(lines.pending, PENDING_IRQ | PENDING_MONITOR | PENDING_TRAP);
  EXPECT_EQ(interrupt_request_trap(&lines, trap_b, &data_b), 0);
  // Taking copies the whole queue out, so the caller's array must have room for
  // INTERRUPT_TRAP_QUEUE entries. The result is the number copied, and the queue is empty
  // afterwards.
  interrupt_trap taken[INTERRUPT_TRAP_QUEUE];
  ASSERT_EQ(interrupt_take_traps(&lines, taken), 2);
  EXPECT_EQ(taken[0].callback, trap_a);
  EXPECT_EQ(taken[0].data, &data_a);
  EXPECT_EQ(taken[1].callback, trap_b);
  EXPECT_EQ(taken[1].data, &data_b);
  EXPECT_EQ(lines.pending, PENDING_IRQ | PENDING_MONITOR);
  EXPECT_EQ(interrupt_take_traps(&lines, taken), 0);

  // A full queue refuses the next request and keeps the ones it holds.
  for (int i = 0; i < INTERRUPT_TRAP_QUEUE; i++) ASSERT_EQ(interrupt_request_trap(&lines, trap_a, nullptr), 0);
  EXPECT_EQ(interrupt_request_trap(&lines, trap_b, nullptr), -1);
  ASSERT_EQ(interrupt_take_traps(&lines, taken), INTERRUPT_TRAP_QUEUE);
  // The last slot still holds trap_a, so the refused request overwrote nothing.
  EXPECT_EQ(taken[INTERRUPT_TRAP_QUEUE - 1].callback, trap_a);
}

// Only the sign of the last argument counts: 0 does nothing, a negative value subtracts the amount
// and a positive one adds it once, so 2 turns 4000 into 4250 and not 4500. Subtracting stops at 0,
// because an unsigned 10 - 1000 would wrap to a clock far in the future. stolen_cycles is not
// moved.
TEST_F(InterruptTest, ShiftMovesTheThreeClocksAndFloorsAtZero) {
  lines.irq_clk = 10;
  lines.nmi_clk = 5000;
  lines.stolen_until_clk = 1000;
  lines.stolen_cycles = 3;
  interrupt_lines_shift_clocks(&lines, 1000, 0);
  EXPECT_EQ(lines.irq_clk, 10u);
  interrupt_lines_shift_clocks(&lines, 1000, -1);
  EXPECT_EQ(lines.irq_clk, 0u);
  EXPECT_EQ(lines.nmi_clk, 4000u);
  EXPECT_EQ(lines.stolen_until_clk, 0u);  // equal to the amount: 0
  EXPECT_EQ(lines.stolen_cycles, 3u);
  interrupt_lines_shift_clocks(&lines, 250, 2);
  EXPECT_EQ(lines.irq_clk, 250u);
  EXPECT_EQ(lines.nmi_clk, 4250u);
  EXPECT_EQ(lines.stolen_until_clk, 250u);
}

// Writes a file with one "MAINCPU" module holding the given 32-bit words.
void write_module(const std::string &path, const uint32_t *words, int count) {
  // An ASSERT that fails in here returns from this helper only; the calling test is marked as
  // failed but carries on.
  snap_file *f = snap_file_create(path.c_str(), 1, 0, "C64");
  ASSERT_NE(f, nullptr);
  snap_module *m = snap_module_begin(f, "MAINCPU", 1, 0);
  ASSERT_NE(m, nullptr);
  for (int i = 0; i < count; i++) ASSERT_EQ(snap_module_put_u32(m, words[i]), 0);
  ASSERT_EQ(snap_module_end(m), 0);
  ASSERT_EQ(snap_file_close(f), 0);
}

// Opens the file and loads its "MAINCPU" module into lines; the load's result.
int load_module(const std::string &path, interrupt_lines *lines) {
  // The module's version overwrites the file's in the same two variables, as neither is looked at.
  uint8_t major, minor;
  snap_file *f = snap_file_open(path.c_str(), &major, &minor, "C64");
  // -100 keeps a file or module that cannot be found apart from the -1 of a load that was refused.
  if (!f) return -100;
  snap_module *m = snap_module_find(f, "MAINCPU", &major, &minor);
  int rc = m ? interrupt_lines_load(lines, m) : -100;
  if (m) snap_module_end(m);
  snap_file_close(f);
  return rc;
}

TEST_F(InterruptTest, SnapshotRoundTrip) {
  trel_test::TempDir dir;
  const std::string path = dir.file("lines.tsf");
  set_irq(&lines, 2, 1, 5);  // source states are not part of the form
  // The bytes of both clocks all differ, so a swapped byte order or swapped fields would show in
  // the comparison below.
  lines.irq_clk = 0x11223344;
  lines.nmi_clk = 0x55667788;
  lines.stolen_cycles = 40;
  lines.stolen_until_clk = 0xCAFE;

  snap_file *f = snap_file_create(path.c_str(), 1, 0, "C64");
  ASSERT_NE(f, nullptr);
  snap_module *m = snap_module_begin(f, "MAINCPU", 1, 0);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(interrupt_lines_save(&lines, m), 0);
  ASSERT_EQ(snap_module_end(m), 0);
  ASSERT_EQ(snap_file_close(f), 0);

  // The module body: four little-endian words after the file and module headers.
  const std::string bytes = trel_test::read_file(path);
  const size_t body = SNAP_MAGIC_LEN + 2 + SNAP_NAME_LEN + SNAP_MODULE_HEADER;
  // Four words of 4 bytes and nothing else: the raised source 2 added no data. The size is
  // asserted first so that the memcmp cannot read past the end of the string.
  ASSERT_EQ(bytes.size(), body + 16);
  const unsigned char expected[16] = {0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55,
                                      0x28, 0x00, 0x00, 0x00, 0xFE, 0xCA, 0x00, 0x00};
  EXPECT_EQ(std::memcmp(bytes.data() + body, expected, 16), 0);

  // Loading clears the sources below the count, the counts and every pending bit.
  interrupt_lines loaded{};
  interrupt_lines_setup(&loaded, 14, &last_opcode);
  set_irq(&loaded, 7, 1, 9);
  // Source 13 is the last one below the count of 14, so it checks the upper end of the range that
  // loading clears.
  set_nmi(&loaded, 13, 1, 9);
  loaded.source_state[20] = SOURCE_IRQ;  // beyond the source count: untouched
  loaded.pending |= PENDING_RESET | PENDING_TRAP | PENDING_MONITOR;
  ASSERT_EQ(load_module(path, &loaded), 0);
  EXPECT_EQ(loaded.irq_clk, 0x11223344u);
  EXPECT_EQ(loaded.nmi_clk, 0x55667788u);
  EXPECT_EQ(loaded.stolen_cycles, 40u);
  EXPECT_EQ(loaded.stolen_until_clk, 0xCAFEu);
  EXPECT_EQ(loaded.source_state[7], 0u);
  EXPECT_EQ(loaded.source_state[13], 0u);
  EXPECT_EQ(loaded.source_state[20], SOURCE_IRQ);
  EXPECT_EQ(loaded.nirq, 0);
  EXPECT_EQ(loaded.nnmi, 0);
  EXPECT_EQ(loaded.pending, 0u);

  // A trap request waiting when the machine is loaded stays queued.
  interrupt_request_trap(&loaded, trap_a, nullptr);
  // Loading clears the pending bits and then sets PENDING_TRAP again if requests are queued. In
  // the load before, the bit had been set by hand with an empty queue, so it was lost; this time
  // trap_count is 1, so it comes back.
  ASSERT_EQ(load_module(path, &loaded), 0);
  EXPECT_EQ(loaded.pending, PENDING_TRAP);
  EXPECT_EQ(loaded.trap_count, 1);
}

// A load needs four words. The counts fail at the first word, at the second and at the last, and
// all must give -1.
TEST_F(InterruptTest, ShortModuleIsRefused) {
  trel_test::TempDir dir;
  const uint32_t words[3] = {1, 2, 3};
  for (int count : {0, 1, 3}) {
    SCOPED_TRACE(count);
    const std::string path = dir.file("short" + std::to_string(count) + ".tsf");
    write_module(path, words, count);
    interrupt_lines_setup(&lines, 14, &last_opcode);
    // Raised so that the checks below show what a failed load does to the record: the counts and
    // pending bits are cleared even so, and the earlier state cannot be relied on after -1.
    set_irq(&lines, 2, 1, 9);
    EXPECT_EQ(load_module(path, &lines), -1);
    EXPECT_EQ(lines.nirq, 0);
    EXPECT_EQ(lines.pending, 0u);
  }
}

TEST_F(InterruptTest, SaveReportsAFailedWrite) {
  trel_test::TempDir dir;
  const std::string path = dir.file("read.tsf");
  const uint32_t words[4] = {1, 2, 3, 4};
  // A complete module, so the save can fail only because the module is open for reading.
  write_module(path, words, 4);
  uint8_t major, minor;
  snap_file *f = snap_file_open(path.c_str(), &major, &minor, "C64");
  ASSERT_NE(f, nullptr);
  snap_module *m = snap_module_find(f, "MAINCPU", &major, &minor);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(interrupt_lines_save(&lines, m), -1);  // a module opened for reading
  snap_module_end(m);
  snap_file_close(f);
}

// Every request a CPU loop must look at sets its next-event clock to 0; a
// lowered line or a repeated raise leaves it alone.
struct request_case {
  const char *name;
  // The lambdas in the table capture nothing, so they convert to this plain function pointer.
  void (*request)(interrupt_lines *lines);
  // True if the request must set the clock to 0, false if it must leave it alone.
  bool looks;
};

// The cases share one record and depend on their order: lowering IRQ source 2 needs the first case
// to have raised it, and source 5 makes no new edge because source 4 still holds the NMI line.
TEST_F(InterruptTest, RequestsSetTheNextEventClockToZero) {
  const request_case cases[] = {
      {"IRQ raised", [](interrupt_lines *l) { set_irq(l, 2, 1, 100); }, true},
      {"IRQ raised again", [](interrupt_lines *l) { set_irq(l, 3, 1, 100); }, true},
      {"IRQ lowered", [](interrupt_lines *l) { set_irq(l, 2, 0, 120); }, false},
      {"NMI raised", [](interrupt_lines *l) { set_nmi(l, 4, 1, 130); }, true},
      {"NMI of a second source", [](interrupt_lines *l) { set_nmi(l, 5, 1, 140); }, false},
      {"untimed IRQ raised", [](interrupt_lines *l) { set_irq_untimed(l, 6, 1); }, true},
      {"untimed NMI raised after it was served",
       [](interrupt_lines *l) {
         // With the edge served and sources 4 and 5 released, no source is active and nothing is
         // pending, so raising source 7 is a new edge that the loop must see.
         l->pending &= ~PENDING_NMI;
         set_nmi(l, 4, 0, 150);
         set_nmi(l, 5, 0, 150);
         set_nmi_untimed(l, 7, 1, 160);
       },
       true},
      {"trap", [](interrupt_lines *l) { interrupt_request_trap(l, nullptr, nullptr); }, true},
      {"reset", [](interrupt_lines *l) { interrupt_request(l, PENDING_RESET); }, true},
      {"monitor", [](interrupt_lines *l) { interrupt_request(l, PENDING_MONITOR); }, true},
      {"clock shift", [](interrupt_lines *l) { interrupt_lines_shift_clocks(l, 10, -1); }, true},
  };
  uint32_t event_clk = 0;
  lines.event_clk = &event_clk;
  for (const request_case &c : cases) {
    // Put back before each request, so that a 0 can come only from the case being checked.
    event_clk = 1000;
    c.request(&lines);
    EXPECT_EQ(event_clk, c.looks ? 0u : 1000u) << c.name;
  }
  // Set-up keeps the reference like the clock's.
  interrupt_lines_setup(&lines, 14, &last_opcode);
  EXPECT_EQ(lines.event_clk, &event_clk);
}

}  // namespace
