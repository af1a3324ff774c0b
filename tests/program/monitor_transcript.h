// Shared by the monitor's whole-program tests: trel headless with a script and
// a command file on its standard input, and the transcript it prints compared
// with an expected file of this folder.
#pragma once
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "boot_dir.h"
#include "support/tempdir.h"

namespace program_test {

// A file of this test folder, whole.
inline std::string program_file(const char *name) {
  return trel_test::read_file(std::string(TREL_PROGRAM_TEST_DIR) + "/" + name);
}

class MonitorTranscript : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = prepare_boot_dir(dir_, &exe_);
    if (!missing.empty()) GTEST_SKIP() << "test data missing: " << missing;
  }

  // trel headless with the arguments and the script, its standard input from
  // the file; the exit code.
  int run_trel(const std::vector<std::string> &args, const std::string &script, const std::string &input_file) {
    trel_test::write_file(dir_.file("script"), script);
    std::vector<std::string> argv = {exe_};
    argv.insert(argv.end(), args.begin(), args.end());
    return spawn_in(dir_, argv, {"TREL_HOST=headless", "TREL_SCRIPT=" + dir_.file("script")}, input_file);
  }
  // The same with the input given as text.
  int run_trel_with_input(const std::vector<std::string> &args, const std::string &script,
                          const std::string &input) {
    trel_test::write_file(dir_.file("input"), input);
    return run_trel(args, script, dir_.file("input"));
  }
  std::string out() const { return trel_test::read_file(dir_.file("stdout")); }
  std::string err() const { return trel_test::read_file(dir_.file("stderr")); }
  // What the monitor printed from its first banner on is the expected file
  // byte for byte, and neither a session nor a prompt follows it.
  void expect_transcript(const char *expected_file) const {
    const std::string expected = program_file(expected_file);
    const std::string text = out();
    const size_t at = text.find("\n** Monitor\n");
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.substr(at, expected.size()), expected);
    const std::string rest = text.substr(std::min(text.size(), at + expected.size()));
    EXPECT_EQ(rest.find("** Monitor"), std::string::npos) << rest;
    EXPECT_EQ(rest.find("(C:$"), std::string::npos) << rest;
  }

  trel_test::TempDir dir_;
  std::string exe_;
};

}  // namespace program_test
