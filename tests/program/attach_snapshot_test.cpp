// A machine snapshot names the disk image of each unit; loading it says in
// the log which image it used and attaches nothing, so the disk now in the
// drive stays there.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/tempdir.h"
#include "support/testdata.h"
#include "tests/media/vdrive_test_support.h"

extern char **environ;

namespace {

namespace fs = std::filesystem;
using trel_test::read_file;
using trel_test::write_file;

class AttachSnapshot : public ::testing::Test {
 protected:
  void SetUp() override {
    // The machine finds its ROMs and palette beside its program file.
    exe_ = dir_.file("trel");
    fs::copy_file(TREL_EXE, exe_);
    fs::permissions(exe_, fs::perms::owner_all);
    fs::create_directory(dir_.file("C64"));
    const fs::path palette = fs::path(TREL_EXE).parent_path() / "C64" / "default.tpl";
    if (fs::exists(palette)) fs::copy_file(palette, dir_.file("C64/default.tpl"));
    for (const char *rom : {"kernal", "basic", "chargen"}) {
      const std::string path = trel_test::testdata_path(std::string("roms/c64/") + rom);
      TREL_REQUIRE_TESTDATA(path);
      fs::copy_file(path, dir_.file(std::string("C64/") + rom));
    }
    for (const char *n : {"a.d64", "b.d64"})
      write_file(dir_.file(n), vdrive_test::blank_image(vdrive_test::layout_1541));
  }

  // trel headless in the test folder with the arguments and the script; its
  // exit code, or -1.
  int run(std::vector<std::string> args, const std::string &script) {
    write_file(dir_.file("script"), script);
    std::vector<std::string> env;
    for (char **e = environ; *e; e++)
      if (std::strncmp(*e, "TREL_", 5) != 0 && std::strncmp(*e, "DISPLAY=", 8) != 0) env.emplace_back(*e);
    env.push_back("TREL_HOST=headless");
    env.push_back("TREL_SCRIPT=" + dir_.file("script"));
    args.insert(args.begin(), exe_);
    std::vector<char *> argv, envp;
    for (std::string &s : args) argv.push_back(s.data());
    argv.push_back(nullptr);
    for (std::string &e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir_.path().c_str());
    posix_spawn_file_actions_addopen(&actions, 1, dir_.file("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, dir_.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string log_text() const { return read_file(dir_.file("trel.log")); }

  trel_test::TempDir dir_;
  std::string exe_;
};

TEST_F(AttachSnapshot, LoadNamesTheSavedImageAndKeepsTheDiskInTheDrive) {
  ASSERT_EQ(run({"-8", "a.d64"}, "100 snapshot m.tsf\n102 quit 0\n"), 0) << read_file(dir_.file("stderr"));
  const std::string saved = read_file(dir_.file("m.tsf"));
  const size_t at = saved.find("VDRIVEIMAGE8");
  ASSERT_NE(at, std::string::npos) << log_text();
  EXPECT_EQ(saved.find("VDRIVEIMAGE9"), std::string::npos);
  EXPECT_EQ(saved.find("VDRIVEIMAGE8"), saved.rfind("VDRIVEIMAGE8"));

  // Another disk in the drive: the load keeps it and says what it used.
  ASSERT_EQ(run({"-8", "b.d64"}, "100 loadsnapshot m.tsf\n102 quit 0\n"), 0) << read_file(dir_.file("stderr"));
  const std::string log = log_text();
  EXPECT_NE(log.find("Snapshot used `a.d64' on unit 8; it is not attached again (unit 8 holds `b.d64')."),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("Cannot load snapshot"), std::string::npos) << log;

  // The same disk: nothing to say but that it is still there.
  ASSERT_EQ(run({"-8", "a.d64"}, "100 loadsnapshot m.tsf\n102 quit 0\n"), 0) << read_file(dir_.file("stderr"));
  EXPECT_NE(log_text().find("Snapshot used `a.d64' on unit 8, which is still attached."), std::string::npos)
      << log_text();
}

}  // namespace
