// Compressed disk images written by a whole run of trel: a SAVE reaches the
// packed image soon after it, and through every clean end (SIGHUP, SIGQUIT,
// SIGUSR1 among them); a kill while the packer runs leaves the old image or
// the new one whole; a pack-back that fails is reported, keeps its data in a
// named copy and ends the run with exit code 1; a run that only reads never
// packs back. Blank images are made with cc1541 and packed with gzip or bzip2.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/startup.h"
#include "boot_dir.h"
#include "platform/dos_signals.h"
#include "support/tempdir.h"
#include "tests/media/zfile_test_support.h"

using trel_test::read_file;
using trel_test::write_file;

namespace {

namespace fs = std::filesystem;

constexpr size_t D64_BYTES = 174848;  // 35 tracks, no error bytes
constexpr int RUN_SECONDS = 60;       // a run still going then is killed (a failure)

// The BASIC line saved, and what the run types: boot, SAVE, then a screen
// dump once the SAVE is through (the test waits for that file).
const std::string SAVE_SCRIPT =
    "150 type 10 PRINT 42\\n\n"
    "200 type SAVE\"HELLO\",8\\n\n"
    "500 screen saved.txt\n";
// Frames after which a run that nothing ended stops by itself.
const std::string SAFETY_QUIT = "100000 quit 3\n";

struct image_kind {
  const char *program;
  const char *suffix;
};
constexpr image_kind GZIP{.program = "gzip", .suffix = ".gz"};
constexpr image_kind BZIP2{.program = "bzip2", .suffix = ".bz2"};

class PackBack : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = program_test::prepare_boot_dir(dir_, &exe_);
    if (!missing.empty()) GTEST_SKIP() << "test data missing: " << missing;
    for (const char *p : {"cc1541", "gzip", "bzip2"})
      if (!zfile_test::have_program(p)) GTEST_SKIP() << "program missing: " << p;
    fs::create_directory(dir_.file("bin"));
  }

  // A blank disk image packed by the kind's program; its path.
  std::string make_image(const image_kind &kind) {
    const std::string plain = dir_.file("disk.d64");
    EXPECT_EQ(zfile_test::run({"cc1541", "-q", "-n", "pack back", "-i", "pb", plain}, "/dev/null"), 0);
    const std::string packed = plain + kind.suffix;
    EXPECT_EQ(zfile_test::run({kind.program, "-c", "--", plain}, packed), 0);
    fs::remove(plain);
    return fs::canonical(packed).string();
  }

  // A program of that name in bin/, first on trel's PATH: a shell script
  // that runs the body when it packs ("-c"), else the real program.
  void packer_script(const image_kind &kind, const std::string &when_packing) {
    const std::string real = zfile_test::program_path(kind.program);
    const std::string script = dir_.file(std::string("bin/") + kind.program);
    write_file(script, "#!/bin/sh\nif [ \"$1\" = -c ]; then\n" + when_packing + "fi\nexec " + real + " \"$@\"\n");
    fs::permissions(script, fs::perms::owner_all);
  }

  // Starts trel headless in its folder with the image on unit 8 and the
  // script, bin/ first on PATH, in a process group of its own.
  pid_t start(const std::string &image, const std::string &script) {
    write_file(dir_.file("script"), script);
    const pid_t pid = program_test::spawn_start_in(
        dir_, {exe_, "-8", image},
        {"PATH=" + dir_.file("bin") + ":" + std::getenv("PATH"), "TREL_HOST=headless",
         "TREL_SCRIPT=" + dir_.file("script")},
        "", true);
    if (pid < 0) ADD_FAILURE() << "trel could not be started";
    return pid;
  }

  // Waits for the run to end: its exit code, or -(signal) when a signal
  // ended it. A run still going after RUN_SECONDS is killed (a failure).
  int wait_end(pid_t pid) {
    if (pid < 0) return -1000;
    int status = 0;
    for (int i = 0; waitpid(pid, &status, WNOHANG) == 0; i++) {
      if (i == RUN_SECONDS * 100) {
        ADD_FAILURE() << "trel did not end: killed";
        kill(-pid, SIGKILL);
        waitpid(pid, &status, 0);
        break;
      }
      usleep(10000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }

  // Runs the image with the script to its end: the exit code.
  int run(const std::string &image, const std::string &script) { return wait_end(start(image, script)); }

  // True once the condition holds, polled for up to RUN_SECONDS.
  template <typename Condition>
  bool eventually(Condition condition) {
    for (int i = 0; i < RUN_SECONDS * 100; i++) {
      if (condition()) return true;
      usleep(10000);
    }
    return false;
  }

  bool exists(const std::string &name) const { return access(dir_.file(name).c_str(), F_OK) == 0; }

  // The unpacked image, or "" when it does not unpack.
  std::string unpacked(const image_kind &kind, const std::string &image) {
    const std::string out = dir_.file("unpacked.d64");
    const int rc = zfile_test::run({kind.program, "-cd", "--", image}, out);
    std::string data = rc == 0 ? read_file(out) : "";
    fs::remove(out);
    return data;
  }

  // The directory of a D64 (track 18) names the saved file.
  static bool holds_saved_file(const std::string &d64) {
    constexpr size_t TRACK_18 = 357 * 256;
    return d64.size() == D64_BYTES && d64.find("HELLO\xa0", TRACK_18) != std::string::npos;
  }

  std::string err() const { return read_file(dir_.file("stderr")); }

  trel_test::TempDir dir_;
  std::string exe_;
};

// Every signal that asks the program to end packs back what the run saved,
// and the run ends with 128 + the signal's number through the exit path.
TEST_F(PackBack, EndingSignalsAfterASavePackTheSavedFileBack) {
  struct Case {
    int sig;
    image_kind kind;
  } cases[] = {{SIGHUP, GZIP}, {SIGHUP, BZIP2}, {SIGQUIT, GZIP}, {SIGUSR1, BZIP2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.sig)) + " " + c.kind.program);
    fs::remove(dir_.file("saved.txt"));
    const std::string image = make_image(c.kind);
    const pid_t pid = start(image, SAVE_SCRIPT + SAFETY_QUIT);
    ASSERT_TRUE(eventually([&] { return exists("saved.txt"); })) << err();
    kill(pid, c.sig);
    EXPECT_EQ(wait_end(pid), DOS_SIGNAL_EXIT_BASE + c.sig) << err();
    EXPECT_TRUE(holds_saved_file(unpacked(c.kind, image)));
  }
}

