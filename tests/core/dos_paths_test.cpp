// Program path, boot directory and default file names on this host.
#include "core/dos_paths.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/boot_log_lock.h"
#include "support/tempdir.h"

using trel_test::BootLogLock;

namespace {

// The expected value comes from the link Linux keeps to the running executable, not from the code
// under test; read_symlink throws if it cannot be read, which fails the test.
std::string exe_dir() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

// Packs the arguments into a va_list, the form dos_log_fallback takes; the result waits in rc
// because va_end must run before the return.
int fallback(const char *prefix, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  int rc = dos_log_fallback(prefix, format, ap);
  va_end(ap);
  return rc;
}

}  // namespace

TEST(DosPaths, BootDirIsTheProgramsDirectory) {
  EXPECT_EQ(std::string(dos_boot_dir()), exe_dir());
  EXPECT_EQ(dos_boot_dir(), dos_boot_dir());  // built once and kept
}

TEST(DosPaths, ConfigFileNames) {
  std::string expect = exe_dir() + "/trelrc";
  const char *a = dos_config_file_name();
  EXPECT_EQ(std::string(a), expect);
  const char *b = dos_config_save_name();
  EXPECT_EQ(std::string(b), expect);
  EXPECT_EQ(std::string(a), expect);  // still valid after the save name was asked for
  EXPECT_EQ(std::string(dos_config_file_name()), expect);
}

TEST(DosPaths, SysfilePathList) {
  std::string boot = exe_dir();
  EXPECT_EQ(std::string(dos_sysfile_path_list("C64")), boot + "/C64;" + boot + "/DRIVES");
  EXPECT_EQ(dos_sysfile_path_list("C64"), dos_sysfile_path_list("C64"));
}

TEST(DosPaths, OpenLogFile) {
  // The default log has one fixed path beside the program, and tests in log_test.cpp delete and
  // rewrite it too, so the lock is held until this test ends.
  BootLogLock lock;
  std::string name = exe_dir() + "/trel.log";
  // Old text tells truncation from appending: an append would read back as both lines.
  trel_test::write_file(name, "old\n");
  FILE *f = dos_open_log_file();
  ASSERT_NE(f, nullptr);
  std::fputs("new line\n", f);
  std::fclose(f);
  EXPECT_EQ(trel_test::read_file(name), "new line\n");
  unlink(name.c_str());
}

TEST(DosPaths, LogFallbackDiscards) {
  EXPECT_EQ(fallback("Error: ", "text %d", 1), 0);
  EXPECT_EQ(fallback("", "text"), 0);
}

TEST(DosPaths, IsRelativePath) {
  EXPECT_EQ(dos_is_relative_path(nullptr), 0);
  EXPECT_EQ(dos_is_relative_path("/usr/lib"), 0);
  EXPECT_EQ(dos_is_relative_path("\\DOS"), 0);
  EXPECT_EQ(dos_is_relative_path("C:\\TREL"), 0);
  // A letter and a colon count as absolute in either case, even with no slash after them; a digit
  // before the colon does not, so 1:x stays relative.
  EXPECT_EQ(dos_is_relative_path("c:x"), 0);
  EXPECT_EQ(dos_is_relative_path("1:x"), 1);
  EXPECT_EQ(dos_is_relative_path("roms/kernal"), 1);
  EXPECT_EQ(dos_is_relative_path("./kernal"), 1);
  EXPECT_EQ(dos_is_relative_path(""), 1);
}

TEST(DosPaths, ProgramNameWithoutDirectoryAndExtension) {
  // The name is cut at its first dot: cutting at the last one would leave trel.exe.
  char arg0[] = "/some/where/trel.exe.old";
  char *argv[] = {arg0, nullptr};
  int argc = 1;
  EXPECT_EQ(dos_record_program_path(&argc, argv), 0);
  EXPECT_STREQ(dos_program_name(), "trel");
  EXPECT_EQ(dos_program_name(), dos_program_name());  // built once and kept
  // The boot directory still comes from the running program itself.
  EXPECT_EQ(std::string(dos_boot_dir()), exe_dir());
}

namespace {
// An atexit handler takes no arguments, so the expected directory reaches it through this
// variable.
std::string start_dir_for_check;
void check_dir_at_exit() {
  // Registered before dos_record_program_path's hook, so it runs after it.
  char buf[4096];
  bool ok = getcwd(buf, sizeof buf) && start_dir_for_check == buf;
  _exit(ok ? 0 : 1);
}

// Runs in the death test's child process. Status 0 means the hook went back, 1 that the check
// failed, 2 or 3 that getcwd or chdir failed before it.
[[noreturn]] void record_change_dir_and_exit() {
  char buf[4096];
  if (!getcwd(buf, sizeof buf)) _exit(2);
  start_dir_for_check = buf;
  std::atexit(check_dir_at_exit);
  char arg0[] = "trel";
  char *argv[] = {arg0, nullptr};
  int argc = 1;
  dos_record_program_path(&argc, argv);
  if (chdir("/") != 0) _exit(3);
  std::exit(0);
}
}  // namespace

TEST(DosPathsDeath, ExitHookChangesBackToTheStartDirectory) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: no hooks yet
  EXPECT_EXIT(record_change_dir_and_exit(), testing::ExitedWithCode(0), "");
}
