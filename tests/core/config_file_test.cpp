// Reading and saving the configuration file.
#include "core/config_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "settings_support.h"
#include "support/tempdir.h"

using settings_test::LogCapture;
using settings_test::test_settings;
using trel_test::read_file;
using trel_test::TempDir;
using trel_test::write_file;

namespace {

class ConfigFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_settings::reset();
    name_ = dir_.file("trelrc");
  }
  // The names in the folder, for checking that no temporary file is left.
  std::string listing() const {
    std::string s;
    for (const auto &e : std::filesystem::directory_iterator(dir_.path())) s += e.path().filename().string() + " ";
    return s;
  }
  TempDir dir_;
  std::string name_;
};

TEST_F(ConfigFileTest, LoadGoodUnknownAndBadLines) {
  write_file(name_, "Speed=1\n[C64]\nSpeed=50\n\nSpeed =1\nFlag\nFlag=abc\n[OTHER]\nFlag=1\n");
  LogCapture log;
  EXPECT_EQ(resource_file_load(name_.c_str()), -2);
  EXPECT_EQ(test_settings::speed, 50);
  EXPECT_EQ(test_settings::flag, 0);
  EXPECT_EQ(test_settings::flag_calls, 0);  // a value that is no number never reaches the setter
  EXPECT_EQ(log.text(), "Reading configuration file `" + name_ + "'.\n" +
                            "Error: Unknown resource `Speed '.\n"
                            "Warning: " + name_ + ": Unknown resource specification at line 5.\n"
                            "Error: " + name_ + ": Invalid resource specification at line 6.\n"
                            "Error: Value `abc' of resource `Flag' is not a number.\n"
                            "Error: " + name_ + ": Invalid resource specification at line 7.\n");
}

TEST_F(ConfigFileTest, LoadResults) {
  struct {
    const char *text;  // nullptr: no file
    int result;
  } cases[] = {
      {nullptr, -1},
      {"[c64]\nSpeed=5\n", -3},
      {"[C64 ]\nSpeed=5\n", -3},
      {"", -3},
      {"  [C64]  \nSpeed=5\n", 0},
      {"[C64]\nSpeed=-5\n", -2},  // refused by the setter
      {"[C64]\nSpeed=5x\n", -2},  // not a number
      {"[C64]\nSpeed=\n", -2},
      {"[C64]\nNoSuch=1\n", 0},   // unknown names only warn
  };
  for (const auto &c : cases) {
    std::filesystem::remove(name_);
    if (c.text) write_file(name_, c.text);
    EXPECT_EQ(resource_file_load(name_.c_str()), c.result) << (c.text ? c.text : "(none)");
  }
}

TEST_F(ConfigFileTest, StringValues) {
  struct {
    const char *line;
    const char *value;
  } cases[] = {
      {"PaletteFile=\"default\"", "default"}, {"PaletteFile=default", "default"},
      {"PaletteFile=\"", ""},                 {"PaletteFile=", ""},
      {"PaletteFile=\"a\"b\"", "a\"b"},       {"palettefile=a=b", "a=b"},
  };
  for (const auto &c : cases) {
    write_file(name_, std::string("[C64]\n") + c.line + "\n");
    EXPECT_EQ(resource_file_load(name_.c_str()), 0) << c.line;
    ASSERT_NE(test_settings::palette, nullptr);
    EXPECT_STREQ(test_settings::palette, c.value) << c.line;
  }
}

