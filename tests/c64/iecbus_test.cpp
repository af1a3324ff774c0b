// The C64 side of the serial bus and the parallel cable against a stub drive
// side: the lines without drives, ATN edges to 1541 and 1581 drives, the
// wired AND with a drive's outputs and its ATN acknowledge, the 2031 taking
// no part, the drives caught up first (through the drives' calls or straight
// through their runners), and the parallel bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "c64/iecbus.h"
#include "c64/maincpu.h"

namespace {

// The stub drive side: index 0 stands for drive 8 and index 1 for drive 9. Each call is appended
// as text, so a test can compare both which calls were made and their order.
struct stub_drives {
  int enabled[2];
  int type[2];
  std::vector<std::string> calls;
} stub;

int stub_enabled(int d) { return stub.enabled[d]; }
int stub_type(int d) { return stub.type[d]; }
void stub_execute(int d, uint32_t clk) {
  stub.calls.push_back("run" + std::to_string(d) + "@" + std::to_string(clk));
}
void stub_signal(int d, int line, int level) {
  stub.calls.push_back("via" + std::to_string(d) + " line" + std::to_string(line) + "=" +
                       std::to_string(level));
}
void stub_flag(int d) { stub.calls.push_back("flag" + std::to_string(d)); }

// Runners as the machine's set-up gives them: each records its call and
// leaves its drive caught up to the clock it was run to.
struct stub_runners {
  // The clock each drive has reached. stub_runner hands out a pointer to it, so the port sees a
  // test's changes directly.
  uint32_t caught_up[2];
  int offered[2];  // 0: the drive has no runner
} runners;

// A runner gets only a clock, so the drive number is a template argument and each drive has its
// own plain function.
template <int D>
void runner_execute(uint32_t clk) {
  stub.calls.push_back("direct" + std::to_string(D) + "@" + std::to_string(clk));
  runners.caught_up[D] = clk;
}
int stub_runner(int d, iecbus_drive_runner *out) {
  // -1 tells the port that this drive has no runner; out is left unwritten.
  if (!runners.offered[d]) return -1;
  *out = {.execute = d == 0 ? runner_execute<0> : runner_execute<1>, .caught_up = &runners.caught_up[d]};
  return 0;
}
// Differs from stub_execute only in its address, which is what the stands_for comparison needs.
void other_execute(int, uint32_t) {}

// CIA2's port A pins: ATN, CLK and DATA outputs (1 = pulled low by the C64);
// the writer gets their complement.
uint8_t port_a(bool atn, bool clk, bool data) {
  // ATN and CLK pulled give pins 0x18, so the writer receives 0xE7: a 0 bit means the C64 holds
  // that line low.
  const uint8_t pins = static_cast<uint8_t>((atn ? 0x08 : 0) | (clk ? 0x10 : 0) | (data ? 0x20 : 0));
  return static_cast<uint8_t>(~pins);
}

// Lines, cable bytes and call records are globals, so they are reset on both sides of a test, and
// no stub stays installed afterwards.
class IecBus : public ::testing::Test {
 protected:
  void SetUp() override {
    iecbus_reset_lines();
    parcable_reset();
    stub = {{0, 0}, {0, 0}, {}};
    runners = {{0, 0}, {1, 1}};
    iecbus_drives = {stub_enabled, stub_type, stub_execute, stub_signal, stub_flag};
    maincpu_clock = 5000;
  }
  void TearDown() override {
    iecbus_drives = iecbus_drive_calls{};
    iecbus_runners = iecbus_runner_calls{};
    iecbus_reset_lines();
    parcable_reset();
  }
  // Type 0 switches a drive off. The outputs start at 0xFF, everything released, and the writer is
  // picked after the stubs change because it depends on which drives are enabled. Clearing the
  // calls last leaves a test only its own.
  static void use_drives(int type8, int type9) {
    stub.enabled[0] = type8 != 0;
    stub.type[0] = type8;
    stub.enabled[1] = type9 != 0;
    stub.type[1] = type9;
    iecbus_state_ptr()->drive0_lines = iecbus_state_ptr()->drive0_output = 0xFF;
    iecbus_state_ptr()->drive1_lines = iecbus_state_ptr()->drive1_output = 0xFF;
    iecbus_pick_c64_writer();
    stub.calls.clear();
  }
};

// Bit 6 of the value read is CLK and bit 7 is DATA, 1 meaning high. Pulling ATN and CLK leaves
// 0x80, pulling DATA alone leaves 0x40; ATN does not show in the result.
TEST_F(IecBus, WithoutDrivesTheC64ReadsItsOwnClkAndData) {
  EXPECT_EQ(iecbus_pick_c64_writer(), 0);
  iecbus_c64_write(port_a(false, false, false));
  EXPECT_EQ(iecbus_c64_read(), 0xC0);
  iecbus_c64_write(port_a(true, true, false));
  EXPECT_EQ(iecbus_c64_read(), 0x80);
  iecbus_c64_write(port_a(false, false, true));
  EXPECT_EQ(iecbus_c64_read(), 0x40);
  EXPECT_TRUE(stub.calls.empty());
  EXPECT_EQ(iecbus_offered_buses(), 3);
}

TEST_F(IecBus, WriterFollowsTheEnabledDrives) {
  // The index has bit 0 for drive 8 and bit 1 for drive 9, whatever their types: 1571 with 2031
  // gives 3.
  const struct {
    int type8, type9, index;
  } rows[] = {{0, 0, 0}, {1541, 0, 1}, {0, 1581, 2}, {1571, 2031, 3}};
  for (const auto &r : rows) {
    use_drives(r.type8, r.type9);
    EXPECT_EQ(iecbus_writer_index, r.index);
  }
}

TEST_F(IecBus, AtnEdgesReachA1541OnceEach) {
  use_drives(1541, 0);
  iecbus_c64_write(port_a(true, false, false));
  EXPECT_EQ(stub.calls, (std::vector<std::string>{"run0@5000", "via0 line0=1"}));
  stub.calls.clear();
  // Only CLK changes here. The drive is still caught up, but the signal depends on ATN differing
  // from the previous write.
  iecbus_c64_write(port_a(true, true, false));
  EXPECT_EQ(stub.calls, (std::vector<std::string>{"run0@5000"})) << "the same ATN again";
  stub.calls.clear();
  maincpu_clock = 5100;
  iecbus_c64_write(port_a(false, true, false));
  EXPECT_EQ(stub.calls, (std::vector<std::string>{"run0@5100", "via0 line0=0"}));
  // Mask 0x85 keeps ATN (bit 7), CLK (bit 2) and DATA (bit 0), with 1 for high, so CLK low alone
  // gives 0x81.
  EXPECT_EQ(iecbus_drive0_in() & 0x85, 0x81) << "ATN high, CLK low, DATA high";
}

TEST_F(IecBus, A1581GetsAFlagPulseWhenAtnGoesLow) {
  use_drives(0, 1581);
  iecbus_c64_write(port_a(true, false, false));
  EXPECT_EQ(stub.calls, (std::vector<std::string>{"run1@5000", "flag1"}));
  stub.calls.clear();
  // ATN going high still catches the drive up but gives no pulse, unlike a 1541, which is
  // signalled on both edges.
  iecbus_c64_write(port_a(false, false, false));
  EXPECT_EQ(stub.calls, (std::vector<std::string>{"run1@5000"}));
}

// An enabled 2031 is still run up to the clock, but it gets no ATN signal and its output byte is
// left out of the wired AND.
TEST_F(IecBus, Drive2031TakesNoPart) {
  use_drives(2031, 0);
  iecbus_state_ptr()->drive0_output = 0x00;  // would pull CLK and DATA as a 1541
  iecbus_c64_write(port_a(true, false, false));
  EXPECT_EQ(stub.calls, (std::vector<std::string>{"run0@5000"}));
  EXPECT_EQ(iecbus_c64_read() & 0xC0, 0xC0);
}

// In a drive's output byte, bit 1 set releases DATA, bit 3 set releases CLK and bit 4 is the
// acknowledge. A 1541 also holds DATA low while bit 4 differs from ATN: with ATN high, 0x1A leaves
// both lines high, while 0x0A clears bit 4 and the C64 reads 0x40.
TEST_F(IecBus, WiredAndWithTheDrivesOutputsAndAcknowledge) {
  use_drives(1541, 1541);
  iecbus_c64_write(port_a(false, false, false));  // everything released, ATN high
  // Drive 8: CLK released, DATA released, acknowledge (p bit 4) matching ATN.
  iecbus_set_drive0_out(0x1A);
  EXPECT_EQ(iecbus_c64_read() & 0xC0, 0xC0);
  // The acknowledge differs from ATN: DATA held low, DATA output released.
  iecbus_set_drive0_out(0x0A);
  EXPECT_EQ(iecbus_c64_read() & 0xC0, 0x40);
  // A released drive 9 acknowledges ATN high; set to acknowledge ATN low it
  // holds DATA until ATN goes low, which then matches both acknowledges.
  iecbus_set_drive1_out(0x0A);
  EXPECT_EQ(iecbus_c64_read() & 0xC0, 0x40);
  iecbus_c64_write(port_a(true, false, false));
  EXPECT_EQ(iecbus_c64_read() & 0xC0, 0xC0);
  // Drive 9 pulls CLK.
  iecbus_set_drive1_out(0x02 | 0x00);
  EXPECT_EQ(iecbus_c64_read() & 0x40, 0x00);
  EXPECT_EQ(iecbus_drive1_in() & 0x04, 0x00);
  EXPECT_EQ(iecbus_drive0_in() & 0x80, 0x00) << "both drives see ATN low";
  // Reading catches both drives up, drive 8 first.
  stub.calls.clear();
  iecbus_c64_read();
  EXPECT_EQ(stub.calls, (std::vector<std::string>{"run0@5000", "run1@5000"}));
}

// With the same 0x0A a 1541 would hold DATA while ATN is high. The 1581 does so only once ATN is
// low too, so the reading goes from 0xC0 to 0x40.
TEST_F(IecBus, A1581HoldsDataWhileBothAtnAndAcknowledgeAreLow) {
  use_drives(1581, 0);
  iecbus_state_ptr()->drive0_output = 0x0A;  // CLK, DATA released; acknowledge 0
  iecbus_c64_write(port_a(false, false, false));
  EXPECT_EQ(iecbus_c64_read() & 0xC0, 0xC0);
  iecbus_c64_write(port_a(true, false, false));
  EXPECT_EQ(iecbus_c64_read() & 0xC0, 0x40);
}

// The calls are not cleared between the load and the write, so the single run expected also shows
// that the load reached no drive.
TEST_F(IecBus, LoadingTheLinesSignalsNothing) {
  use_drives(1541, 0);
  iecbus_c64_load_lines(port_a(true, false, false));
  EXPECT_EQ(iecbus_state_ptr()->c64_outputs & 0x10, 0);
  iecbus_c64_write(port_a(true, false, false));
  EXPECT_EQ(stub.calls, (std::vector<std::string>{"run0@5000"})) << "ATN was already low";
}

// A runner is skipped only when its drive stands exactly at the clock. A drive at 5001 with the
// clock at 5000 is still run, so the check is for inequality, not for being behind.
TEST_F(IecBus, PortRunsTheEnabledDrivesThroughTheirRunners) {
  const struct {
    const char *name;
    int type8, type9;
    uint32_t caught_up8, caught_up9;
    std::vector<std::string> runs;  // at a read and at a write of port A
  } rows[] = {
      {"drive 8 behind", 1541, 0, 4990, 0, {"direct0@5000"}},
      {"drive 9 behind", 0, 1581, 0, 4990, {"direct1@5000"}},
      {"both behind, drive 8 first", 1541, 1571, 4990, 4991, {"direct0@5000", "direct1@5000"}},
      {"drive 8 caught up", 1541, 1541, 5000, 4990, {"direct1@5000"}},
      {"both caught up", 1541, 1541, 5000, 5000, {}},
      {"drive 8 past the clock", 1541, 0, 5001, 0, {"direct0@5000"}},
  };
  iecbus_drives.execute = stub_execute;
  // The runners replace the drives' execute call only while stands_for is that same function, so
  // both are set to stub_execute before use_drives picks the writer.
  iecbus_runners = {.stands_for = stub_execute, .runner = stub_runner};
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    use_drives(r.type8, r.type9);
    runners.caught_up[0] = r.caught_up8;
    runners.caught_up[1] = r.caught_up9;
    iecbus_c64_read();
    EXPECT_EQ(stub.calls, r.runs) << "read";
    stub.calls.clear();
    // The read moved each drive it ran up to the clock, so the starting values are put back;
    // otherwise the write would find nothing to run.
    runners.caught_up[0] = r.caught_up8;
    runners.caught_up[1] = r.caught_up9;
    iecbus_c64_write(port_a(false, true, false));
    EXPECT_EQ(stub.calls, r.runs) << "write";
    EXPECT_EQ(iecbus_c64_read() & 0x40, 0) << "the C64's CLK after the write";
  }
}

