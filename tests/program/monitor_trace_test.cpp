// Checkpoints and stepping in the whole program, on the computer and on drive
// 8: a command file on standard input drives the monitor sessions that the
// script and the checkpoints open, the transcript on standard output equals
// the expected file byte for byte, and the machine then goes on to READY. The
// monitor's block commands also reach an image made by cc1541 through the
// virtual drive of unit 8.
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "monitor_transcript.h"
#include "support/tempdir.h"
#include "support/testdata.h"
#include "tests/media/zfile_test_support.h"

using trel_test::read_file;
using trel_test::write_file;

namespace {

// The first session opens before autostart has loaded anything; by the last
// frame the program has run and BASIC is back at READY.
constexpr int FIRST_SESSION_FRAME = 100;
constexpr int LAST_FRAME = 600;

// 10 SYS2064 at $0801; at $0810 a loop calls the routine at $0830 five times
// with X from 5 down to 1, and the routine stores X into the border colour:
//   0810 LDX #$05 / 0812 JSR $0830 / 0815 DEX / 0816 BNE $0812 / 0818 RTS
//   0830 TXA / 0831 STA $D020 / 0834 RTS
std::string trace_program() {
  constexpr size_t LOAD_ADDRESS = 0x0801;
  constexpr size_t LOOP = 0x0810;
  constexpr size_t ROUTINE = 0x0830;
  constexpr size_t HEADER = 2;  // the load address in front of the bytes
  std::string prg("\x01\x08\x0b\x08\x0a\x00\x9e" "2064\x00\x00\x00", 14);
  prg.resize(HEADER + LOOP - LOAD_ADDRESS, '\0');
  prg += std::string("\xa2\x05\x20\x30\x08\xca\xd0\xfa\x60", 9);
  prg.resize(HEADER + ROUTINE - LOAD_ADDRESS, '\0');
  prg += std::string("\x8a\x8d\x20\xd0\x60", 5);
  return prg;
}

class MonitorTrace : public program_test::MonitorTranscript {
 protected:
  // trel headless with the options: one monitor session opened by the script
  // at FIRST_SESSION_FRAME, the screen written at LAST_FRAME; its standard
  // input from the file. The exit code.
  int run(const std::vector<std::string> &options, const std::string &input_file) {
    const std::string last = std::to_string(LAST_FRAME);
    return run_trel(options,
                    std::to_string(FIRST_SESSION_FRAME) + " monitor\n" + last + " screen screen.txt\n" + last +
                        " quit 0\n",
                    input_file);
  }
  int run_with_input(const std::vector<std::string> &options, const std::string &input) {
    write_file(dir_.file("input"), input);
    return run(options, dir_.file("input"));
  }
  std::string screen() const { return read_file(dir_.file("screen.txt")); }
  // The screen ends with READY. and nothing but blank lines below it.
  void expect_ready_at_last() const {
    const std::string text = screen();
    const size_t at = text.rfind("\nREADY.");
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.find_first_not_of(" \n", at + 7), std::string::npos) << text;
  }

};

// A breakpoint passed over twice by its ignore count, a tracepoint in the
// routine, a store watch on the border colour that stops only for X = 1;
// next over the JSR from the breakpoint on it, step, a step from the
// breakpoint on the JSR into the routine, one more step, and return.
TEST_F(MonitorTrace, CheckpointsAndSteppingOnTheComputer) {
  write_file(dir_.file("trace.prg"), trace_program());
  ASSERT_EQ(run({"-autostart", "trace.prg"}, std::string(TREL_PROGRAM_TEST_DIR) + "/monitor_trace.txt"), 0)
      << err();
  expect_transcript("monitor_trace.expected");
  expect_ready_at_last();
}

// Drive 8 runs its DOS's idle loop (without the idle trap, so the loop ends
// in its own jump): a breakpoint on the loop's jump back to its start, a step
// through the jump and one more; then a routine assembled into the
// drive's RAM, reached by moving its PC, stops at a breakpoint on its JSR and
// next runs the subroutine (X goes up by one) before the drive steps back into
// its ROM.
TEST_F(MonitorTrace, BreakpointAndStepsInDrive8sRom) {
  const std::string rom = trel_test::testdata_path("roms/c64/dos1541ii");
  TREL_REQUIRE_TESTDATA(rom);
  write_file(dir_.file("C64/d1541II"), read_file(rom));
  ASSERT_EQ(run({"-truedrive", "-drive8type", "1542", "-drive8idle", "0"},
                std::string(TREL_PROGRAM_TEST_DIR) + "/monitor_trace_drive.txt"),
            0)
      << err();
  expect_transcript("monitor_trace_drive.expected");
  expect_ready_at_last();
}

// bw writes a free block of an image made by cc1541 and br reads it back; br
// also reads the tool's own directory and file blocks. The image file changes
// in that one block only.
TEST_F(MonitorTrace, BlockWriteAndReadOnAnImageMadeByCc1541) {
  if (!zfile_test::have_program("cc1541")) GTEST_SKIP() << "program missing: cc1541";
  constexpr size_t BLOCK = 256;
  constexpr size_t TRACK_35_SECTOR_0 = 666 * BLOCK;  // 17 x 21 + 7 x 19 + 6 x 18 + 4 x 17 blocks before it
  const std::string text = "WRITTEN BY THE MONITOR";
  write_file(dir_.file("marker.prg"), std::string("\x01\x08\x0f\x08\x0a\x00\x97" "49152,42\x00\x00\x00", 18));
  ASSERT_EQ(program_test::spawn_in(dir_, {"cc1541", "-n", "CC1541 DISK", "-i", "cc", "-f", "marker", "-w",
                                          "marker.prg", "disk.d64"}),
            0)
      << err();
  const std::string before = read_file(dir_.file("disk.d64"));
  ASSERT_EQ(before.substr(TRACK_35_SECTOR_0, BLOCK), std::string(BLOCK, '\0')) << "the block is free";
  ASSERT_EQ(run_with_input({"-8", "disk.d64"}, "fill c000 c0ff 0\n"
                                               "> c000 \"" + text + "\"\n"
                                               "bw 23 0 c000\n"
                                               "br 23 0 c100\n"
                                               "m c100 c117\n"
                                               "br 12 1 c200\n"
                                               "m c200 c20f\n"
                                               "br 1 0\n"),
            0)
      << err();
  const char *const lines[] = {
      "Write data from address $c000 to track 35 sector 0\n",
      "Read track 35 sector 0 into address $c100\n",
      ">C:c100  57 52 49 54  54 45 4e 20  42 59 20 54  48 45 20 4d   WRITTEN BY THE M\n"
      ">C:c110  4f 4e 49 54  4f 52 00 00                             ONITOR..\n",
      "Read track 18 sector 1 into address $c200\n",
      ">C:c200  00 ff 82 01  00 4d 41 52  4b 45 52 a0  a0 a0 a0 a0   .....MARKER.....\n",
      ">0000  00 13 01 08  0f 08 0a 00  97 34 39 31  35 32 2c 34\n"
      ">0010  32 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00\n",
  };
  const std::string transcript = out();
  size_t at = 0;
  for (const char *line : lines) {
    at = transcript.find(line, at);
    ASSERT_NE(at, std::string::npos) << line << "\n" << transcript;
  }
  std::string after = before;
  after.replace(TRACK_35_SECTOR_0, text.size(), text);
  EXPECT_TRUE(read_file(dir_.file("disk.d64")) == after) << "only the written block changed";
  expect_ready_at_last();
}

}  // namespace
