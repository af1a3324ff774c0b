// The whole program run as a child process: start-up, the command line, the
// configuration file, the headless script and the exit path.
#include <fcntl.h>
#include <spawn.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "boot_dir.h"
#include "support/tempdir.h"
#include "support/testdata.h"
#include "window_shot.h"

extern char **environ;

using trel_test::read_file;
using trel_test::TempDir;
using trel_test::write_file;

namespace {

struct run_result {
  int exit_code = -1000;  // -1000: did not exit normally
  std::string out;
  std::string err;
};

// A copy of trel in its own folder: that folder is its boot directory, where
// trelrc and trel.log live.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    exe_ = dir_.file("trel");
    std::filesystem::copy_file(TREL_EXE, exe_);
    std::filesystem::permissions(exe_, std::filesystem::perms::owner_all);
    install_machine_files();
  }

  // The machine needs ROMs and a palette to start. These tests are about
  // start-up, not the C64, so stand-in ROMs made here do: a Kernal whose reset
  // vector points at a jump to itself, empty BASIC and character ROMs; the data
  // files built beside trel go into C64/ as well.
  void install_machine_files() {
    namespace fs = std::filesystem;
    const fs::path c64 = fs::path(dir_.path()) / "C64";
    fs::create_directory(c64);
    write_kernal("\x4c\x00\xe0");  // JMP $E000
    trel_test::write_file((c64 / "basic").string(), std::string(8192, '\0'));
    trel_test::write_file((c64 / "chargen").string(), std::string(4096, '\0'));
    const fs::path built_data = fs::path(TREL_EXE).parent_path() / "C64";
    if (fs::is_directory(built_data))
      for (const fs::directory_entry &e : fs::directory_iterator(built_data))
        if (e.path().extension() == ".tpl") fs::copy_file(e.path(), c64 / e.path().filename());
  }

  // A stand-in Kernal: the code at $E000, where the RESET vector points, and an
  // RTI at $E0FF for IRQ and NMI.
  void write_kernal(const std::string &code) {
    std::string kernal(8192, '\0');
    kernal.replace(0, code.size(), code);
    kernal[0xFF] = '\x40';
    const char vectors[] = {'\xff', '\xe0', '\x00', '\xe0', '\xff', '\xe0'};  // NMI, RESET, IRQ
    kernal.replace(0x1FFA, 6, vectors, 6);
    trel_test::write_file(dir_.file("C64/kernal"), kernal);
  }

  // Runs trel with the words as its arguments, headless, with the script
  // when one is given. extra_env entries are NAME=VALUE.
  run_result run(const std::vector<std::string> &words, const std::string &script = "",
                 const std::vector<std::string> &extra_env = {}) {
    pid_t pid = spawn(words, script, extra_env);
    return wait_for(pid, nullptr);
  }

  // Starts trel without waiting; -1 when it could not be started.
  pid_t spawn(const std::vector<std::string> &words, const std::string &script,
              const std::vector<std::string> &extra_env) {
    std::vector<std::string> env_strings;
    for (char **e = environ; *e; e++) {
      if (std::strncmp(*e, "TREL_", 5) == 0 || std::strncmp(*e, "DISPLAY=", 8) == 0) continue;
      env_strings.emplace_back(*e);
    }
    bool host_given = false;
    for (const std::string &e : extra_env) {
      env_strings.push_back(e);
      if (e.rfind("TREL_HOST=", 0) == 0) host_given = true;
    }
    if (!host_given) env_strings.emplace_back("TREL_HOST=headless");
    if (!script.empty()) {
      write_file(dir_.file("script"), script);
      env_strings.push_back("TREL_SCRIPT=" + dir_.file("script"));
    }
    std::vector<char *> envp;
    for (std::string &e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> arg_strings{exe_};
    arg_strings.insert(arg_strings.end(), words.begin(), words.end());
    std::vector<char *> argv;
    for (std::string &a : arg_strings) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::string out_name = dir_.file("stdout"), err_name = dir_.file("stderr");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!stdin_file_.empty()) posix_spawn_file_actions_addopen(&actions, 0, stdin_file_.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid;
    int rc = posix_spawn(&pid, exe_.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      ADD_FAILURE() << "posix_spawn failed: " << std::strerror(rc);
      return -1;
    }
    return pid;
  }

  // Runs trel as run does, but kills it when it has not ended after `seconds`
  // (a failure), so that a run that would never end fails the test.
  run_result run_at_most(int seconds, const std::vector<std::string> &words, const std::string &script,
                         const std::vector<std::string> &extra_env = {}) {
    const pid_t pid = spawn(words, script, extra_env);
    // Polled without reaping, so that wait_for still finds the child.
    auto ended = [pid] {
      siginfo_t info{};
      return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
             info.si_pid == pid;
    };
    for (int i = 0; pid > 0 && i < seconds * 100 && !ended(); i++) usleep(10000);
    if (pid > 0 && !ended()) {
      kill(pid, SIGKILL);
      ADD_FAILURE() << "trel still ran after " << seconds << " s";
    }
    return wait_for(pid, nullptr);
  }

  // Waits for the child; *signal_number gets the signal that ended it, or 0.
  // A child still running after a minute is killed, and the test fails.
  run_result wait_for(pid_t pid, int *signal_number) {
    run_result result;
    if (pid < 0) return result;
    int status = 0;
    constexpr int POLLS = 6000;  // of 10 ms
    int polls = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (++polls == POLLS) {
        ADD_FAILURE() << "trel did not end: killed";
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        break;
      }
      usleep(10000);
    }
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    if (signal_number) *signal_number = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    result.out = read_file(dir_.file("stdout"));
    result.err = read_file(dir_.file("stderr"));
    return result;
  }

  // The characters of a `text` dump (its first 25 lines), "" when there is none.
  static std::string screen_text(const std::string &dump) {
    const std::string text = read_file(dump);
    return text.substr(0, std::min(text.size(), static_cast<size_t>(25 * 81)));
  }
  std::string rc_file() const { return dir_.file("trelrc"); }
  std::string log_text() const { return read_file(dir_.file("trel.log")); }
  // The line for a setting ("Name=value") in the saved [C64] section, or "".
  std::string saved_line(const std::string &name) const {
    std::string text = read_file(rc_file());
    size_t section = text.find("[C64]\n");
    if (section == std::string::npos) return "";
    size_t pos = text.find("\n" + name + "=", section);
    if (pos == std::string::npos) return "";
    size_t end = text.find('\n', pos + 1);
    return text.substr(pos + 1, end - pos - 1);
  }

  TempDir dir_;
  std::string exe_;
  std::string stdin_file_;  // the runs' standard input; "": this process's
};

