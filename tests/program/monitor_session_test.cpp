// The monitor in the whole program: a command file on standard input drives
// headless sessions opened by the script's monitor command, and the transcript
// on standard output is compared byte for byte; the machine goes on afterwards.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "monitor/file_size_limit.h"
#include "monitor_transcript.h"
#include "support/tempdir.h"
#include "tests/media/vdrive_test_support.h"

using trel_test::read_file;
using trel_test::write_file;

namespace {

using program_test::program_file;

class MonitorSession : public program_test::MonitorTranscript {
 protected:
  // trel headless with the script, its standard input from the file and the
  // extra arguments; the exit code.
  int run(const std::string &script, const std::string &input_file, const std::vector<std::string> &args = {}) {
    return run_trel(args, script, input_file);
  }
  int run_with_input(const std::string &script, const std::string &input, const std::vector<std::string> &args = {}) {
    return run_trel_with_input(args, script, input);
  }
  bool screen_shows_ready(const std::string &name) const {
    return read_file(dir_.file(name)).find("\nREADY.") != std::string::npos;
  }

};

// Every memory and machine-state command, the register commands, the radix,
// syntax errors with their carets and the help texts; goto closes the first
// session, x the second and the end of the input the third.
TEST_F(MonitorSession, GoldenSession) {
  ASSERT_EQ(run("150 monitor\n200 monitor\n250 monitor\n300 screen screen.txt\n300 quit 0\n",
                std::string(TREL_PROGRAM_TEST_DIR) + "/monitor_session.txt"),
            0)
      << err();
  expect_transcript("monitor_session.expected");
  EXPECT_TRUE(screen_shows_ready("screen.txt")) << read_file(dir_.file("screen.txt"));
  const std::string prog = read_file(dir_.file("prog"));
  ASSERT_EQ(prog.size(), 2u + 0x50);
  EXPECT_EQ(prog.substr(0, 5), std::string("\x00\x10" "ABC", 5));
  EXPECT_EQ(read_file(dir_.file("raw")), "HELLO");
  EXPECT_NE(err().find("missing: No such file or directory\n"), std::string::npos) << err();
}

// A snapshot that cannot be written (no such folder; a full disk) says so on
// the monitor's console, and no part of it is left behind.
TEST_F(MonitorSession, ADumpThatFailsSaysSo) {
  constexpr rlim_t ROOM = 32 * 1024;  // less than the computer's RAM alone
  struct dump_case {
    const char *name;
    bool full;
  };
  for (const dump_case &c : {dump_case{"nowhere/snap", false}, dump_case{"snap", true}}) {
    SCOPED_TRACE(c.name);
    const std::string input = std::string("dump \"") + c.name + "\"\n";
    int rc;
    if (c.full) {
      mon_test::FileSizeLimit full(ROOM);
      rc = run_with_input("150 monitor\n200 quit 0\n", input);
    } else {
      rc = run_with_input("150 monitor\n200 quit 0\n", input);
    }
    ASSERT_EQ(rc, 0) << err();
    EXPECT_NE(out().find(std::string("\n(C:$")), std::string::npos) << out();
    EXPECT_NE(out().find(std::string(") Saving snapshot `") + c.name + "' failed"), std::string::npos) << out();
    for (const auto &entry : std::filesystem::directory_iterator(dir_.path()))
      EXPECT_EQ(entry.path().filename().string().rfind("snap", 0), std::string::npos) << entry.path();
  }
}

TEST_F(MonitorSession, QuitEndsTheProgramAtOnce) {
  ASSERT_EQ(run_with_input("150 monitor\n200 screen screen.txt\n300 quit 5\n", "quit\n"), 0) << err();
  EXPECT_NE(out().find("\n** Monitor\n(C:$"), std::string::npos) << out();
  EXPECT_FALSE(std::filesystem::exists(dir_.file("screen.txt"))) << "no frame ran after quit";
}

// Labels, command files, snapshots and the disk of unit 8 in one session (the
// track of the header block, 18, is $12 in the default radix).
TEST_F(MonitorSession, LabelsCommandFilesAndTheDisk) {
  write_file(dir_.file("disk.d64"), vdrive_test::blank_image(vdrive_test::layout_1541, "MONITOR DISK", "MD"));
  write_file(dir_.file("commands"), "al c000 .data\nm c000 c003\nstop\nm c004\n");
  const std::string input =
      "br 12 0\n"
      "br 12 0 c000\n"
      "@ N:RENAMED,RN\n"
      "br 12 0 c100\n"
      "m c190 c197\n"
      "bw 1 0 c100\n"
      "al 1000 .start\n"
      "al 1000 .other\n"
      "al 2000 .start\n"
      "shl\n"
      "dl .start\n"
      "shl\n"
      "record \"recorded\"\n"
      "m c000 c003\n"
      "stop\n"
      "pb \"commands\"\n"
      "sl \"labels\"\n"
      "dl .data\n"
      "dl .other\n"
      "ll \"labels\"\n"
      "shl\n"
      "pb \"none\"\n"
      "dump \"snap\"\n"
      "> c000 ff\n"
      "undump \"snap\"\n"
      "m c000 c000\n"
      "cd nowhere\n";
  ASSERT_EQ(run_with_input("150 monitor\n300 screen screen.txt\n300 quit 0\n", input, {"-8", "disk.d64"}), 0) << err();
  expect_transcript("monitor_disk_session.expected");
  EXPECT_EQ(read_file(dir_.file("recorded")), "m c000 c003\nstop\n");
  EXPECT_EQ(read_file(dir_.file("labels")), "al C:c000 .data\nal C:1000 .other\nal C:1000 .start\n");
  EXPECT_TRUE(screen_shows_ready("screen.txt")) << read_file(dir_.file("screen.txt"));
  // Block 1/0 of the image now holds the renamed header block.
  const std::string image = read_file(dir_.file("disk.d64"));
  EXPECT_EQ(image.substr(256 * 357 + 0x90, 7), "RENAMED");
  EXPECT_EQ(image.substr(0x90, 7), "RENAMED");
}

}  // namespace