TEST_F(ConfigFileTest, LongValuesAreReadWhole) {
  // Past the old 1,023-character pieces: the tail of the value must not come
  // back as a line of its own (here it would even set Flag).
  const std::string value = std::string(1023 - std::string("KernalName=\"").size(), 'k') + "Flag=1";
  write_file(name_, "[C64]\nKernalName=\"" + value + "\"\nSpeed=7\n");
  LogCapture log;
  EXPECT_EQ(resource_file_load(name_.c_str()), 0) << log.text();
  ASSERT_NE(test_settings::kernal, nullptr);
  EXPECT_EQ(std::string(test_settings::kernal), value);
  EXPECT_EQ(test_settings::flag, 0);
  EXPECT_EQ(test_settings::speed, 7);
  // Saved and read back whole.
  const std::string longer(3000, 'p');
  resource_assign_string("PaletteFile", longer.c_str());
  ASSERT_EQ(resource_file_save(name_.c_str()), 0);
  test_settings::reset();
  EXPECT_EQ(resource_file_load(name_.c_str()), 0);
  EXPECT_EQ(std::string(test_settings::palette), longer);
  EXPECT_EQ(std::string(test_settings::kernal), value);
  EXPECT_EQ(test_settings::speed, 7);
}

TEST_F(ConfigFileTest, SaveKeepsOtherSectionsByteForByte) {
  const std::string before = "# my notes\n  [OTHER]  \n\tSpeed = 3 \r\n" + std::string(2000, 'x') + "\n";
  const std::string after = "[PET]\n  Flag=1\n\nno newline at the end";
  const std::string old = before + "[C64]\nSpeed=10\nGone=1\n" + after;
  write_file(name_, old);
  resource_assign_int("Speed", 75);
  resource_assign_string("PaletteFile", nullptr);
  LogCapture log;
  ASSERT_EQ(resource_file_save(name_.c_str()), 0);
  EXPECT_EQ(read_file(name_),
            before + "[C64]\nSpeed=75\nFlag=0\nPaletteFile=\nKernalName=\"kernal\"\n" + after);
  EXPECT_EQ(read_file(dir_.file("trelrc.BAK")), old);
  EXPECT_EQ(log.text(), "Writing configuration file `" + name_ + "'.\n");
  // Read back: the setting that held none comes back as an empty text.
  test_settings::reset();
  EXPECT_EQ(resource_file_load(name_.c_str()), 0);
  EXPECT_EQ(test_settings::speed, 75);
  EXPECT_STREQ(test_settings::palette, "");
  EXPECT_EQ(listing().find("XXXX"), std::string::npos);
}

TEST_F(ConfigFileTest, SaveWithoutFileAndBackupNames) {
  ASSERT_EQ(resource_file_save(name_.c_str()), 0);
  EXPECT_EQ(read_file(name_), "[C64]\nSpeed=100\nFlag=0\nPaletteFile=\"default\"\nKernalName=\"kernal\"\n");
  EXPECT_FALSE(std::filesystem::exists(dir_.file("trelrc.BAK")));
  // The extension is replaced by BAK.
  std::string cfg = dir_.file("my.cfg");
  write_file(cfg, "old\n");
  ASSERT_EQ(resource_file_save(cfg.c_str()), 0);
  EXPECT_EQ(read_file(dir_.file("my.BAK")), "old\n");
  EXPECT_EQ(read_file(cfg), "old\n[C64]\nSpeed=100\nFlag=0\nPaletteFile=\"default\"\nKernalName=\"kernal\"\n");
}

TEST_F(ConfigFileTest, FailedSaveLeavesTheOldFile) {
  const std::string old = "[OTHER]\nA=1\n[C64]\nSpeed=3\n";
  // The backup cannot be made: a folder that is not empty holds its name.
  write_file(name_, old);
  std::filesystem::create_directory(dir_.file("trelrc.BAK"));
  write_file(dir_.file("trelrc.BAK/keep"), "x");
  {
    LogCapture log;
    EXPECT_EQ(resource_file_save(name_.c_str()), CONFIG_SAVE_NO_BACKUP);
    EXPECT_NE(log.text().find("Error: Cannot keep `" + name_ + "' as backup"), std::string::npos);
  }
  EXPECT_EQ(read_file(name_), old);
  EXPECT_EQ(listing().find("XXXX"), std::string::npos) << listing();
  std::filesystem::remove_all(dir_.file("trelrc.BAK"));

  // A value with a line break cannot be written.
  resource_assign_string("KernalName", "two\nlines");
  {
    LogCapture log;
    EXPECT_EQ(resource_file_save(name_.c_str()), CONFIG_SAVE_LINE_BREAK);
    EXPECT_NE(log.text().find("KernalName"), std::string::npos);
  }
  EXPECT_EQ(read_file(name_), old);
  EXPECT_FALSE(std::filesystem::exists(dir_.file("trelrc.BAK")));

  // The folder cannot take a new file.
  resource_assign_string("KernalName", "one line");
  if (geteuid() != 0) {
    chmod(dir_.path().c_str(), 0555);
    EXPECT_EQ(resource_file_save(name_.c_str()), CONFIG_SAVE_CANNOT_CREATE);
    chmod(dir_.path().c_str(), 0755);
    EXPECT_EQ(read_file(name_), old);
  }
}