// A SIGKILL cannot be caught: the run packs back soon after the SAVE, while
// it goes on, so that a kill then loses nothing.
TEST_F(PackBack, AKillSoonAfterASaveFindsTheSavedFilePacked) {
  for (const image_kind &kind : {GZIP, BZIP2}) {
    SCOPED_TRACE(kind.program);
    const std::string image = make_image(kind);
    const pid_t pid = start(image, SAVE_SCRIPT + SAFETY_QUIT);
    EXPECT_TRUE(eventually([&] { return holds_saved_file(unpacked(kind, image)); })) << err();
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the run ended by itself";
    kill(-pid, SIGKILL);
    EXPECT_EQ(wait_end(pid), -SIGKILL);
    EXPECT_TRUE(holds_saved_file(unpacked(kind, image)));
  }
}

// A packer slow to start is killed with the whole run while it packs: the
// image is still the old one, whole, never an empty or cut file.
TEST_F(PackBack, AKillWhileASlowPackerRunsLeavesTheImageWhole) {
  for (const image_kind &kind : {GZIP, BZIP2}) {
    SCOPED_TRACE(kind.program);
    const std::string image = make_image(kind);
    const std::string old_image = read_file(image);
    fs::remove(dir_.file("packing"));
    packer_script(kind, "touch " + dir_.file("packing") + "\nsleep 30\n");
    const pid_t pid = start(image, SAVE_SCRIPT + "600 quit 0\n" + SAFETY_QUIT);
    EXPECT_TRUE(eventually([&] { return exists("packing"); })) << err();
    kill(-pid, SIGKILL);
    wait_end(pid);
    EXPECT_TRUE(read_file(image) == old_image) << read_file(image).size() << " bytes";
    EXPECT_EQ(unpacked(kind, image).size(), D64_BYTES);
  }
}

// A packer that fails (a full disk): the failure is reported on the
// standard error and in the log, names the copy that holds the saved data,
// which stays, and the run ends with exit code 1. The image is left as it was.
TEST_F(PackBack, AFailedPackBackIsReportedKeepsTheDataAndEndsTheRunWithCode1) {
  for (const image_kind &kind : {GZIP, BZIP2}) {
    SCOPED_TRACE(kind.program);
    const std::string image = make_image(kind);
    const std::string old_image = read_file(image);
    packer_script(kind, "echo \"" + std::string(kind.program) + ": No space left on device\" >&2\nexit 1\n");
    ASSERT_EQ(run(image, SAVE_SCRIPT + "600 quit 0\n"), STARTUP_EXIT_UNWRITTEN_DATA) << err();
    const std::string message = "Cannot pack `" + image + "' back: " + kind.program +
                                " failed or its output could not be written. The data written to it is kept in `";
    const std::string text = err();
    const size_t at = text.find(message);
    ASSERT_NE(at, std::string::npos) << text;
    const size_t name_at = at + message.size();
    const std::string copy = text.substr(name_at, text.find("'.", name_at) - name_at);
    EXPECT_TRUE(holds_saved_file(read_file(copy))) << copy;
    EXPECT_NE(read_file(dir_.file("trel.log")).find(message), std::string::npos);
    EXPECT_TRUE(read_file(image) == old_image);
    fs::remove(copy);
    fs::remove(dir_.file(std::string("bin/") + kind.program));
  }
}

// A file of the name the old backup had (the user's own, or one a kill
// left behind) neither stops the pack-back nor is touched by it.
TEST_F(PackBack, AFileOfTheOldBackupNameDoesNotStopThePackBack) {
  const std::string image = make_image(GZIP);
  for (const char *name : {"disk.d64.BAK", "disk.d64.gz.BAK", "disk.BAK"}) write_file(dir_.file(name), name);
  ASSERT_EQ(run(image, SAVE_SCRIPT + "600 quit 0\n"), 0) << err();
  EXPECT_TRUE(holds_saved_file(unpacked(GZIP, image)));
  for (const char *name : {"disk.d64.BAK", "disk.d64.gz.BAK", "disk.BAK"})
    EXPECT_EQ(read_file(dir_.file(name)), name);
}

// A run that only reads the image (its directory) never packs it back: the
// packer is not run, and the image keeps its bytes.
TEST_F(PackBack, ARunThatOnlyReadsNeverPacksBack) {
  for (const image_kind &kind : {GZIP, BZIP2}) {
    SCOPED_TRACE(kind.program);
    const std::string image = make_image(kind);
    const std::string old_image = read_file(image);
    fs::remove(dir_.file("packed"));
    packer_script(kind, "touch " + dir_.file("packed") + "\nexit 1\n");
    EXPECT_EQ(run(image, "150 type LOAD\"$\",8\\n\n400 type LIST\\n\n500 quit 0\n"), 0) << err();
    EXPECT_FALSE(exists("packed"));
    EXPECT_TRUE(read_file(image) == old_image);
  }
}

}  // namespace