// Both drives reach the write's clock before either one learns of the edge, so neither is
// signalled while still at an earlier time. The 1541 then gets a line level and the 1581 a flag
// pulse.
TEST_F(IecBus, WriteRunsTheDrivesBeforeTheyGetTheAtnEdge) {
  iecbus_runners = {.stands_for = stub_execute, .runner = stub_runner};
  use_drives(1541, 1581);
  runners.caught_up[0] = runners.caught_up[1] = 4000;
  iecbus_c64_write(port_a(true, false, false));
  EXPECT_EQ(stub.calls, (std::vector<std::string>{"direct0@5000", "direct1@5000", "via0 line0=1", "flag1"}));
}

// One enabled drive without a runner is enough to send both through iecbus_drives.execute; the two
// roads are not mixed.
TEST_F(IecBus, WithoutRunnersForEveryDriveThePortGoesThroughTheDrivesCalls) {
  const struct {
    const char *name;
    iecbus_runner_calls calls;
    int offered8, offered9;
  } rows[] = {
      {"no runners", {nullptr, nullptr}, 1, 1},
      {"runners of another execute", {other_execute, stub_runner}, 1, 1},
      {"drive 9 has none", {stub_execute, stub_runner}, 1, 0},
      {"drive 8 has none", {stub_execute, stub_runner}, 0, 1},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    iecbus_runners = r.calls;
    runners.offered[0] = r.offered8;
    runners.offered[1] = r.offered9;
    use_drives(1541, 1541);
    // Both drives already stand at the clock, yet the calls below are expected: the drives' own
    // execute is called without looking at caught_up.
    runners.caught_up[0] = runners.caught_up[1] = 5000;
    iecbus_c64_read();
    EXPECT_EQ(stub.calls, (std::vector<std::string>{"run0@5000", "run1@5000"})) << "read";
    stub.calls.clear();
    iecbus_c64_write(port_a(false, false, false));
    EXPECT_EQ(stub.calls, (std::vector<std::string>{"run0@5000", "run1@5000"})) << "write";
  }
}