TEST_F(ConfigFileTest, SaveKeepsTheModeAndWritesThroughALink) {
  write_file(name_, "[C64]\nSpeed=3\n");
  chmod(name_.c_str(), 0640);
  ASSERT_EQ(resource_file_save(name_.c_str()), 0);
  struct stat st;
  ASSERT_EQ(stat(name_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ASSERT_EQ(stat(dir_.file("trelrc.BAK").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  // A link (relative, to a link) is kept; the file it leads to is saved, its
  // backup beside it.
  std::filesystem::create_directory(dir_.file("real"));
  write_file(dir_.file("real/cfg.txt"), "[C64]\nSpeed=4\n");
  std::filesystem::create_symlink("cfg.txt", dir_.file("real/link"));
  const std::string link = dir_.file("linked");
  std::filesystem::create_symlink("real/link", link);
  resource_assign_int("Speed", 44);
  ASSERT_EQ(resource_file_save(link.c_str()), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_TRUE(std::filesystem::is_symlink(dir_.file("real/link")));
  EXPECT_EQ(read_file(dir_.file("real/cfg.txt")).find("[C64]\nSpeed=44\n"), 0u);
  EXPECT_EQ(read_file(dir_.file("real/cfg.BAK")), "[C64]\nSpeed=4\n");
  EXPECT_FALSE(std::filesystem::exists(dir_.file("linked.BAK")));

  // A dangling link: the file it names is created.
  std::filesystem::create_symlink("made.cfg", dir_.file("dangling"));
  ASSERT_EQ(resource_file_save(dir_.file("dangling").c_str()), 0);
  EXPECT_EQ(read_file(dir_.file("made.cfg")).find("[C64]\nSpeed=44\n"), 0u);
  // Links that go round are refused.
  std::filesystem::create_symlink("loop2", dir_.file("loop1"));
  std::filesystem::create_symlink("loop1", dir_.file("loop2"));
  EXPECT_EQ(resource_file_save(dir_.file("loop1").c_str()), CONFIG_SAVE_UNREADABLE);
}

TEST_F(ConfigFileTest, AKilledSaveLeavesTheOldOrTheNewFile) {
  // A child saves over and over, each time with the other of two values; it
  // is killed at a different moment each round. Whenever it dies, the file
  // must be whole: one of the two versions.
  resource_assign_int("Speed", 1);
  ASSERT_EQ(resource_file_save(name_.c_str()), 0);
  const std::string one = read_file(name_);
  resource_assign_int("Speed", 2);
  ASSERT_EQ(resource_file_save(name_.c_str()), 0);
  const std::string two = read_file(name_);
  constexpr int ROUNDS = 60;
  for (int round = 0; round < ROUNDS; round++) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      FILE *quiet = std::fopen("/dev/null", "w");
      if (quiet) log_use_stream(quiet);
      for (int speed = 1;; speed = 3 - speed) {
        resource_assign_int("Speed", speed);
        resource_file_save(name_.c_str());
      }
    }
    usleep(static_cast<useconds_t>(500 + round * 97 % 3000));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    const std::string now = read_file(name_);
    ASSERT_TRUE(now == one || now == two) << "round " << round << ": " << now.size() << " bytes\n"
                                          << listing();
  }
}

TEST_F(ConfigFileTest, AnEndlessStreamIsRefused) {
  std::filesystem::create_symlink("/dev/zero", name_);
  {
    LogCapture log;
    EXPECT_EQ(resource_file_load(name_.c_str()), -1);
    EXPECT_EQ(log.text(), "Error: Cannot read configuration file `" + name_ + "': not a regular file.\n");
  }
  // A save is not refused: the section goes into the device, which is never
  // read as an old file nor replaced.
  LogCapture log;
  EXPECT_EQ(resource_file_save(name_.c_str()), 0) << log.text();
  EXPECT_EQ(log.text().find("Error:"), std::string::npos) << log.text();
  EXPECT_TRUE(std::filesystem::is_symlink(name_));
  EXPECT_TRUE(trel_test::is_character_device("/dev/zero"));
}

// A save into a device writes the machine section into it as it is and
// reports the device's failure; the device stays a device and gets no backup.
TEST_F(ConfigFileTest, ASaveIntoADeviceWritesIntoItAndNeverReplacesIt) {
  const struct {
    const char *model;
    int result;
  } cases[] = {{"/dev/null", 0}, {"/dev/full", CONFIG_SAVE_CANNOT_CREATE}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.model);
    const std::string name = dir_.file("device");
    if (trel_test::make_device_like(name, c.model) != 0) {
      if (errno == EPERM) GTEST_SKIP() << "making a device needs root";
      FAIL() << "mknod: " << std::strerror(errno);
    }
    LogCapture log;
    EXPECT_EQ(resource_file_save(name.c_str()), c.result) << log.text();
    EXPECT_TRUE(trel_test::is_character_device(name));
    if (c.result < 0) {
      EXPECT_NE(log.text().find("Error: Cannot write configuration file `" + name + "': No space left on device."),
                std::string::npos)
          << log.text();
    }
    EXPECT_EQ(listing(), "device ");
    std::filesystem::remove(name);
  }
}

// A FIFO that holds the backup's name is no older backup: it stays, and the
// save fails before the file is replaced.
TEST_F(ConfigFileTest, AFifoInTheBackupsPlaceStaysAndTheFileIsKept) {
  write_file(name_, "[C64]\nSpeed=3\n");
  const std::string backup = dir_.file("trelrc.BAK");
  ASSERT_EQ(mkfifo(backup.c_str(), 0600), 0);
  LogCapture log;
  EXPECT_EQ(resource_file_save(name_.c_str()), CONFIG_SAVE_NO_BACKUP);
  EXPECT_NE(log.text().find("Error: Cannot keep `" + name_ + "' as backup `" + backup + "': File exists."),
            std::string::npos)
      << log.text();
  struct stat st {};
  ASSERT_EQ(lstat(backup.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(read_file(name_), "[C64]\nSpeed=3\n");
  const std::string names = listing();
  EXPECT_EQ(std::count(names.begin(), names.end(), ' '), 2) << "a temporary file was left behind: " << names;
}

// A FIFO gets the machine section and stays a FIFO.
TEST_F(ConfigFileTest, ASaveIntoAFifoWritesIntoItAndNeverReplacesIt) {
  ASSERT_EQ(mkfifo(name_.c_str(), 0600), 0);
  // A reader on the other end, so that the save does not wait for one.
  const int reader = open(name_.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  resource_assign_int("Speed", 42);
  EXPECT_EQ(resource_file_save(name_.c_str()), 0);
  std::string got(4096, '\0');
  const ssize_t n = read(reader, got.data(), got.size());
  close(reader);
  ASSERT_GT(n, 0);
  got.resize(static_cast<size_t>(n));
  EXPECT_EQ(got.rfind("[C64]\nSpeed=42\n", 0), 0u) << got;
  struct stat st {};
  ASSERT_EQ(lstat(name_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(listing(), "trelrc ");
}

}  // namespace
