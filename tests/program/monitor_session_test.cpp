// The monitor in the whole program: a command file on standard input drives
// headless sessions opened by the script's monitor command, and the transcript
// on standard output is compared byte for byte; the machine goes on afterwards.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "boot_dir.h"
#include "support/tempdir.h"
#include "tests/media/vdrive_test_support.h"

using trel_test::read_file;
using trel_test::TempDir;
using trel_test::write_file;

namespace {

std::string program_file(const char *name) { return read_file(std::string(TREL_PROGRAM_TEST_DIR) + "/" + name); }

class MonitorSession : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = program_test::prepare_boot_dir(dir_, &exe_);
    if (!missing.empty()) GTEST_SKIP() << "test data missing: " << missing;
  }

  // trel headless with the script, its standard input from the file and the
  // extra arguments; the exit code.
  int run(const std::string &script, const std::string &input_file, const std::vector<std::string> &args = {}) {
    write_file(dir_.file("script"), script);
    std::vector<std::string> argv = {exe_};
    argv.insert(argv.end(), args.begin(), args.end());
    return program_test::spawn_in(dir_, argv, {"TREL_HOST=headless", "TREL_SCRIPT=" + dir_.file("script")},
                                  input_file);
  }
  int run_with_input(const std::string &script, const std::string &input, const std::vector<std::string> &args = {}) {
    write_file(dir_.file("input"), input);
    return run(script, dir_.file("input"), args);
  }
  std::string out() const { return read_file(dir_.file("stdout")); }
  // Checks that what the monitor printed, from its first banner on, is the
  // expected file byte for byte, and that nothing of the monitor follows it.
  void expect_transcript(const char *expected_file) const {
    const std::string expected = program_file(expected_file);
    const std::string text = out();
    const size_t at = text.find("\n** Monitor\n");
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.substr(at, expected.size()), expected);
    EXPECT_EQ(text.find("(C:$", at + expected.size()), std::string::npos) << text.substr(at + expected.size());
  }
  std::string err() const { return read_file(dir_.file("stderr")); }
  bool screen_shows_ready(const std::string &name) const {
    return read_file(dir_.file(name)).find("\nREADY.") != std::string::npos;
  }

  TempDir dir_;
  std::string exe_;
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
