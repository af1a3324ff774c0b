// Shared by the compressed-file layer's tests: outside programs, folder
// listings and a fixture whose temporary files land in a folder of its own.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/util.h"
#include "media/zfile.h"
#include "support/log_capture.h"
#include "support/tempdir.h"

namespace zfile_test {

// Where the program is found along PATH, or "".
inline std::string program_path(const std::string &program) {
  const char *path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string candidate = dirs.substr(start, end - start) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

// The program is found along PATH.
inline bool have_program(const std::string &program) { return !program_path(program).empty(); }

// Runs the argument vector (args[0] the program), standard output to out_file
// when given; the exit status, or -1.
inline int run(std::vector<std::string> args, const std::string &out_file = "") {
  std::vector<char *> argv;
  for (std::string &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return command_run_redirected(argv[0], argv.data(), out_file.empty() ? nullptr : out_file.c_str(),
                                "/dev/null");
}

// The names in a folder, sorted.
inline std::vector<std::string> list_dir(const std::string &dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto &e : std::filesystem::directory_iterator(dir, ec))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Temporary files go to tmp() (TMPDIR) for the test; the layer's list is
// emptied afterwards; the log is captured.
class ZFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *old = std::getenv("TMPDIR");
    had_tmpdir_ = old != nullptr;
    if (old) old_tmpdir_ = old;
    tmp_ = dir_.file("tmp");
    mkdir(tmp_.c_str(), 0700);
    setenv("TMPDIR", tmp_.c_str(), 1);
  }
  void TearDown() override {
    zfile_close_all();
    if (had_tmpdir_)
      setenv("TMPDIR", old_tmpdir_.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }

  const std::string &tmp() const { return tmp_; }
  std::vector<std::string> temp_files() const { return list_dir(tmp_); }

  trel_test::TempDir dir_;
  trel_test::LogCapture log_;

 private:
  std::string tmp_;
  std::string old_tmpdir_;
  bool had_tmpdir_ = false;
};

}  // namespace zfile_test
