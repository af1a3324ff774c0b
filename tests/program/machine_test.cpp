// The whole machine run headless with a script: the boot to the BASIC prompt
// with the original and the free ROMs, typing through the keyboard matrix,
// the jiffy clock, and whole-machine snapshots (determinism, refused files).
// ROM images come from the test-data folder and are copied into the boot
// directory's C64/ for each test.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/tempdir.h"
#include "support/testdata.h"

extern char **environ;

using trel_test::read_file;
using trel_test::TempDir;
using trel_test::write_file;

namespace {

namespace fs = std::filesystem;

struct rom_set {
  const char *kernal, *basic, *chargen;  // below the test-data folder
};
const rom_set original_roms = {"roms/c64/kernal", "roms/c64/basic", "roms/c64/chargen"};
const rom_set open_roms = {"roms/open-roms/kernal_generic.rom", "roms/open-roms/basic_generic.rom",
                           "roms/open-roms/chargen_openroms.rom"};

class MachineTest : public ::testing::Test {
 protected:
  // A boot directory with trel, the data files built beside it (palettes)
  // and the ROM set in C64/. False (with the test skipped) when a ROM is missing.
  bool prepare(const rom_set &roms) {
    for (const char *rom : {roms.kernal, roms.basic, roms.chargen}) {
      if (!trel_test::file_readable(trel_test::testdata_path(rom))) {
        missing_ = trel_test::testdata_path(rom);
        return false;
      }
    }
    exe_ = dir_.file("trel");
    fs::copy_file(TREL_EXE, exe_);
    fs::permissions(exe_, fs::perms::owner_all);
    fs::create_directory(dir_.file("C64"));
    const fs::path built_data = fs::path(TREL_EXE).parent_path() / "C64";
    if (fs::is_directory(built_data))
      for (const fs::directory_entry &e : fs::directory_iterator(built_data))
        if (e.path().extension() == ".tpl") fs::copy_file(e.path(), fs::path(dir_.file("C64")) / e.path().filename());
    const std::pair<const char *, const char *> files[] = {
        {roms.kernal, "kernal"}, {roms.basic, "basic"}, {roms.chargen, "chargen"}};
    for (const auto &[from, to] : files) {
      const fs::path target = fs::path(dir_.file("C64")) / to;
      fs::copy_file(trel_test::testdata_path(from), target);
      fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    }
    return true;
  }

