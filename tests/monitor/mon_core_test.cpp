// Monitor addresses and ranges, numbers by radix, memory and registers through
// the links, and the loop that reads command lines.
#include <csignal>

#include <gmock/gmock.h>

#include "platform/video.h"

#include "mon_core_fixture.h"

using mon_test::MonitorCore;
using ::testing::HasSubstr;

namespace {

int count_of(const std::string &text, const std::string &what) {
  int n = 0;
  // Searching again from at + 1 counts overlapping matches too.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

TEST(MonitorAddress, LocationArithmeticWrapsAndKeepsTheSpace) {
  const mon_addr a = mon_addr_make(MON_SPACE_DISK8, 0xFFFE);
  EXPECT_EQ(mon_addr_space(a), MON_SPACE_DISK8);
  // 0xFFFE + 3 is 0x10001, which wraps to 0x0001 without carrying into the space.
  EXPECT_EQ(mon_addr_location(mon_addr_add(a, 3)), 0x0001);
  EXPECT_EQ(mon_addr_space(mon_addr_add(a, 3)), MON_SPACE_DISK8);
  // Going down wraps as well: 0xFFFE - 0xFFFF is -1, which becomes 0xFFFF.
  EXPECT_EQ(mon_addr_location(mon_addr_add(a, -0xFFFF)), 0xFFFF);
  EXPECT_FALSE(mon_addr_is_valid(MON_ADDR_INVALID));
  EXPECT_EQ(mon_addr_make(MON_SPACE_COMPUTER, 0x12345), mon_addr_make(MON_SPACE_COMPUTER, 0x2345));
}

TEST_F(MonitorCore, RangesResolveSpacesLengthsAndWrap) {
  struct range_case {
    const char *what;
    mon_addr start, end;
    bool must;
    int default_length;
    int length;
    mon_addr start_after, end_after;
  };
  const mon_addr c = mon_addr_make(MON_SPACE_COMPUTER, 0);
  // Written ends are inclusive: $FFF0-$000F is 16 bytes up to the top and 16 from $0000, so 32. A
  // length taken from the default instead puts the end one past the last byte, as in $1000 + 40 =
  // $1028. Space 0 comes back as the default space, here the computer, while a space that was
  // written is kept.
  const range_case cases[] = {
      {"wraps over the top", mon_addr_make(0, 0xFFF0), mon_addr_make(0, 0x000F), true, 0, 32,
       c | 0xFFF0, c | 0x000F},
      {"one byte", mon_addr_make(0, 0x1000), mon_addr_make(0, 0x1000), true, 0, 1, c | 0x1000, c | 0x1000},
      {"start alone takes the default length", mon_addr_make(0, 0x1000), MON_ADDR_INVALID, false, 40,
       40, c | 0x1000, c | 0x1028},
      {"nothing is the dot address", MON_ADDR_INVALID, MON_ADDR_INVALID, false, 8, 8, c | 0x0000,
       c | 0x0008},
      {"a written space stays", mon_addr_make(MON_SPACE_DISK9, 0x10), mon_addr_make(MON_SPACE_DISK9, 0x1F),
       true, 0, 16, mon_addr_make(MON_SPACE_DISK9, 0x10), mon_addr_make(MON_SPACE_DISK9, 0x1F)},
  };
  for (const range_case &rc : cases) {
    // The call rewrites both ends in place, so it works on copies and the table keeps the input.
    mon_addr start = rc.start, end = rc.end;
    EXPECT_EQ(mon_evaluate_address_range(&start, &end, rc.must, rc.default_length), rc.length) << rc.what;
    EXPECT_EQ(start, rc.start_after) << rc.what;
    EXPECT_EQ(end, rc.end_after) << rc.what;
  }
  // A range needs both ends in one space (0 and 1 differ).
  mon_addr start = mon_addr_make(0, 0x1000), end = mon_addr_make(MON_SPACE_COMPUTER, 0x2000);
  EXPECT_EQ(mon_evaluate_address_range(&start, &end, true, 0), -1);
  // An end without a start is refused when a range is required.
  start = MON_ADDR_INVALID;
  end = mon_addr_make(0, 0x2000);
  EXPECT_EQ(mon_evaluate_address_range(&start, &end, true, 0), -1);
}

TEST_F(MonitorCore, GuessedNumbersFollowTheDefaultRadix) {
  struct radix_case {
    int radix;
    mon_number_guess guess;
    const char *text;
    int value;
  };
  // The guess names the smallest radix the digits allow, and the default radix wins if it can read
  // them. "19" is 0x19 = 25 under hex, but binary and octal have no digit 9, so there it falls
  // back to decimal 19. "17" under binary falls back to octal, 15. A leading zero does not force
  // octal: "0777" under decimal stays 777.
  const radix_case cases[] = {
      {MON_RADIX_HEX, MON_GUESS_BINARY, "10", 16},  {MON_RADIX_DEC, MON_GUESS_BINARY, "10", 10},
      {MON_RADIX_BIN, MON_GUESS_BINARY, "10", 2},   {MON_RADIX_BIN, MON_GUESS_OCTAL, "17", 15},
      {MON_RADIX_BIN, MON_GUESS_DECIMAL, "19", 19}, {MON_RADIX_OCT, MON_GUESS_OCTAL, "17", 15},
      {MON_RADIX_OCT, MON_GUESS_DECIMAL, "19", 19}, {MON_RADIX_HEX, MON_GUESS_DECIMAL, "19", 25},
      {MON_RADIX_DEC, MON_GUESS_OCTAL, "0777", 777},
  };
  for (const radix_case &rc : cases) {
    mon_state.default_radix = rc.radix;
    EXPECT_EQ(mon_number_by_radix(rc.guess, rc.text), rc.value) << rc.text << " radix " << rc.radix;
  }
}

TEST_F(MonitorCore, MemoryGoesThroughTheLinkWithItsBank) {
  computer().memory[0x1234] = 0x5A;
  computer().link.bank = 3;
  EXPECT_EQ(mon_read(MON_SPACE_COMPUTER, 0x71234), 0x5A) << "only the low 16 bits are passed";
  // The bank comes from the link at the time of the read, so changing link.bank is enough to
  // redirect it.
  EXPECT_EQ(computer().read_banks.back(), 3);
  mon_write(MON_SPACE_DISK9, 0x0300, 0x99);
  EXPECT_EQ(drive9().memory[0x0300], 0x99);
  EXPECT_EQ(output(), "");
}

TEST_F(MonitorCore, AnAbsentDriveSaysSoAndReadsZero) {
  const std::string message = "Korvo1541 emulation not supported for this machine.\n";
  EXPECT_EQ(mon_read(MON_SPACE_DISK8, 0x1000), 0);
  // Each output() call takes the text away, so the comparisons show that every single access
  // prints the message exactly once.
  EXPECT_EQ(output(), message);
  mon_write(MON_SPACE_DISK8, 0x1000, 1);
  EXPECT_EQ(output(), message);
  EXPECT_EQ(mon_get_register(MON_SPACE_DISK8, MON_REG_A), 0);
  EXPECT_EQ(output(), message);
  mon_set_register(MON_SPACE_DISK8, MON_REG_A, 1);
  EXPECT_EQ(output(), message);
  // The refused write to A must not leave a change flag behind.
  EXPECT_EQ(mon_take_reg_change(MON_SPACE_DISK8), 0);
}

TEST_F(MonitorCore, RegisterWritesAreNotedAndThePcIsSixteenBits) {
  // A is eight bits wide, so 0x1FF is stored as 0xFF.
  mon_set_register(MON_SPACE_COMPUTER, MON_REG_A, 0x1FF);
  EXPECT_EQ(computer().registers.a, 0xFF);
  EXPECT_EQ(mon_take_reg_change(MON_SPACE_COMPUTER), 1);
  EXPECT_EQ(mon_take_reg_change(MON_SPACE_COMPUTER), 0) << "taking clears the flag";
  // The computer's link has no pc_changed callback, so this write also covers a PC change with
  // nobody to tell.
  mon_set_register(MON_SPACE_COMPUTER, MON_REG_PC, 0x1C000);
  EXPECT_EQ(mon_get_register(MON_SPACE_COMPUTER, MON_REG_PC), 0xC000);
  mon_set_register(MON_SPACE_DISK9, MON_REG_PC, 0x0500);
  EXPECT_EQ(drive9().registers.pc, 0x0500u);
  EXPECT_EQ(drive9().pc_changes, 1) << "a drive recomputes its fetch bank";
  mon_set_register(MON_SPACE_DISK9, MON_REG_SP, 0xF0);
  EXPECT_EQ(mon_get_register(MON_SPACE_DISK9, MON_REG_SP), 0xF0);
  // Only a write to the PC calls pc_changed; setting SP leaves the count at 1.
  EXPECT_EQ(drive9().pc_changes, 1);
}

TEST_F(MonitorCore, EnteringShowsTheBannerAndThePromptAndEndOfInputCloses) {
  mon_state.caller_space = MON_SPACE_COMPUTER;
  // SetUp left the input empty, so the first prompt meets the end of input at once and the monitor
  // closes.
  mon_enter(0xE5CF);
  EXPECT_EQ(output(), "\n** Monitor\n(C:$e5cf) \n");
  EXPECT_EQ(mon_state.in_monitor, 0);
  EXPECT_EQ(mon_state.exit_request, MON_EXIT_NONE) << "no request is left for the next opening";
}

void note_signal(int) {}

TEST_F(MonitorCore, WhileOpenTheWindowSaysWhereTheMonitorIsAndSigintIsItsOwn) {
  struct sigaction mine = {}, previous = {};
  mine.sa_handler = note_signal;
  sigemptyset(&mine.sa_mask);
  // A recognisable handler is installed first, so that the check at the end can tell whether
  // mon_enter put it back.
  sigaction(SIGINT, &mine, &previous);
  mon_enter(0x1000);
  const video_text_cell *cells = video_text_cells();
  std::string first_row;
  // The cells keep their text after the monitor has closed, which lets the row be read here; it
  // ends at a zero character or at the last column.
  for (int i = 0; i < VIDEO_TEXT_COLUMNS && cells[i].character; i++) first_row += static_cast<char>(cells[i].character);
  EXPECT_EQ(first_row, "The monitor is open in the terminal.");
  EXPECT_EQ(vga_text_mode_active(), 0) << "back to the emulation's screen";
  struct sigaction after = {};
  // One call both restores the handler from before the test and fetches the one that mon_enter
  // left.
  sigaction(SIGINT, &previous, &after);
  EXPECT_EQ(after.sa_handler, note_signal) << "the program's own handler is back";
}

TEST_F(MonitorCore, AnEmptyLineRepeatsTheLastLineButNotAtFirst) {
  // The first empty line has nothing to repeat and gives no error, "xyzzy" gives one, and the last
  // empty line repeats it for the second. Three lines read and the end of input make four prompts.
  input("\nxyzzy\n\n");
  mon_enter(0x1000);
  const std::string text = output();
  EXPECT_EQ(count_of(text, "ERROR -- "), 2) << text;
  EXPECT_EQ(count_of(text, "(C:$1000) "), 4) << text;
}

TEST_F(MonitorCore, AssemblyModeShowsOnlyTheAssemblyAddress) {
  mon_state.asm_mode = 1;
  // The assembly address differs from the $1000 given to mon_enter, so the prompt shows which of
  // the two it uses.
  mon_state.asm_address = mon_addr_make(MON_SPACE_COMPUTER, 0xC000);
  mon_enter(0x1000);
  EXPECT_THAT(output(), HasSubstr("\n.c000  "));
  mon_state.asm_mode = 0;
}

TEST_F(MonitorCore, AnEmptyLineRepeatsADisplayAndLeavesAssemblyMode) {
  // The repeat runs the whole line again, addresses included, so $1000 is shown twice rather than
  // the bytes after it. The display ends at $1007 and leaves the dot at $1008, which is the
  // address in the prompts around assembly mode.
  input("m 1000 1007\n\na 1000\n\n");
  mon_enter(0x2000);
  const std::string text = output();
  EXPECT_EQ(count_of(text, ">C:1000 "), 2) << text;
  // The empty line after "a 1000" ends assembly mode: the next prompt is the space's again.
  EXPECT_THAT(text, HasSubstr("(C:$1008) .1000  (C:$1008) \n")) << text;
  EXPECT_EQ(mon_state.asm_mode, 0);
}

TEST_F(MonitorCore, ThePromptNamesTheDefaultSpaceAndItsDot) {
  mon_state.default_space = MON_SPACE_DISK9;
  // The dots are kept per space: entering at $1000 moves the computer's and leaves drive 9's at
  // $0300, which the prompt shows.
  mon_set_dot_address(MON_SPACE_DISK9, 0x0300);
  mon_enter(0x1000);
  EXPECT_THAT(output(), HasSubstr("(9:$0300) "));
  EXPECT_EQ(mon_addr_location(mon_dot_address(MON_SPACE_COMPUTER)), 0x1000)
      << "the caller's dot is its program counter";
}

TEST_F(MonitorCore, ALongLineIsReadWholeUpToItsLimit) {
  // 1100 characters: the first 1023 are the line, the rest is dropped, the next line is read.
  input(std::string(1100, 'q') + "\n");
  mon_enter(0x1000);
  // Had the 77 characters past the limit been taken as another line, there would be a second
  // error.
  EXPECT_EQ(count_of(output(), "ERROR -- "), 1);
}

TEST_F(MonitorCore, TheMonitorsOwnAccessesAreNotQueued) {
  mon_queue_load_hit(0x1000, MON_SPACE_COMPUTER);
  EXPECT_EQ(mon_load_queue[MON_SPACE_COMPUTER].count, 1);
  EXPECT_EQ(mon_state.load_pending, 1);
  // With in_monitor set, a hit is ignored; it is cleared again so that the hits below count.
  mon_state.in_monitor = 1;
  mon_queue_store_hit(0x1000, MON_SPACE_COMPUTER);
  mon_state.in_monitor = 0;
  EXPECT_EQ(mon_store_queue[MON_SPACE_COMPUTER].count, 0);
  // Three times the capacity is offered, and the count stops at MON_WATCH_QUEUE_SIZE instead of
  // running past the array.
  for (int i = 0; i < 3 * MON_WATCH_QUEUE_SIZE; i++) mon_queue_load_hit(0x2000 + i, MON_SPACE_DISK9);
  EXPECT_EQ(mon_load_queue[MON_SPACE_DISK9].count, MON_WATCH_QUEUE_SIZE) << "the queue is bounded";
  mon_queue_load_hit(0x1000, 7);  // no such space: nothing
  // One call empties the load queues of both spaces and clears the pending flag.
  mon_handle_watch_hits(0);
  EXPECT_EQ(mon_load_queue[MON_SPACE_COMPUTER].count, 0);
  EXPECT_EQ(mon_load_queue[MON_SPACE_DISK9].count, 0);
  EXPECT_EQ(mon_state.load_pending, 0);
}

}  // namespace