const char *const NO_CONFIG = "Couldn't load user's configuration file: using default settings.\n\n";

TEST_F(ProgramTest, HelpListsEveryOptionAndExitsZero) {
  run_result r = run({"-help"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Each option as the listing shows it: name, parameter, description.
  const char *const expected[] = {
      "\nAvailable command-line options:\n\n",
      "-logfile <name>\n\tSpecify log file name\n",
      "-help\n\tShow a list of the available options and exit normally\n",
      "-?\n\tShow a list of the available options and exit normally\n",
      "-default\n\tRestore default (factory) settings\n",
      "-autostart <name>\n\tAttach and autostart tape/disk image <name>\n",
      "-1 <name>\n\tAttach <name> as a tape image\n",
      "-8 <name>\n\tAttach <name> as a disk image in drive #8\n",
      "-11 <name>\n\tAttach <name> as a disk image in drive #11\n",
      "-core\n\tAllow production of core dumps\n",
      "+core\n\tDo not produce core dumps\n",
      "-directory <path>\n\tDefine search path to locate system files\n",
      "-leds\n\t",
      "+leds\n\t",
      "-fs8 <name>\n\tUse <name> as directory for file system device #8\n",
      "-fs11 <name>\n\t",
      "-joydev1 <number>\n\t",
      "-joydev2 <number>\n\t",
      "-mouse\n\tEnable emulation of the 1351 proportional mouse\n",
      "+mouse\n\t",
  };
  for (const char *text : expected) EXPECT_NE(r.out.find(text), std::string::npos) << text;
  // The listing comes before the exit handler's newline.
  EXPECT_EQ(r.out.substr(r.out.size() - 2), "\n\n");
}

TEST_F(ProgramTest, ExtraArgumentsEndWith255) {
  run_result r = run({"first.d64", "second.d64", "third.d64"});
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_NE(r.err.find("Extra arguments on command-line:\n\tsecond.d64\n\tthird.d64\n"), std::string::npos)
      << r.err;
  // With -autostart every leftover argument is extra.
  r = run({"-autostart", "x.d64", "a.d64"});
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_NE(r.err.find("Extra arguments on command-line:\n\ta.d64\n"), std::string::npos) << r.err;
}

TEST_F(ProgramTest, CommandLineErrorsEndWith255) {
  struct {
    std::vector<std::string> words;
    const char *message;
  } cases[] = {
      {{"-bogus"}, "Unknown option `-bogus'.\n"},
      {{"-d"}, "Option `-d' is ambiguous.\n"},
      {{"-logfile"}, "Option `-logfile' requires a parameter.\n"},
      {{"-"}, "Invalid option `-'.\n"},
      {{"-speed", "abc"}, "Argument `abc' not valid for option `-speed'.\n"},
  };
  for (const auto &c : cases) {
    run_result r = run(c.words);
    EXPECT_EQ(r.exit_code, 255) << c.message;
    EXPECT_NE(r.err.find(std::string(c.message) + "Error parsing command-line options, bailing out.\n"),
              std::string::npos)
        << r.err;
  }
}

TEST_F(ProgramTest, QuitRunsTheExitPath) {
  run_result r = run({}, "# a comment\n\n1 quit 0\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::string log = log_text();
  EXPECT_EQ(log.rfind("*** TREL Version 1.0a ***\n", 0), 0u) << log;
  EXPECT_NE(log.find("\n\nExiting...\n"), std::string::npos) << log;
  // No configuration file: the message, and start-up goes on.
  EXPECT_NE(r.err.find(NO_CONFIG), std::string::npos);
  // The user interface's exit hook, then the exit handler's newline.
  EXPECT_NE(r.out.find("TREL version 1.0a.\n\r\nOfficial TREL homepage: "), std::string::npos) << r.out;
  const size_t home = r.out.find("Official TREL homepage: ");
  EXPECT_NE(r.out.find("\n\n\r", home), std::string::npos) << r.out;
  EXPECT_EQ(r.out.back(), '\n');
}

TEST_F(ProgramTest, QuitCodeAndFrameOrder) {
  // Commands run by frame, lines of one frame in file order: the quit of
  // frame 3 comes after the save of frame 2 and before the quit of frame 9.
  run_result r = run({"-mouse"}, "9 quit 7\n3 quit 4   # the first quit\n2 saveconfig\n");
  EXPECT_EQ(r.exit_code, 4) << r.err;
  EXPECT_EQ(saved_line("Mouse"), "Mouse=1");
}

TEST_F(ProgramTest, ScriptErrorsEndWith2) {
  struct {
    const char *script;
    const char *line;
  } cases[] = {
      {"1 bogus\n", "line 1"},
      {"# fine\n1x quit 0\n", "line 2"},
      {"0 quit 0\n", "line 1"},
      {"1 quit\n", "line 1"},
      {"1 quit 256\n", "line 1"},
      {"1 quit zero\n", "line 1"},
      {"1\n", "line 1"},
      {"1 saveconfig now\n", "line 1"},
  };
  for (const auto &c : cases) {
    run_result r = run({}, c.script);
    EXPECT_EQ(r.exit_code, 2) << c.script;
    EXPECT_NE(r.err.find(c.line), std::string::npos) << c.script << r.err;
  }
}

// A script that cannot be read is an error, not an empty script (with which
// the run would never end).
TEST_F(ProgramTest, AScriptThatCannotBeReadEndsWith2) {
  std::filesystem::create_directory(dir_.file("scripts"));
  run_result r = run_at_most(30, {}, "", {"TREL_SCRIPT=" + dir_.file("scripts")});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_NE(r.err.find("cannot read the script"), std::string::npos) << r.err;
}

TEST_F(ProgramTest, ScriptLinesEndWithLfCrLfOrCr) {
  struct {
    const char *script;
    int exit_code;
  } cases[] = {
      {"1 saveconfig\r1 quit 3\r", 3},
      {"1 saveconfig\r\n\r\n2 quit 4", 4},
      {"# comment\r1 quit 5\n", 5},
      {"\r\r1 bogus\r", 2},
  };
  for (const auto &c : cases) {
    run_result r = run({}, c.script);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.script << r.err;
  }
  // The bad line of the last case is line 3.
  EXPECT_NE(run({}, "\r\r1 bogus\r").err.find("line 3"), std::string::npos);
}

// 100,000 lines in falling frame order: the quit of frame 1 in the file's last
// line runs first.
TEST_F(ProgramTest, ALongScriptInFallingOrder) {
  std::string script;
  for (int frame = 100000; frame >= 2; frame--) script += std::to_string(frame) + " quit 9\n";
  script += "1 quit 3\n";
  EXPECT_EQ(run({}, script).exit_code, 3);
}

// A JAM that the reset leads straight back to: the JAM dialog is answered
// with P (a power-up reset), the CPU then stays halted on the JAM, time goes
// on and the script's quit ends the run; the log says it twice.
TEST_F(ProgramTest, TheJamAtResetEndsWithQuit) {
  struct {
    const char *what;
    std::string code;
    const char *jam;
  } cases[] = {
      {"the reset vector at a JAM", "\x02", "JAM at $E000"},
      {"a JAM after a border colour store", std::string("\xa9\x00\x8d\x20\xd0\x12", 6), "JAM at $E005"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    write_kernal(c.code);
    run_result r = run_at_most(60, {}, "1 key 19 99\n100 quit 7\n");
    EXPECT_EQ(r.exit_code, 7) << r.err;
    const std::string log = log_text();
    size_t jams = 0;
    for (size_t at = log.find("JAM at"); at != std::string::npos; at = log.find("JAM at", at + 1)) jams++;
    EXPECT_EQ(jams, 2u) << log.substr(0, 4000);
    EXPECT_NE(log.find(std::string("   Main CPU: ") + c.jam + "   "), std::string::npos) << log.substr(0, 4000);
    EXPECT_NE(log.find(std::string("Main CPU: ") + c.jam + " again right after the reset: the CPU stays halted."),
              std::string::npos)
        << log.substr(0, 4000);
  }
}

// Started from a desktop, TREL's standard input is at its end, and the
// monitor, which reads it, would close at once: the JAM dialog's M and the
// menu's entry say so in a box instead, and the dialog or the menu stays.
TEST_F(ProgramTest, TheMonitorSaysSoWhenTheStandardInputIsClosed) {
  stdin_file_ = "/dev/null";
  const std::string box_text = "The monitor reads the terminal TREL started from: its input is closed.";
  write_kernal("\x02");  // a JAM at the reset vector
  const std::string box = dir_.file("box.txt"), after = dir_.file("after.txt");
  const std::string jam_script =
      "1 key 32 B2\n1 text " + box + "\n1 key 1C 9C\n1 text " + after + "\n1 key 19 99\n100 quit 7\n";
  run_result r = run_at_most(60, {}, jam_script);
  EXPECT_EQ(r.exit_code, 7) << r.err;
  EXPECT_NE(screen_text(box).find(box_text), std::string::npos) << screen_text(box);
  const std::string jam = screen_text(after);
  EXPECT_NE(jam.find("R: Reset  P: Power-up reset  M: Monitor"), std::string::npos) << jam;
  EXPECT_EQ(jam.find(box_text), std::string::npos) << jam;
  EXPECT_EQ(r.out.find("** Monitor"), std::string::npos) << r.out;

  write_kernal("\x4c\x00\xe0");  // JMP $E000
  const std::string menu_script =
      "10 key 01 81\n11 key 32 B2\n11 text " + box + "\n11 key 1C 9C\n11 text " + after + "\n11 key 01 81\n50 quit 0\n";
  r = run_at_most(60, {}, menu_script);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(screen_text(box).find(box_text), std::string::npos) << screen_text(box);
  const std::string menu = screen_text(after);
  EXPECT_NE(menu.find("| Monitor"), std::string::npos) << "the menu stays\n" << menu;
  EXPECT_EQ(r.out.find("** Monitor"), std::string::npos) << r.out;
}

TEST_F(ProgramTest, ConfigFileGoodUnknownAndBadLines) {
  // Good and unknown lines: the good values are kept.
  write_file(rc_file(), "[C64]\nMouse=1\nNoSuchSetting=3\nJoyDevice1=2\n");
  run_result r = run({}, "1 saveconfig\n1 quit 0\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err.find(NO_CONFIG), std::string::npos) << r.err;
  EXPECT_EQ(saved_line("Mouse"), "Mouse=1");
  EXPECT_EQ(saved_line("JoyDevice1"), "JoyDevice1=2");
  EXPECT_EQ(saved_line("NoSuchSetting"), "");
  // Said before logging started, and still in the log file.
  EXPECT_NE(log_text().find("Warning: " + rc_file() + ": Unknown resource specification at line 3."),
            std::string::npos)
      << log_text();

  // One line without "=": every value from the file is discarded.
  write_file(rc_file(), "[C64]\nMouse=1\nnot a setting\nJoyDevice1=2\n");
  r = run({}, "1 saveconfig\n1 quit 0\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find(NO_CONFIG), std::string::npos) << r.err;
  EXPECT_EQ(saved_line("Mouse"), "Mouse=0");
  EXPECT_EQ(saved_line("JoyDevice1"), "JoyDevice1=0");
  EXPECT_NE(log_text().find("Error: " + rc_file() + ": Invalid resource specification at line 3."),
            std::string::npos)
      << log_text();

  // A numeric setting whose value is no number is an invalid line as well.
  write_file(rc_file(), "[C64]\nMouse=1\nSpeed=50x\n");
  r = run({}, "1 saveconfig\n1 quit 0\n");
  EXPECT_NE(r.err.find(NO_CONFIG), std::string::npos) << r.err;
  EXPECT_EQ(saved_line("Speed"), "Speed=100");
  EXPECT_NE(log_text().find("Error: Value `50x' of resource `Speed' is not a number.\nError: " + rc_file() +
                            ": Invalid resource specification at line 3."),
            std::string::npos)
      << log_text();

  // No section for this machine: the defaults, with the message.
  write_file(rc_file(), "[c64]\nMouse=1\n");
  r = run({}, "1 saveconfig\n1 quit 0\n");
  EXPECT_NE(r.err.find(NO_CONFIG), std::string::npos) << r.err;
  EXPECT_EQ(saved_line("Mouse"), "Mouse=0");
}

TEST_F(ProgramTest, SavingKeepsOtherSectionsAndTheBackup) {
  const std::string before = "  [VIC20]  \n\tKernalName=\"x\" \nVeryLongValue=" + std::string(1500, 'v') + "\n";
  const std::string after = "[PET]\n  Speed=50\n\nlast line without newline";
  // The machine's default path stays in front, so that it finds its ROMs.
  const std::string old = before + "[C64]\nMouse=1\nDirectory=\"$$;/roms\"\n" + after;
  write_file(rc_file(), old);
  run_result r = run({}, "1 saveconfig\n1 quit 0\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::string saved = read_file(rc_file());
  EXPECT_EQ(saved.rfind(before + "[C64]\n", 0), 0u) << saved;
  EXPECT_NE(saved.find("\nMouse=1\n"), std::string::npos);
  EXPECT_NE(saved.find("\nDirectory=\"$$;/roms\"\n"), std::string::npos);
  EXPECT_NE(saved.find("\nLogFileName=\n"), std::string::npos);
  EXPECT_EQ(saved.substr(saved.size() - after.size()), after);
  EXPECT_EQ(read_file(rc_file() + ".BAK"), old);
  EXPECT_NE(log_text().find("Writing configuration file `" + rc_file() + "'."), std::string::npos);
}

TEST_F(ProgramTest, ALongValueSurvivesSaveAndLoadWithEveryOtherSetting) {
  const std::string dir = "/" + std::string(1099, 'd');  // 1,100 characters
  run_result r = run({"-mouse", "-joydev1", "2", "-fs8", dir}, "1 saveconfig\n1 quit 0\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  ASSERT_EQ(saved_line("FSDevice8Dir"), "FSDevice8Dir=\"" + dir + "/\"");  // -fs8 adds the "/"
  // A setting that holds none comes back as an empty text.
  std::string first = read_file(rc_file());
  for (size_t at; (at = first.find("=\n")) != std::string::npos;) first.replace(at, 2, "=\"\"\n");
  // The next start reads it back whole and saves the same settings again.
  r = run({}, "1 saveconfig\n1 quit 0\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err.find(NO_CONFIG), std::string::npos) << r.err;
  EXPECT_EQ(read_file(rc_file()), first);
  EXPECT_EQ(saved_line("Mouse"), "Mouse=1");
  EXPECT_EQ(saved_line("JoyDevice1"), "JoyDevice1=2");
}

TEST_F(ProgramTest, EndlessStreamsAreRefusedAtStartUp) {
  // A configuration file that never ends: start-up goes on with the defaults.
  std::filesystem::create_symlink("/dev/zero", rc_file());
  run_result r = run({}, "1 quit 0\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find(NO_CONFIG), std::string::npos) << r.err;
  EXPECT_NE(log_text().find("Cannot read configuration file `" + rc_file() + "': not a regular file."),
            std::string::npos)
      << log_text();
  // A palette that never ends is refused like any unreadable palette: the
  // machine does not start.
  r = run({"-palette", "/dev/zero"}, "1 quit 0\n");
  EXPECT_EQ(r.exit_code, 255) << r.err;
  const std::string log = log_text();
  EXPECT_NE(log.find("Cannot read palette `/dev/zero': not a regular file."), std::string::npos) << log;
  EXPECT_NE(log.find("Machine initialization failed."), std::string::npos) << log;
}

TEST_F(ProgramTest, ARefusedCartridgeNamedInTheFileIsLogged) {
  // Attached while the file is read, before the log file opens.
  write_file(rc_file(), "[C64]\nCartridgeType=0\nCartridgeFile=\"missing.crt\"\n");
  run_result r = run({}, "1 quit 0\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(log_text().find("Cartridge: Error: Cannot attach cartridge image `missing.crt'"), std::string::npos)
      << log_text();
}

TEST_F(ProgramTest, DefaultWinsOverTheFile) {
  write_file(rc_file(), "[C64]\nMouse=1\nJoyDevice1=2\n");
  struct {
    std::vector<std::string> words;
    const char *mouse;
    const char *joy;
  } cases[] = {
      {{"-default"}, "Mouse=0", "JoyDevice1=0"},
      {{"-mouse", "-joydev1", "3", "-default"}, "Mouse=0", "JoyDevice1=0"},
      {{"-default", "-mouse"}, "Mouse=1", "JoyDevice1=0"},
      {{"-joydev1", "3"}, "Mouse=1", "JoyDevice1=3"},
  };
  const std::string rc = read_file(rc_file());
  for (const auto &c : cases) {
    write_file(rc_file(), rc);
    run_result r = run(c.words, "1 saveconfig\n1 quit 0\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(saved_line("Mouse"), c.mouse) << c.words.size();
    EXPECT_EQ(saved_line("JoyDevice1"), c.joy) << c.words.size();
  }
}

TEST_F(ProgramTest, HostDriverChoice) {
  // DISPLAY names a display that does not exist: the window driver is chosen
  // and its start fails, which the user reads on the standard error too.
  run_result r = run({}, "1 quit 0\n", {"TREL_HOST=", "DISPLAY=:99"});
  EXPECT_EQ(r.exit_code, 255) << r.err;
  EXPECT_NE(log_text().find("Cannot initialize Allegro."), std::string::npos) << log_text();
  EXPECT_NE(r.err.find("Cannot open the window on display `:99' (DISPLAY).\n"), std::string::npos) << r.err;
  r = run({}, "1 quit 0\n", {"TREL_HOST=nosuchhost"});
  EXPECT_EQ(r.exit_code, 255);
  EXPECT_NE(log_text().find("Unknown host driver `nosuchhost'"), std::string::npos);
  EXPECT_NE(r.err.find("Unknown host driver `nosuchhost' (TREL_HOST).\n"), std::string::npos) << r.err;
}

// What stops the start or refuses a file named on the command line reaches
// the standard error, not only the log.
TEST_F(ProgramTest, StartUpFailuresAndRefusedFilesAreSaidOnTheStandardError) {
  std::filesystem::create_directory(dir_.file("empty"));
  run_result r = run({"-directory", dir_.file("empty")}, "1 quit 0\n");
  EXPECT_EQ(r.exit_code, 255) << r.err;
  EXPECT_NE(r.err.find("Couldn't load kernal ROM `kernal'.\nMachine initialization failed.\n"), std::string::npos)
      << r.err;

  write_file(dir_.file("short.d64"), std::string(100000, '\0'));  // a D64 cut short
  write_file(dir_.file("notes.txt"), "not a tape\n");
  const std::string short_d64 = dir_.file("short.d64"), notes = dir_.file("notes.txt");
  struct {
    std::vector<std::string> words;
    std::string message;
  } cases[] = {
      {{"-8", "nosuch.d64"}, "Cannot attach disk image `nosuch.d64' to unit 8: no such file.\n"},
      {{"-9", short_d64},
       "Cannot attach disk image `" + short_d64 + "' to unit 9: not a disk image this drive can read.\n"},
      {{"-8", dir_.path()}, "Cannot attach disk image `" + dir_.path() + "' to unit 8: it is a folder.\n"},
      {{"-1", notes}, "Cannot attach tape image `" + notes + "': not a T64 or TAP tape image.\n"},
      {{"-autostart", "nosuch.prg"}, "Cannot autostart `nosuch.prg': no such file.\n"},
      {{"nosuch.t64"}, "Cannot autostart `nosuch.t64': no such file.\n"},
  };
  for (const auto &c : cases) {
    r = run(c.words, "1 quit 0\n");
    EXPECT_EQ(r.exit_code, 0) << c.message << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(log_text().find(c.message.substr(0, c.message.size() - 1)), std::string::npos) << log_text();
  }
}

TEST_F(ProgramTest, LogFileOptionAndAttachFailuresAreLogged) {
  std::string other_log = dir_.file("other.log");
  run_result r = run({"-logfile", other_log, "-8", "disk.d64"}, "1 quit 0\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::string log = read_file(other_log);
  EXPECT_NE(log.find("*** TREL Version 1.0a ***"), std::string::npos);
  EXPECT_NE(log.find("Error: Cannot attach disk image `disk.d64' to unit 8: no such file."), std::string::npos)
      << log;
  EXPECT_FALSE(std::filesystem::exists(dir_.file("trel.log")));
}

// Waits until the file exists (at most about five seconds); false if it never came.
bool wait_for_file(const std::string &name) {
  for (int i = 0; i < 500; i++) {
    if (std::filesystem::exists(name)) return true;
    usleep(10000);
  }
  return false;
}

TEST_F(ProgramTest, WithoutScriptRunsUntilASignal) {
  // SIGTERM, SIGINT, a hang-up, SIGQUIT and SIGUSR1 end the program through
  // its exit path, with 128 + the signal's number. A SIGPIPE sent before
  // them is ignored: the program runs on.
  const int signals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1};
  for (int sig : signals) {
    // Each run's own log: the reset seen must be this run's.
    std::filesystem::remove(dir_.file("trel.log"));
    pid_t pid = spawn({}, "", {});
    ASSERT_GT(pid, 0);
    // Wait until start-up is through (the machine has been reset, long after
    // the handlers were installed), then signal.
    for (int i = 0; i < 3000 && log_text().find("Main CPU: RESET.") == std::string::npos; i++) usleep(10000);
    usleep(50000);
    ASSERT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "trel ended by itself";
    kill(pid, SIGPIPE);
    usleep(100000);
    ASSERT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "SIGPIPE ended trel";
    kill(pid, sig);
    int ended_by = 0;
    run_result r = wait_for(pid, &ended_by);
    EXPECT_EQ(ended_by, 0) << sig;
    EXPECT_EQ(r.exit_code, 128 + sig) << r.err;
    const std::string log = log_text();
    EXPECT_NE(log.find("Received signal " + std::to_string(sig) + ".\n\nExiting...\n"), std::string::npos)
        << log;
  }
}

TEST_F(ProgramTest, AKilledSaveLeavesTheOldOrTheNewConfigurationAndNoTemporaryFile) {
  // What every save writes here (the second run reads back the first one's
  // file, in which settings that held none have become empty texts).
  run_result r = run({}, "1 saveconfig\n1 quit 0\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  r = run({}, "1 saveconfig\n1 quit 0\n");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string saved = read_file(rc_file());
  ASSERT_NE(saved.find("[C64]\n"), std::string::npos);
  // Each frame saves the configuration and, in turn, saves a snapshot or loads
  // it back (which writes a rescue file first); SIGTERM comes at a different
  // moment each round.
  const std::string tmp = dir_.file("tmp"), snap = dir_.file("s.tsf");
  std::filesystem::create_directory(tmp);
  std::string script;
  for (int frame = 1; frame <= 3000; frame++) {
    const std::string f = std::to_string(frame);
    script += f + " saveconfig\n" + f + (frame % 2 ? " snapshot " : " loadsnapshot ") + snap + "\n";
  }
  const int delays_ms[] = {0, 5, 13, 29, 47, 80, 120, 200};
  for (int delay : delays_ms) {
    SCOPED_TRACE("SIGTERM " + std::to_string(delay) + " ms after the first save");
    std::filesystem::remove(snap);
    pid_t pid = spawn({}, script, {"TMPDIR=" + tmp});
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(wait_for_file(snap));
    usleep(static_cast<useconds_t>(delay) * 1000);
    kill(pid, SIGTERM);
    int ended_by = 0;
    r = wait_for(pid, &ended_by);
    EXPECT_EQ(ended_by, 0);
    EXPECT_EQ(r.exit_code, 128 + SIGTERM) << r.err;
    EXPECT_TRUE(read_file(rc_file()) == saved) << read_file(rc_file()).size() << " bytes";
    for (const auto &e : std::filesystem::directory_iterator(dir_.path())) {
      const std::string leaf = e.path().filename().string();
      EXPECT_TRUE(leaf.find("trelrc.") != 0 || leaf == "trelrc.BAK") << leaf;
      EXPECT_EQ(leaf.find("s.tsf."), std::string::npos) << leaf;
    }
    EXPECT_TRUE(std::filesystem::is_empty(tmp)) << "a rescue file is left";
  }
}

// The little-endian 32-bit number at offset at.
uint32_t le32(const std::string &bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; i--) v = v << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
  return v;
}

TEST_F(ProgramTest, SigtermWhileWritingAWavCompletesItsHeader) {
  const std::string wav = dir_.file("out.wav");
  pid_t pid = spawn({"-sound", "-sounddev", "wav", "-soundarg", wav}, "", {});
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(wait_for_file(wav));
  std::error_code ec;
  for (int i = 0; i < 500 && std::filesystem::file_size(wav, ec) < 4096; i++) usleep(10000);
  kill(pid, SIGTERM);
  run_result r = wait_for(pid, nullptr);
  EXPECT_EQ(r.exit_code, 128 + SIGTERM) << r.err;
  const std::string bytes = read_file(wav);
  ASSERT_GT(bytes.size(), 44u);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(le32(bytes, 4), bytes.size() - 8);
  EXPECT_EQ(bytes.substr(36, 4), "data");
  EXPECT_EQ(le32(bytes, 40), bytes.size() - 44);
}

// With the machine's own Kernal: unit 8 given an image that cannot be
// attached stays a drive without a disk. SAVE writes nothing into the current
// folder, LOAD finds nothing, and the status channel says DRIVE NOT READY
// after each (the power-on message is read first, so that it does not hold
// the error back). Without -8 the same SAVE reaches the host folder.
TEST(RefusedImageProgram, UnitEightStaysADriveWithoutADisk) {
  TempDir dir;
  std::string exe;
  const std::string missing = program_test::prepare_boot_dir(dir, &exe);
  if (!missing.empty()) GTEST_SKIP() << "test data missing: " << missing;
  write_file(dir.file("script"),
             "150 type 10 OPEN1,8,15:INPUT#1,A,B$,C,D:PRINTA;B$;C;D:CLOSE1\\n\n"
             "400 type RUN\\n\n"
             "450 type SAVE\"PROG\",8\\n\n"
             "550 type RUN\\n\n"
             "600 type LOAD\"PROG\",8\\n\n"
             "700 type RUN\\n\n"
             "800 screen " + dir.file("screen.txt") + "\n"
             "800 quit 0\n");
  const std::vector<std::string> env = {"TREL_HOST=headless", "TREL_SCRIPT=" + dir.file("script")};
  ASSERT_EQ(program_test::spawn_in(dir, {"timeout", "120", exe, "-8", "nosuch.d64"}, env), 0)
      << read_file(dir.file("stderr"));
  for (const std::filesystem::directory_entry &e : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().rfind("PROG", 0), std::string::npos) << e.path();
  const std::string screen = read_file(dir.file("screen.txt"));
  const size_t saved = screen.find("SAVING PROG");
  ASSERT_NE(saved, std::string::npos) << screen;
  const size_t after_save = screen.find(" 74 DRIVE NOT READY", saved);
  EXPECT_NE(after_save, std::string::npos) << screen;
  const size_t not_found = screen.find("?FILE NOT FOUND", saved);
  ASSERT_NE(not_found, std::string::npos) << screen;
  EXPECT_NE(screen.find(" 74 DRIVE NOT READY", not_found), std::string::npos) << screen;

  ASSERT_EQ(program_test::spawn_in(dir, {"timeout", "120", exe}, env), 0) << read_file(dir.file("stderr"));
  EXPECT_TRUE(std::filesystem::exists(dir.file("PROG.P00"))) << read_file(dir.file("screen.txt"));
}

// In the window the refused image is shown in the error box, which waits
// for a key: until one comes, no frame passes and the script's quit of frame
// 50 is not reached. The box is the text screen's red one in the middle of
// the window.
TEST(RefusedImageProgram, InTheWindowItWaitsInTheErrorBox) {
  if (!window_shot::on_path("xvfb-run") || !window_shot::on_path("xwd") || !window_shot::on_path("xdotool"))
    GTEST_SKIP() << "xvfb-run, xwd or xdotool missing (packages xvfb, xauth, x11-apps, xdotool)";
  TempDir dir;
  std::string exe;
  const std::string missing = program_test::prepare_boot_dir(dir, &exe);
  if (!missing.empty()) GTEST_SKIP() << "test data missing: " << missing;
  write_file(dir.file("script"), "50 quit 0\n");
  const std::string inner = "timeout 90 \"" + exe + "\" -8 nosuch.d64 & P=$!; sleep 5; xwd -root -silent > \"" +
                            dir.file("box.xwd") + "\"; W=$(xdotool search --name TREL | head -1); "
                            "xdotool mousemove --window \"$W\" 100 100; sleep 0.5; xdotool key Return; wait $P";
  const int rc = program_test::spawn_in(dir, {"xvfb-run", "-a", "-s", "-screen 0 800x600x24", "sh", "-c", inner},
                                        {"TREL_HOST=allegro", "TREL_SCRIPT=" + dir.file("script"),
                                         "LSAN_OPTIONS=suppressions=" TREL_ALSA_LSAN_SUPPRESSIONS
                                         ":fast_unwind_on_malloc=0"});
  EXPECT_EQ(rc, 0) << read_file(dir.file("stderr")) << read_file(dir.file("trel.log"));
  EXPECT_NE(read_file(dir.file("stderr")).find("Cannot attach disk image `nosuch.d64' to unit 8: no such file.\n"),
            std::string::npos)
      << read_file(dir.file("stderr"));
  window_shot::image shot;
  ASSERT_TRUE(window_shot::read_xwd(dir.file("box.xwd"), &shot));
  ASSERT_GE(shot.width, 640);
  ASSERT_GE(shot.height, 400);
  int red = 0;  // TUI_RED, the error box's background
  for (int y = 0; y < 400; y++)
    for (int x = 0; x < 640; x++) {
      const window_shot::rgb c = shot.at(x, y);
      if (c.r == 170 && c.g == 0 && c.b == 0) red++;
    }
  EXPECT_GT(red, 8 * 16 * 40) << "at least 40 cells of the box";
}

}  // namespace