  // Runs trel headless with the script; the exit code, or -1000. A non-zero
  // file_size_limit is the largest file the child may write (writes beyond
  // fail; the signal for them is ignored).
  int run(const std::string &script) { return run_limited(script, 0); }
  int run_limited(const std::string &script, rlim_t file_size_limit) {
    write_file(dir_.file("script"), script);
    std::vector<std::string> env_strings;
    for (char **e = environ; *e; e++) {
      if (std::strncmp(*e, "TREL_", 5) == 0 || std::strncmp(*e, "DISPLAY=", 8) == 0) continue;
      env_strings.emplace_back(*e);
    }
    env_strings.emplace_back("TREL_HOST=headless");
    env_strings.push_back("TREL_SCRIPT=" + dir_.file("script"));
    std::vector<char *> envp;
    for (std::string &e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char *> argv{exe_.data()};
    for (std::string &a : options_) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Script file names are relative to the boot directory.
    posix_spawn_file_actions_addchdir_np(&actions, dir_.path().c_str());
    const std::string out = dir_.file("stdout"), err = dir_.file("stderr");
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid;
    rlimit old_limit{};
    getrlimit(RLIMIT_FSIZE, &old_limit);
    void (*old_handler)(int) = SIG_DFL;
    if (file_size_limit) {
      old_handler = signal(SIGXFSZ, SIG_IGN);
      rlimit limit = old_limit;
      limit.rlim_cur = file_size_limit;
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    const int rc = posix_spawn(&pid, exe_.c_str(), &actions, nullptr, argv.data(), envp.data());
    if (file_size_limit) {
      setrlimit(RLIMIT_FSIZE, &old_limit);
      signal(SIGXFSZ, old_handler);
    }
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1000;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
  }

  std::string file(const std::string &name) const { return dir_.file(name); }
  std::string text(const std::string &name) const { return read_file(dir_.file(name)); }
  std::string log_text() const { return text("trel.log"); }
  std::string stderr_text() const { return text("stderr"); }

  // Line n (0-24) of a screen dump, trailing blanks removed.
  std::string screen_line(const std::string &screen, int n) const {
    size_t start = 0;
    for (int i = 0; i < n && start != std::string::npos; i++) start = screen.find('\n', start) + 1;
    std::string line = screen.substr(start, screen.find('\n', start) - start);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
  }
  // The number of the first line holding the text, or -1.
  int line_with(const std::string &screen, const std::string &what) const {
    for (int n = 0; n < 25; n++)
      if (screen_line(screen, n).find(what) != std::string::npos) return n;
    return -1;
  }

  // `total` frames in one run give whole.bin; `at` frames, a snapshot, and a
  // new process that loads it and runs total - at frames give resumed.bin
  // (its frame 1 ends before the load, so its frame total - at + 1 is the
  // first run's frame total).
  void run_and_resume(int total, int at) {
    const std::string t = std::to_string(total), a = std::to_string(at);
    const std::string r = std::to_string(total - at + 1);
    ASSERT_EQ(run(t + " ram whole.bin\n" + t + " quit 0\n"), 0) << stderr_text();
    ASSERT_EQ(run(a + " snapshot m.tsf\n" + std::to_string(at + 2) + " quit 0\n"), 0) << stderr_text();
    ASSERT_EQ(run("1 loadsnapshot m.tsf\n" + r + " ram resumed.bin\n" + r + " quit 0\n"), 0)
        << stderr_text();
  }

  TempDir dir_;
  std::string exe_;
  std::string missing_;
  std::vector<std::string> options_;  // command-line options of the next run
};

#define PREPARE_OR_SKIP(roms)                                                     \
  do {                                                                            \
    if (!prepare(roms)) GTEST_SKIP() << "test data missing: " << missing_;        \
  } while (0)

TEST_F(MachineTest, BootsToTheBasicPromptAndTypes) {
  PREPARE_OR_SKIP(original_roms);
  ASSERT_EQ(run("150 screen boot.txt\n"
                "150 type PRINT 2+2\\n\n"
                "200 screen typed.txt\n"
                "200 quit 0\n"),
            0)
      << stderr_text();
  const std::string boot = text("boot.txt");
  ASSERT_EQ(boot.size(), 25u * 41u);
  EXPECT_NE(boot.find("**** COMMODORE 64 BASIC V2 ****"), std::string::npos) << boot;
  EXPECT_NE(boot.find("38911 BASIC BYTES FREE"), std::string::npos) << boot;
  EXPECT_EQ(screen_line(boot, 5), "READY.") << boot;

  const std::string typed = text("typed.txt");
  const int command = line_with(typed, "PRINT 2+2");
  ASSERT_GE(command, 0) << typed;
  EXPECT_EQ(screen_line(typed, command + 1), " 4") << typed;
  EXPECT_EQ(screen_line(typed, command + 3), "READY.") << typed;
  EXPECT_NE(log_text().find("Main CPU: starting at $FCE2."), std::string::npos);
}

TEST_F(MachineTest, WithoutRomsTheMachineDoesNotStart) {
  PREPARE_OR_SKIP(original_roms);
  fs::remove(fs::path(file("C64")) / "basic");
  EXPECT_EQ(run("10 quit 0\n"), 255);
  EXPECT_NE(log_text().find("Machine initialization failed."), std::string::npos) << log_text();
}

TEST_F(MachineTest, ShiftedKeysAndQuotes) {
  PREPARE_OR_SKIP(original_roms);
  ASSERT_EQ(run("150 type PRINT \"A!B\";(3*4)/2\\n\n300 screen s.txt\n300 quit 0\n"), 0)
      << stderr_text();
  const std::string s = text("s.txt");
  const int command = line_with(s, "PRINT \"A!B\";(3*4)/2");
  ASSERT_GE(command, 0) << s;
  EXPECT_EQ(screen_line(s, command + 1), "A!B 6") << s;
}

// Raw set-1 bytes: A pressed and released types A; E0 48 (cursor up, which
// the keymap sends with the virtual shift) moves the cursor onto READY., where
// B replaces its R, unshifted once the cursor key is released; a letter
// pressed while Alt is held does not reach the C64: it opens the menu on the
// entry of that hot key ("_Configuration Commands..."), and the next line's
// Tab closes all menus.
TEST_F(MachineTest, KeyFeedsScancodesToTheKeyboard) {
  PREPARE_OR_SKIP(original_roms);
  ASSERT_EQ(run("150 key 1E\n153 key 9E\n"
                "156 key 38 2E\n157 key 0F 8F\n159 key AE B8\n"
                "162 key 1c\n165 key 9c\n"
                "168 key E0 48\n171 key E0 C8\n"
                "174 key 30\n177 key B0\n"
                "185 screen s.txt\n185 quit 0\n"),
            0)
      << stderr_text();
  const std::string s = text("s.txt");
  EXPECT_EQ(screen_line(s, 5), "READY.") << s;
  EXPECT_EQ(screen_line(s, 6), "A") << s;
  EXPECT_EQ(screen_line(s, 8), "?SYNTAX  ERROR") << s;
  EXPECT_EQ(screen_line(s, 9), "BEADY.") << s;
}

// A program shows the bits of control port 2 as a letter in the top left
// corner (screen code 31 - the port's low five bits: "@" nothing, "P" fire,
// "A" up, "Q" both). The script's joy sets the bits; with the numeric keypad
// as port 2's device, Numpad 8 and Numpad 0 move it. Alt + F12 resets the
// machine at the frame's end.
TEST_F(MachineTest, ControlPortFromTheScriptAndTheKeypadAndTheResetHotKey) {
  PREPARE_OR_SKIP(original_roms);
  options_ = {"-joydev2", "1"};
  ASSERT_EQ(run("150 type 10 POKE1024,31-(PEEK(56320)AND31):GOTO10\\nRUN\\n\n"
                "400 screen s0.txt\n400 joy 2 16\n403 screen s1.txt\n"
                "404 joy 2 0\n404 key 48\n407 screen s2.txt\n"
                "408 key 52\n411 screen s3.txt\n"
                "412 key C8 D2\n415 screen s4.txt\n"
                "416 key 38 58 D8 B8\n560 screen s5.txt\n560 quit 0\n"),
            0)
      << stderr_text();
  const char want[] = {'@', 'P', 'A', 'Q', '@'};
  for (int i = 0; i < 5; i++) {
    const std::string s = text("s" + std::to_string(i) + ".txt");
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(s[0], want[i]) << i << "\n" << s;
  }
  const std::string s = text("s5.txt");
  EXPECT_EQ(screen_line(s, 5), "READY.") << s;
  EXPECT_LT(line_with(s, "POKE"), 0) << s;
}

TEST_F(MachineTest, MalformedKeyLinesEndWith2) {
  PREPARE_OR_SKIP(original_roms);
  for (const char *line : {"10 key\n", "10 key 1G\n", "10 key 123\n", "10 key 1E,9E\n"}) {
    EXPECT_EQ(run(line), 2) << line;
    EXPECT_NE(stderr_text().find("line 1: malformed arguments"), std::string::npos) << line << stderr_text();
  }
}

TEST_F(MachineTest, UntypableTextIsAMalformedLine) {
  PREPARE_OR_SKIP(original_roms);
  EXPECT_EQ(run("10 type PRINT {\n"), 2);
  EXPECT_NE(stderr_text().find("line 1: malformed arguments"), std::string::npos) << stderr_text();
}

// The Kernal advances the jiffy clock ($A0-$A2, big-endian) once per CIA1
// timer A interrupt: about 60 times per second, also on the PAL machine.
TEST_F(MachineTest, JiffyClockAdvancesSixtyTimesASecond) {
  PREPARE_OR_SKIP(original_roms);
  // 501 frames of 19656 cycles: 9.995 seconds of 985248 cycles.
  ASSERT_EQ(run("150 ram first.bin\n651 ram second.bin\n651 quit 0\n"), 0) << stderr_text();
  const std::string a = text("first.bin"), b = text("second.bin");
  ASSERT_EQ(a.size(), 65536u);
  ASSERT_EQ(b.size(), 65536u);
  auto jiffies = [](const std::string &ram) {
    return (static_cast<uint8_t>(ram[0xA0]) << 16) | (static_cast<uint8_t>(ram[0xA1]) << 8) |
           static_cast<uint8_t>(ram[0xA2]);
  };
  const int ticks = jiffies(b) - jiffies(a);
  EXPECT_GE(ticks, 599);
  EXPECT_LE(ticks, 601);
}

TEST_F(MachineTest, BootsWithTheFreeRoms) {
  PREPARE_OR_SKIP(open_roms);
  ASSERT_EQ(run("300 screen boot.txt\n300 type PRINT \"HI\"\\n\n400 screen typed.txt\n400 quit 0\n"), 0)
      << stderr_text();
  const std::string boot = text("boot.txt");
  EXPECT_NE(boot.find("OPEN ROMS GENERIC BUILD"), std::string::npos) << boot;
  EXPECT_NE(boot.find("BASIC BYTES FREE"), std::string::npos) << boot;
  EXPECT_GE(line_with(boot, "READY."), 0) << boot;
  const std::string typed = text("typed.txt");
  const int command = line_with(typed, "PRINT \"HI\"");
  ASSERT_GE(command, 0) << typed;
  EXPECT_EQ(screen_line(typed, command + 1), "HI") << typed;
}

// With the serial traps in the Kernal and no device on a unit (12: units 8
// to 11 always hold a virtual drive or the file-system device), the trap
// answers the LISTEN with "not present" and the Kernal says so.
TEST_F(MachineTest, LoadFromAnEmptyUnitIsDeviceNotPresent) {
  PREPARE_OR_SKIP(original_roms);
  ASSERT_EQ(run("150 type LOAD\"X\",12\\n\n400 screen s.txt\n400 quit 0\n"), 0) << stderr_text();
  const std::string s = text("s.txt");
  const int command = line_with(s, "LOAD\"X\",12");
  ASSERT_GE(command, 0) << s;
  EXPECT_EQ(screen_line(s, command + 2), "SEARCHING FOR X") << s;
  EXPECT_EQ(screen_line(s, command + 3), "?DEVICE NOT PRESENT  ERROR") << s;
  EXPECT_EQ(screen_line(s, command + 4), "READY.") << s;
  EXPECT_EQ(log_text().find("Traps:"), std::string::npos) << "every serial trap went in: " << log_text();
}

// A dump that cannot be written whole (the file size limit stands in for a
// full disk) fails the script and leaves the older file as it was, with no
// temporary file beside it.
TEST_F(MachineTest, AFailedDumpKeepsTheOlderFile) {
  PREPARE_OR_SKIP(original_roms);
  fs::create_directory(file("out"));
  struct {
    const char *command;
    rlim_t limit;  // below the size of the file the command writes
  } cases[] = {{"ram", 40000}, {"screen", 500}, {"frame", 100}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.command);
    const std::string old(1000, 'o');
    write_file(file("out/old"), old);
    ASSERT_EQ(run_limited(std::string("150 ") + c.command + " out/old\n151 quit 0\n", c.limit), 2)
        << stderr_text();
    if (c.limit > 10000) {  // a small limit cuts the log and the error output short as well
      EXPECT_NE(stderr_text().find("line 1: command failed"), std::string::npos) << stderr_text();
      EXPECT_NE(log_text().find("Cannot write `out/old'."), std::string::npos) << log_text();
    }
    EXPECT_EQ(text("out/old"), old);
    int entries = 0;
    for (const fs::directory_entry &e : fs::directory_iterator(file("out"))) entries += e.exists();
    EXPECT_EQ(entries, 1) << "a temporary file was left behind";
  }
  // Without the limit each replaces the old file.
  ASSERT_EQ(run("150 ram out/ram\n150 screen out/screen\n150 frame out/frame\n151 quit 0\n"), 0)
      << stderr_text();
  EXPECT_EQ(text("out/ram").size(), 65536u);
  EXPECT_EQ(text("out/screen").size(), 25u * 41u);
  EXPECT_EQ(text("out/frame").compare(1, 3, "PNG"), 0);
}

// A dump through a symbolic link replaces the file it names and keeps the
// link; a dump into a pipe writes into the pipe and leaves it a pipe.
TEST_F(MachineTest, DumpsFollowLinksAndWriteIntoWhatIsNoFile) {
  PREPARE_OR_SKIP(original_roms);
  write_file(file("target.txt"), "old");
  fs::create_symlink("target.txt", file("link.txt"));
  ASSERT_EQ(mkfifo(file("pipe").c_str(), 0600), 0);
  const int reader = open(file("pipe").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(run("150 screen link.txt\n150 screen pipe\n151 quit 0\n"), 0) << stderr_text();
  EXPECT_TRUE(fs::is_symlink(file("link.txt")));
  EXPECT_EQ(text("target.txt").size(), 25u * 41u);
  EXPECT_EQ(fs::status(file("pipe")).type(), fs::file_type::fifo);
  std::string piped(2000, '\0');
  const ssize_t got = read(reader, piped.data(), piped.size());
  close(reader);
  EXPECT_EQ(got, 25 * 41);
  EXPECT_EQ(piped.substr(0, 25 * 41), text("target.txt"));
}

class SnapshotTest : public MachineTest {
 protected:
  // A snapshot of the booted machine at frame 200, and the RAM of frame 203
  // of a run that did nothing else.
  void make_reference() {
    ASSERT_EQ(run("200 snapshot good.tsf\n203 ram reference.bin\n203 quit 0\n"), 0) << stderr_text();
    good_ = text("good.tsf");
    ASSERT_GT(good_.size(), 65536u);
  }

  // The offset of a module's header in a snapshot, or npos.
  size_t module_offset(const std::string &snap, const std::string &name) const {
    size_t o = 37;
    while (o + 22 <= snap.size()) {
      if (std::strncmp(snap.data() + o, name.c_str(), 16) == 0) return o;
      uint32_t size;
      std::memcpy(&size, snap.data() + o + 18, 4);
      if (size < 22) break;
      o += size;
    }
    return std::string::npos;
  }

  std::string good_;
};

TEST_F(SnapshotTest, ALoadedSnapshotGoesOnExactlyAsTheMachineThatSavedIt) {
  PREPARE_OR_SKIP(original_roms);
  run_and_resume(300, 200);
  const std::string whole = text("whole.bin"), resumed = text("resumed.bin");
  ASSERT_EQ(whole.size(), 65536u);
  EXPECT_TRUE(whole == resumed) << "RAM differs after the snapshot was resumed";
  EXPECT_EQ(log_text().find("could not be read"), std::string::npos) << log_text();
}

// A snapshot taken while the Kernal has not yet switched the display on.
TEST_F(SnapshotTest, ASnapshotTakenDuringTheBootResumesExactly) {
  PREPARE_OR_SKIP(original_roms);
  run_and_resume(200, 100);
  EXPECT_TRUE(text("whole.bin") == text("resumed.bin"));
}

TEST_F(SnapshotTest, BadSnapshotsAreRefusedAndLeaveTheMachineAsItWas) {
  PREPARE_OR_SKIP(original_roms);
  make_reference();
  const size_t vic = module_offset(good_, "VIC-II");
  const size_t cia1 = module_offset(good_, "CIA1");
  ASSERT_NE(vic, std::string::npos);
  ASSERT_NE(cia1, std::string::npos);
  struct bad_case {
    const char *what;
    std::string bytes;
    const char *message;  // expected in the log
  };
  auto changed = [&](size_t at, char value) {
    std::string s = good_;
    s[at] = value;
    return s;
  };
  const bad_case cases[] = {
      {"truncated", good_.substr(0, good_.size() / 2), "is truncated or damaged"},
      {"cut in its last byte", good_.substr(0, good_.size() - 1), "is truncated or damaged"},
      {"only the header", good_.substr(0, 37), "has no module MAINCPU"},
      {"version 1.1", changed(20, 1), "Snapshot version (1.1) not valid: expecting 1.0."},
      {"another machine", changed(21, 'X'), "SNAPSHOT: Wrong machine type."},
      {"a module missing", changed(cia1 + 3, 'X'), "has no module CIA1"},
      {"a module size too large", changed(vic + 19, 0x7F), "is truncated or damaged"},
      // Found only when the VIC-II module is read, after the others were restored.
      {"a newer VIC-II module", changed(vic + 17, 1), "Snapshot module version (1.1) newer than 1.0."},
      {"a raster line that does not match", changed(vic + 22 + 1117, 77),
       "VIC-II: Not matching raster line (77) in snapshot; should be 0."},
  };
  for (const bad_case &c : cases) {
    SCOPED_TRACE(c.what);
    write_file(file("bad.tsf"), c.bytes);
    // The failed load ends the script; the RAM dump of the same frame comes
    // after it in the file and is never written.
    ASSERT_EQ(run("200 loadsnapshot bad.tsf\n200 ram after.bin\n203 quit 0\n"), 2) << stderr_text();
    EXPECT_NE(stderr_text().find("line 1: command failed"), std::string::npos) << stderr_text();
    const std::string log = log_text();
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
    EXPECT_NE(log.find("Cannot load snapshot `bad.tsf'."), std::string::npos) << log;
    EXPECT_EQ(log.find("Main CPU: RESET.", log.find("Cannot load")), std::string::npos)
        << "the machine was reset";
    EXPECT_FALSE(fs::exists(file("after.bin"))) << "the script went on after the failed load";
  }
}

TEST_F(SnapshotTest, ASaveReplacesTheOldFileAndLeavesNoTemporaryFile) {
  PREPARE_OR_SKIP(original_roms);
  write_file(file("good.tsf"), "an older file");
  make_reference();
  EXPECT_EQ(good_.compare(0, 19, std::string("TREL Snapshot File\x1a", 19)), 0);
  for (const fs::directory_entry &e : fs::directory_iterator(dir_.path()))
    EXPECT_EQ(e.path().filename().string().find("good.tsf."), std::string::npos) << e.path();
}

// The number of entries in a directory.
int entries_in(const std::string &dir) {
  int n = 0;
  for (const fs::directory_entry &e : fs::directory_iterator(dir)) {
    (void)e;
    n++;
  }
  return n;
}

TEST_F(SnapshotTest, AFailedSaveKeepsTheOlderSnapshot) {
  PREPARE_OR_SKIP(original_roms);
  fs::create_directory(file("snaps"));
  write_file(file("snaps/keep.tsf"), "older snapshot");
  // The memory module does not fit under the file size limit: the write
  // fails half-way through the save.
  ASSERT_EQ(run_limited("200 snapshot snaps/keep.tsf\n201 quit 0\n", 40000), 2) << stderr_text();
  EXPECT_NE(stderr_text().find("line 1: command failed"), std::string::npos) << stderr_text();
  EXPECT_NE(log_text().find("Cannot write snapshot `snaps/keep.tsf'."), std::string::npos) << log_text();
  EXPECT_EQ(text("snaps/keep.tsf"), "older snapshot");
  EXPECT_EQ(entries_in(file("snaps")), 1) << "a temporary file was left behind";

  // A complete save whose rename fails (a directory of that name), and one
  // whose directory does not exist: each ends the script at its line.
  fs::create_directory(file("snaps/dir.tsf"));
  ASSERT_EQ(run("# the first line is a comment\n200 snapshot snaps/dir.tsf\n203 quit 0\n"), 2)
      << stderr_text();
  EXPECT_NE(stderr_text().find("line 2: command failed"), std::string::npos) << stderr_text();
  EXPECT_NE(log_text().find("Cannot replace snapshot `snaps/dir.tsf'."), std::string::npos) << log_text();
  ASSERT_EQ(run("200 quit 0\n199 snapshot snaps/none/x.tsf\n"), 2) << stderr_text();
  EXPECT_NE(stderr_text().find("line 2: command failed"), std::string::npos) << stderr_text();
  EXPECT_NE(log_text().find("Cannot create a snapshot file beside `snaps/none/x.tsf'."), std::string::npos)
      << log_text();
  EXPECT_TRUE(fs::is_directory(file("snaps/dir.tsf")));
  EXPECT_EQ(entries_in(file("snaps")), 2) << "a temporary file was left behind";
}

// A snapshot into what is no regular file writes into it and leaves it there:
// a FIFO has no position for the modules' sizes and a full device takes no
// bytes, so both fail; the null device takes the whole snapshot.
TEST_F(SnapshotTest, ASnapshotIntoADeviceOrFifoWritesIntoItAndNeverReplacesIt) {
  PREPARE_OR_SKIP(original_roms);
  ASSERT_EQ(mkfifo(file("pipe").c_str(), 0600), 0);
  const int reader = open(file("pipe").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(run("200 snapshot pipe\n201 quit 0\n"), 2) << stderr_text();
  close(reader);
  EXPECT_NE(log_text().find("Cannot write snapshot `pipe'."), std::string::npos) << log_text();
  EXPECT_EQ(fs::status(file("pipe")).type(), fs::file_type::fifo);

  if (trel_test::make_device_like(file("full"), "/dev/full") != 0) {
    if (errno == EPERM) GTEST_SKIP() << "making a device needs root";
    FAIL() << "mknod: " << std::strerror(errno);
  }
  ASSERT_EQ(trel_test::make_device_like(file("null"), "/dev/null"), 0) << std::strerror(errno);
  ASSERT_EQ(run("200 snapshot full\n201 quit 0\n"), 2) << stderr_text();
  EXPECT_NE(stderr_text().find("line 1: command failed"), std::string::npos) << stderr_text();
  EXPECT_NE(log_text().find("Cannot write snapshot `full'."), std::string::npos) << log_text();
  ASSERT_EQ(run("200 snapshot null\n201 quit 0\n"), 0) << stderr_text();
  EXPECT_TRUE(trel_test::is_character_device(file("full")));
  EXPECT_TRUE(trel_test::is_character_device(file("null")));
  for (const fs::directory_entry &e : fs::directory_iterator(dir_.path())) {
    const std::string name = e.path().filename().string();
    for (const char *node : {"pipe.", "full.", "null."}) EXPECT_NE(name.rfind(node, 0), 0u) << name;
  }
}

// The lines after a snapshot wait until the machine has saved it: a quit in
// the same frame ends the program after the file is written, and a RAM dump
// in the same frame is the machine the snapshot holds.
TEST_F(SnapshotTest, LinesAfterASnapshotWaitForIt) {
  PREPARE_OR_SKIP(original_roms);
  ASSERT_EQ(run("200 snapshot now.tsf\n200 ram now.bin\n200 quit 0\n"), 0) << stderr_text();
  EXPECT_GT(text("now.tsf").size(), 65536u);
  EXPECT_EQ(text("now.bin").size(), 65536u);
  ASSERT_EQ(run("200 loadsnapshot now.tsf\n200 ram loaded.bin\n200 quit 0\n"), 0) << stderr_text();
  EXPECT_TRUE(text("loaded.bin") == text("now.bin"));
}

}  // namespace

// The frame pacer on the headless host's virtual time: 1000 frames at the
// real speed measure 100 % and the PAL frame rate; with Speed 50 in the
// configuration, half of both.
TEST_F(MachineTest, PacerMeasuresTheVirtualSpeed) {
  PREPARE_OR_SKIP(open_roms);
  const struct {
    const char *config;
    const char *expected;
  } cases[] = {
      {"", "speed 100.0\nfps 50.1\n"},
      {"[C64]\nSpeed=50\n", "speed 50.0\nfps 25.1\n"},
  };
  for (const auto &c : cases) {
    write_file(file("trelrc"), c.config);
    ASSERT_EQ(run("1000 speed speed.txt\n1000 quit 0\n"), 0) << stderr_text();
    EXPECT_EQ(text("speed.txt"), c.expected) << c.config;
  }
}
