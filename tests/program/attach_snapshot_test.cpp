// A machine snapshot names the disk image of each unit; loading it says in
// the log which image it used and attaches nothing, so the disk now in the
// drive stays there.
#include <fcntl.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "boot_dir.h"
#include "support/tempdir.h"
#include "support/testdata.h"
#include "tests/media/vdrive_test_support.h"

namespace {

namespace fs = std::filesystem;
using trel_test::read_file;
using trel_test::write_file;

class AttachSnapshot : public ::testing::Test {
 protected:
  void SetUp() override {
    // The machine finds its ROMs and palette beside its program file.
    const std::string missing = program_test::prepare_boot_dir(dir_, &exe_);
    if (!missing.empty()) GTEST_SKIP() << "test data missing: " << missing;
    for (const char *n : {"a.d64", "b.d64"})
      write_file(dir_.file(n), vdrive_test::blank_image(vdrive_test::layout_1541));
  }

  // trel headless in the test folder with the arguments and the script; its
  // exit code, or -1.
  int run(std::vector<std::string> args, const std::string &script) {
    write_file(dir_.file("script"), script);
    args.insert(args.begin(), exe_);
    return program_test::spawn_in(dir_, args, {"TREL_HOST=headless", "TREL_SCRIPT=" + dir_.file("script")});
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
