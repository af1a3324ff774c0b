// The monitor in a whole headless run: the script's `monitor` command opens it
// between two instructions, its console is the standard input and output, and
// the end of the input closes it as x does.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "boot_dir.h"
#include "support/tempdir.h"

using trel_test::read_file;
using trel_test::TempDir;
using trel_test::write_file;

namespace {

class MonitorProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = program_test::prepare_boot_dir(dir_, &exe_);
    if (!missing.empty()) GTEST_SKIP() << "test data missing: " << missing;
  }

  // trel headless with the script, the command lines on its standard input;
  // the exit code.
  int run(const std::string &script, const std::string &commands) {
    write_file(dir_.file("script"), script);
    write_file(dir_.file("commands"), commands);
    return program_test::spawn_in(dir_, {exe_}, {"TREL_HOST=headless", "TREL_SCRIPT=" + dir_.file("script")},
                                  dir_.file("commands"));
  }

  // What the monitor printed: from its banner on.
  std::string transcript() {
    const std::string out = read_file(dir_.file("stdout"));
    const size_t at = out.find("\n** Monitor\n");
    return at == std::string::npos ? std::string() : out.substr(at);
  }

  TempDir dir_;
  std::string exe_;
};

TEST_F(MonitorProgram, EndOfInputClosesTheMonitorAndTheMachineGoesOn) {
  ASSERT_EQ(run("150 monitor\n300 screen screen.txt\n301 quit 0\n", ""), 0) << read_file(dir_.file("stderr"));
  const std::string text = transcript();
  // Opened for the computer at its program counter, in the Kernal's wait for a
  // key: "(C:$e5cf) " or near it; then the newline of the end of input.
  const std::string head = "\n** Monitor\n(C:$e";
  ASSERT_EQ(text.substr(0, head.size()), head) << text;
  const std::string pc = text.substr(head.size(), 3);
  EXPECT_EQ(pc.find_first_not_of("0123456789abcdef"), std::string::npos) << text;
  EXPECT_EQ(text.substr(head.size() + 3, 3), ") \n") << text;
  EXPECT_NE(read_file(dir_.file("screen.txt")).find("READY."), std::string::npos);
}

TEST_F(MonitorProgram, QuitEndsTheProgramWithZero) {
  EXPECT_EQ(run("150 monitor\n300 quit 7\n", "quit\n"), 0) << read_file(dir_.file("stderr"));
  EXPECT_NE(transcript().find("** Monitor\n(C:$"), std::string::npos);
}

TEST_F(MonitorProgram, ABreakpointStopsTheMachineAndNextGoesOverTheJsrThere) {
  // The interrupt routine begins with JSR $FFEA (the clock); next stops after it.
  ASSERT_EQ(run("150 monitor\n300 screen screen.txt\n301 quit 0\n", "break ea31\nx\nnext\ndelete\nx\n"), 0)
      << read_file(dir_.file("stderr"));
  const std::string text = transcript();
  const size_t set = text.find("BREAK: 1 A:$ea31   enabled\n");
  const size_t hit = text.find("#1 (Break) ", set);
  const size_t at_break = text.find("** Monitor\n(C:$ea31) ", hit);
  const size_t after_jsr = text.find("** Monitor\n(C:$ea34) ", at_break);
  const size_t deleted = text.find("Deleting all breakpoints\n", after_jsr);
  EXPECT_NE(set, std::string::npos) << text;
  EXPECT_NE(hit, std::string::npos) << text;
  EXPECT_NE(at_break, std::string::npos) << text;
  EXPECT_NE(after_jsr, std::string::npos) << text;
  EXPECT_NE(deleted, std::string::npos) << text;
  EXPECT_EQ(text.find("** Monitor", after_jsr + 1), std::string::npos) << "no stop after the delete\n" << text;
  EXPECT_NE(read_file(dir_.file("screen.txt")).find("READY."), std::string::npos);
}

TEST_F(MonitorProgram, AWatchedStoreStopsAfterTheInstructionThatMadeIt) {
  // The interrupt routine counts the jiffy clock at $A0-$A2.
  ASSERT_EQ(run("150 monitor\n300 screen screen.txt\n301 quit 0\n", "watch store a2\nx\ndelete\nx\n"), 0)
      << read_file(dir_.file("stderr"));
  const std::string text = transcript();
  ASSERT_NE(text.find("WATCH: 1 A:$00a2 store   enabled\n"), std::string::npos) << text;
  const std::string hit = "#1 (Watch-store) .C:";
  const size_t at = text.find(hit);
  ASSERT_NE(at, std::string::npos) << text;
  // The monitor opens once, at the instruction the hit line shows.
  const std::string pc = text.substr(at + hit.size(), 4);
  const size_t opened = text.find("\n** Monitor\n(C:$" + pc + ") ", at);
  EXPECT_NE(opened, std::string::npos) << text;
  EXPECT_EQ(text.find("** Monitor", opened + 2), std::string::npos) << text;
  EXPECT_NE(text.find("Deleting all breakpoints\n"), std::string::npos) << text;
  EXPECT_NE(read_file(dir_.file("screen.txt")).find("READY."), std::string::npos);
}

}  // namespace