TEST_F(IecBus, RunnersFollowTheDrivesSwitchedOnAndOff) {
  iecbus_runners = {.stands_for = stub_execute, .runner = stub_runner};
  use_drives(1541, 1541);
  stub.enabled[0] = 0;
  // Switching a drive on or off reaches the port only when the writer is picked again.
  iecbus_pick_c64_writer();
  iecbus_c64_read();
  EXPECT_EQ(stub.calls, (std::vector<std::string>{"direct1@5000"})) << "drive 8 switched off";
  stub.calls.clear();
  stub.enabled[0] = 1;
  stub.enabled[1] = 0;
  iecbus_pick_c64_writer();
  maincpu_clock = 5100;
  iecbus_c64_read();
  EXPECT_EQ(stub.calls, (std::vector<std::string>{"direct0@5100"})) << "drive 9 switched off";
  stub.calls.clear();
  iecbus_reset_lines();
  iecbus_c64_read();
  EXPECT_TRUE(stub.calls.empty()) << "lines reset: no drive on the port";
}

TEST_F(IecBus, ParallelCable) {
  // Without a drive the cable reads 0 and drops what is written; with an idle drive it reads 0xFF.
  EXPECT_EQ(parcable_c64_read(), 0) << "no drive";
  parcable_c64_write(0x12);
  EXPECT_EQ(parcable_bytes(0), 0xFF) << "not stored without a drive";
  parcable_c64_strobe();
  EXPECT_TRUE(stub.calls.empty());

  use_drives(1541, 0);
  EXPECT_EQ(parcable_c64_read(), 0xFF);
  parcable_drive0_write(0x3C, 0);
  EXPECT_EQ(parcable_c64_read(), 0x3C);
  parcable_c64_write(0xF0);
  // The two sides are ANDed: the C64's 0xF0 with the drive's 0x3C gives 0x30.
  EXPECT_EQ(parcable_drive_read(0), 0x30);
  stub.calls.clear();
  parcable_c64_strobe();
  // The drive is caught up before the strobe. The signal goes out under both numbers, 0 and 1,
  // although only drive 8 is enabled.
  EXPECT_EQ(stub.calls,
            (std::vector<std::string>{"run0@5000", "via0 line2=0", "via1 line2=0"}));
  parcable_c64_load(0x0F);
  EXPECT_EQ(parcable_bytes(0), 0x0F);
}

}  // namespace
