// The file-system device through the Kernal serial traps: SAVE into P00 and
// plain files, LOAD back, the directory listing with its line links, and the
// command channel's status and commands.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/charset.h"
#include "core/cmdline.h"
#include "fsdevice_test_support.h"
#include "zfile_test_support.h"

namespace {

using fsdevice_test::FsDeviceTest;
using trel_test::read_file;
using trel_test::write_file;

bool exists(const std::string &path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The names in a folder, sorted.
std::vector<std::string> entries(const std::string &folder) {
  std::vector<std::string> names;
  for (const auto &e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string p00_header(const std::string &cbm_name) {
  std::string h("C64File", 7);
  h.push_back('\0');
  std::string name = cbm_name.substr(0, 16);
  name.resize(16, '\0');
  return h + name + std::string(2, '\0');
}

TEST_F(FsDeviceTest, SaveMakesTheShortenedP00FileWithItsHeader) {
  const std::string program("\x01\x08\x0b\x08\x0a\x00\x99\x22\x48\x49\x22\x00\x00\x00", 14);
  save("HELLO WORLD-1", program);
  EXPECT_EQ(status_number(), 0);
  ASSERT_TRUE(exists(in_unit("HLLWRLD1.P00")));
  EXPECT_TRUE(read_file(in_unit("HLLWRLD1.P00")) == p00_header("HELLO WORLD-1") + program);

  // The same name again is refused; another name of the same base gets the next digits.
  save("HELLO WORLD-1", "x");
  EXPECT_EQ(status_number(), 63);
  save("HELLO-WORLD 1", program);
  EXPECT_EQ(status_number(), 0);
  EXPECT_TRUE(read_file(in_unit("HLLWRLD1.P01")) == p00_header("HELLO-WORLD 1") + program);

  // LOAD gives the data after the header, by the CBM name.
  EXPECT_TRUE(load("HELLO WORLD-1") == program);
  EXPECT_EQ(status_number(), 0);
}

TEST_F(FsDeviceTest, OutsideConverterReadsTheSavedP00BackAsTheSameProgram) {
  if (!zfile_test::have_program("cbmconvert"))
    GTEST_SKIP() << "cbmconvert is not installed (package cbmconvert, tools/setup.sh)";
  std::string program("\x01\x08", 2);
  for (int i = 0; i < 600; i++) program.push_back(static_cast<char>(i * 7));
  save("HELLO WORLD-1", program);
  ASSERT_EQ(status_number(), 0);
  // The converter knows P00 files by a lower-case suffix and writes into the current folder.
  const std::string out = dir_.file("out");
  ASSERT_EQ(mkdir(out.c_str(), 0700), 0);
  write_file(out + "/hllwrld1.p00", read_file(in_unit("HLLWRLD1.P00")));
  char *here = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(out.c_str()), 0);
  const int rc = zfile_test::run({"cbmconvert", "-N", "-p", "hllwrld1.p00"});
  ASSERT_EQ(chdir(here), 0);
  std::free(here);
  ASSERT_EQ(rc, 0);
  std::vector<std::string> made;
  for (const std::string &name : zfile_test::list_dir(out))
    if (name != "hllwrld1.p00") made.push_back(name);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].substr(0, 13), "hello world-1");
  EXPECT_EQ(made[0].substr(made[0].size() - 4), ".prg");
  EXPECT_TRUE(read_file(out + "/" + made[0]) == program);
}

TEST_F(FsDeviceTest, PlainFilesWithoutSaveP00AndTheP00LookupByName) {
  ASSERT_EQ(resource_assign_int("FSDevice8SaveP00", 0), 0);
  save("PROG", "abc");
  EXPECT_EQ(status_number(), 0);
  EXPECT_EQ(read_file(in_unit("prog")), "abc");
  EXPECT_EQ(load("PROG"), "abc");
  EXPECT_EQ(load("PR*"), "abc");

  write_file(in_unit("PROGRAM.P00"), p00_header("PROGRAM") + "data");
  EXPECT_EQ(load("PROGRAM"), "data");
  EXPECT_EQ(load("PROGR"), "data");  // loading matches a prefix of the header name
  ASSERT_EQ(resource_assign_int("FSDevice8ConvertP00", 0), 0);
  load("PROGRAM");
  EXPECT_EQ(status_number(), 62);
}

TEST_F(FsDeviceTest, FailuresOfOpeningGiveTheirStatus) {
  struct {
    int channel;
    const char *name;
    int status;
  } const cases[] = {
      {1, "A*", 33},          // a wildcard in a name written
      {0, "MISSING", 62},
      {2, "$", 60},           // a listing only on channel 0
      {2, "NEW,S,A", 62},     // appending to a file that is not there
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    open(c.channel, c.name);
    close(c.channel);
    EXPECT_EQ(status_number(), c.status);
  }
}

TEST_F(FsDeviceTest, SequentialFileWrittenAppendedAndRead) {
  open(2, "LOG,S,W");
  attention(0x28);
  attention(0x62);
  send_text("one ");
  attention(0x3F);
  close(2);
  open(2, "LOG,S,A");
  attention(0x28);
  attention(0x62);
  send_text("two");
  attention(0x3F);
  close(2);
  open(2, "LOG,S,R");
  EXPECT_EQ(talk_all(2), "one two");
  close(2);
  EXPECT_TRUE(exists(in_unit("LOG.S00")));
}

// Splits a listing after its load address into lines by the links and checks
// that every link is the address of the next line.
std::vector<std::string> listing_lines(const std::string &listing) {
  std::vector<std::string> lines;
  EXPECT_EQ(listing.substr(0, 2), std::string("\x01\x04", 2));
  unsigned address = 0x0401;
  size_t at = 2;
  while (at + 2 <= listing.size()) {
    const unsigned link = static_cast<uint8_t>(listing[at]) | static_cast<uint8_t>(listing[at + 1]) << 8;
    if (link == 0) break;
    const size_t end = listing.find('\0', at + 4);  // the line's zero byte
    if (end == std::string::npos) break;
    lines.push_back(listing.substr(at, end + 1 - at));
    address += static_cast<unsigned>(end + 1 - at);
    EXPECT_EQ(link, address) << "line " << lines.size();
    at = end + 1;
  }
  EXPECT_EQ(listing.substr(at), std::string(2, '\0'));  // the end of the program, nothing after
  return lines;
}

TEST_F(FsDeviceTest, ListingIsABasicProgramWithLineLinks) {
  write_file(in_unit("prog"), std::string(300, 'x'));
  write_file(in_unit("GAME.P00"), p00_header("MY GAME") + std::string(10, 'y'));
  ASSERT_EQ(mkdir(in_unit("sub").c_str(), 0700), 0);
  const std::string listing = load("$");
  EXPECT_EQ(status_number(), 0);
  const std::vector<std::string> lines = listing_lines(listing);
  ASSERT_EQ(lines.size(), 4u);

  std::string header = lines[0].substr(2);
  std::string path_text;
  for (char c : unit_dir_) path_text.push_back(static_cast<char>(ascii_char_to_petscii(static_cast<uint8_t>(c))));
  std::string expected = std::string(2, '\0') + "\x12\"" + path_text;
  if (path_text.size() < 16) expected += std::string(16 - path_text.size(), ' ');
  expected += "\"";
  if (path_text.size() < 22) expected += std::string(22 - std::max<size_t>(16, path_text.size()), ' ');
  expected.push_back('\0');
  EXPECT_TRUE(header == expected) << testing::PrintToString(header);

  std::vector<std::string> entries(lines.begin() + 1, lines.end());
  std::sort(entries.begin(), entries.end(),
            [](const std::string &a, const std::string &b) { return a.substr(2) < b.substr(2); });
  // A folder counts the blocks of its own size (254 bytes a block, rounded
  // up: 4096 bytes give 17), whatever size the file system gives folders.
  struct stat st;
  ASSERT_EQ(stat(in_unit("sub").c_str(), &st), 0);
  const long blocks = (static_cast<long>(st.st_size) + 253) / 254;
  ASSERT_LT(blocks, 1000);
  const std::string pad(blocks < 10 ? 4 : blocks < 100 ? 3 : 2, ' ');
  std::string sub_line("\0\0", 2);
  sub_line += static_cast<char>(blocks & 0xFF);
  sub_line += static_cast<char>(blocks >> 8);
  sub_line += pad + "\"SUB\"              DIR";
  sub_line += std::string(2 + 30 - 1 - sub_line.size(), ' ');  // every entry is 32 bytes
  sub_line.push_back('\0');
  const std::string want[] = {
      std::string("\0\0\x02\0    \"PROG\"             PRG \0", 2 + 30) ,
      std::string("\0\0\x01\0    \"MY GAME\"          PRG \0", 2 + 30),
      sub_line,
  };
  std::vector<std::string> got;
  for (const std::string &e : entries) got.push_back(std::string(2, '\0') + e.substr(2));
  std::vector<std::string> wanted(std::begin(want), std::end(want));
  std::sort(wanted.begin(), wanted.end(),
            [](const std::string &a, const std::string &b) { return a.substr(2) < b.substr(2); });
  EXPECT_TRUE(got == wanted) << testing::PrintToString(got);
  for (const std::string &e : entries) EXPECT_EQ(e.size(), 32u);
}

TEST_F(FsDeviceTest, ListingPatternsAndSubfolders) {
  for (const char *name : {"apple", "avocado", "banana"}) write_file(in_unit(name), "x");
  ASSERT_EQ(mkdir(in_unit("sub").c_str(), 0700), 0);
  for (const char *name : {"ab", "ac", "abc", "bb"}) write_file(in_unit(std::string("sub/") + name), "x");
  auto names_of = [&](const std::string &command) {
    std::vector<std::string> names;
    const std::vector<std::string> lines = listing_lines(load(command));
    for (size_t i = 1; i < lines.size(); i++) {
      const size_t q = lines[i].find('"');
      names.push_back(lines[i].substr(q + 1, lines[i].find('"', q + 1) - q - 1));
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  // Host names come in as PETSCII: lower-case host letters are the unshifted ones.
  EXPECT_EQ(names_of("$:A*"), std::vector<std::string>({"APPLE", "AVOCADO"}));
  EXPECT_EQ(names_of("$:\xc1*"), std::vector<std::string>({}));  // shifted: no host name
  EXPECT_EQ(names_of("$:SUB/A?"), std::vector<std::string>({"AB", "AC"}));
  EXPECT_EQ(names_of("$:SUB"), std::vector<std::string>({"AB", "ABC", "AC", "BB"}));
}

TEST_F(FsDeviceTest, StatusChannelStartsWithTheIdentificationThenOk) {
  EXPECT_EQ(status_line(), "73,TREL FS DRIVER V2.0,00,00\r");
  EXPECT_EQ(status_line(), "00,OK,00,00\r");
  // The first error is kept until it is read.
  open(0, "MISSING");
  close(0);
  open(1, "A?");
  close(1);
  EXPECT_EQ(status_line(), "62,FILE NOT FOUND,00,00\r");
  EXPECT_EQ(command("X:Y"), 30);
  // A command longer than the buffer, sent as data to channel 15.
  attention(0x28);
  attention(0x6F);
  send_text(std::string(1030, 'S'));
  attention(0x3F);
  EXPECT_EQ(status_number(), 32);
}

TEST_F(FsDeviceTest, ChannelsAndStatusArePerUnit) {
  ASSERT_EQ(resource_assign_string("FSDevice9Dir", dir_.path().c_str()), 0);
  ASSERT_EQ(fsdevice_attach_unit(9), 0);
  EXPECT_EQ(fsdevice_attach_unit(9), 1);
  open(0, "MISSING");
  close(0);
  attention(0x49);
  attention(0x6F);
  std::string nine;
  for (int i = 0; i < 64; i++) {
    c64mem_cpu_write(fsdevice_test::STATUS, 0);
    trap_serial_receive_byte();
    nine.push_back(static_cast<char>(maincpu_registers.a));
    if (c64mem_cpu_read(fsdevice_test::STATUS) & fsdevice_test::EOI) break;
  }
  attention(0x5F);
  EXPECT_EQ(nine, "73,TREL FS DRIVER V2.0,00,00\r");
  EXPECT_EQ(status_number(), 62);
  EXPECT_EQ(fsdevice_detach_unit(9), 0);
  EXPECT_EQ(bus_unit_get(9)->in_use, 0);
  EXPECT_EQ(fsdevice_detach_unit(9), -1);
}

TEST_F(FsDeviceTest, CommandsScratchRenameAndFolders) {
  write_file(in_unit("abcdef"), "1");
  write_file(in_unit("PROGRAM.P00"), p00_header("PROGRAM") + "2");
  // Scratch and rename match the whole name, never a prefix.
  EXPECT_EQ(command("S:ABC"), 62);
  EXPECT_EQ(command("S:PROG"), 62);
  EXPECT_TRUE(exists(in_unit("abcdef")));
  EXPECT_TRUE(exists(in_unit("PROGRAM.P00")));
  EXPECT_EQ(command("R:X=PROG"), 62);
  EXPECT_EQ(command("R:X=ABCDEF"), 0);
  EXPECT_EQ(read_file(in_unit("x")), "1");
  write_file(in_unit("y"), "3");
  EXPECT_EQ(command("R:Y=X"), 63);  // the new name is taken
  EXPECT_EQ(read_file(in_unit("y")), "3");
  EXPECT_EQ(command("R:NEW NAME=PROGRAM"), 0);
  EXPECT_FALSE(exists(in_unit("PROGRAM.P00")));
  EXPECT_TRUE(read_file(in_unit("NEW_NAME.P00")) == p00_header("NEW NAME") + "2");
  EXPECT_EQ(command("S:NEW NAME"), 1);
  EXPECT_FALSE(exists(in_unit("NEW_NAME.P00")));
  EXPECT_EQ(command("R:NOEQUALS"), 30);

  EXPECT_EQ(command("MD:SUB"), 0);
  EXPECT_EQ(command("MD:SUB"), 63);
  write_file(in_unit("sub/f"), "4");
  EXPECT_EQ(command("RD:SUB"), 80);
  char *before = getcwd(nullptr, 0);
  EXPECT_EQ(command("CD:SUB"), 0);
  char *after = getcwd(nullptr, 0);
  EXPECT_STREQ(before, after);  // only the unit's folder changes
  std::free(before);
  std::free(after);
  EXPECT_EQ(std::string(fsdevice_dir(8)), unit_dir_ + "/sub");
  EXPECT_EQ(load("F"), "4");
  EXPECT_EQ(command("S:F"), 1);

  ASSERT_EQ(resource_assign_int("FSDevice8HideCBMFiles", 1), 0);
  write_file(in_unit("sub/h"), "5");
  EXPECT_EQ(command("S:H"), 62);
  EXPECT_TRUE(exists(in_unit("sub/h")));
  load("H");
  EXPECT_EQ(status_number(), 62);
}

TEST_F(FsDeviceTest, SettingsDefaultsAndTheirRules) {
  struct {
    const char *name;
    int value;
  } const defaults[] = {{"FSDevice8ConvertP00", 1}, {"FSDevice11ConvertP00", 1}, {"FSDevice8SaveP00", 1},
                        {"FSDevice10SaveP00", 1},  {"FSDevice11SaveP00", 0},    {"FSDevice9HideCBMFiles", 0}};
  for (const auto &d : defaults) {
    resource_value v;
    ASSERT_EQ(resource_fetch_default(d.name, &v), 0);
    EXPECT_EQ(v.integer, d.value) << d.name;
  }
  resource_value dir;
  ASSERT_EQ(resource_fetch_default("FSDevice9Dir", &dir), 0);
  EXPECT_STREQ(dir.text, ".");

  // HideCBMFiles stays on when ConvertP00 goes off, but cannot be turned on then.
  ASSERT_EQ(resource_assign_int("FSDevice8HideCBMFiles", 1), 0);
  ASSERT_EQ(resource_assign_int("FSDevice8ConvertP00", 0), 0);
  EXPECT_EQ(fsdevice_hide_cbm_files(8), 1);
  EXPECT_EQ(resource_assign_int("FSDevice8HideCBMFiles", 0), 0);
  EXPECT_LT(resource_assign_int("FSDevice8HideCBMFiles", 1), 0);
  EXPECT_EQ(fsdevice_hide_cbm_files(8), 0);

  // "-fs9 DIR" makes the folder "DIR/".
  cmdline_setup();
  ASSERT_EQ(fsdevice_register_options(), 0);
  char prog[] = "trel", opt[] = "-fs9", arg[] = "games";
  char *argv[] = {prog, opt, arg, nullptr};
  int argc = 3;
  ASSERT_EQ(cmdline_scan(&argc, argv), 0);
  EXPECT_STREQ(fsdevice_dir(9), "games/");
  EXPECT_EQ(fsdevice_get_path(12), nullptr);
}

}  // namespace

namespace {

// The saved file's name in the folder, as P00 or as a plain file.
struct save_mode {
  int save_p00;
  const char *entry;
};
constexpr save_mode save_modes[] = {{1, "BIG.P00"}, {0, "big"}};  // plain names are ASCII

// A save that the host cannot write whole (the file size limit stands in for
// a full disk) ends with the read error in ST and leaves no file behind, so
// nothing truncated loads later.
TEST_F(FsDeviceTest, ASaveThatCannotBeWrittenWholeLeavesNoFile) {
  for (const save_mode &m : save_modes) {
    SCOPED_TRACE(m.entry);
    ASSERT_EQ(resource_assign_int("FSDevice8SaveP00", m.save_p00), 0);
    const std::string data(20000, 'd');
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const rlimit limit = {.rlim_cur = 4000, .rlim_max = 4000};
      std::signal(SIGXFSZ, SIG_IGN);
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(100);
      c64mem_cpu_write(fsdevice_test::STATUS, 0);
      save("BIG", data);
      _exit(c64mem_cpu_read(fsdevice_test::STATUS));
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status) & 0x02, 0) << "ST after the save: " << WEXITSTATUS(status);
    EXPECT_EQ(entries(unit_dir_), std::vector<std::string>{}) << "no file, whole or not";
    open(0, "BIG");
    EXPECT_EQ(status_number(), 62);
    close(0);
    // Without the limit the same save lands whole.
    save("BIG", data);
    EXPECT_EQ(entries(unit_dir_), std::vector<std::string>{m.entry});
    EXPECT_TRUE(load("BIG") == data);
    ASSERT_EQ(unlink(in_unit(m.entry).c_str()), 0);
  }
}

// While a save is open its data has a temporary name; the file gets its own
// name at the close, and a save that never reaches its close is removed.
TEST_F(FsDeviceTest, ASaveIsNamedOnlyWhenItIsClosed) {
  for (const save_mode &m : save_modes) {
    SCOPED_TRACE(m.entry);
    ASSERT_EQ(resource_assign_int("FSDevice8SaveP00", m.save_p00), 0);
    open(1, "BIG");
    attention(0x28);
    attention(0x61);
    send_text("half");
    attention(0x3F);
    const std::vector<std::string> open_entries = entries(unit_dir_);
    ASSERT_EQ(open_entries.size(), 1u);
    EXPECT_NE(open_entries[0], m.entry);
    open(0, "BIG");
    EXPECT_EQ(status_number(), 62) << "not loadable before its close";
    close(0);
    close(1);
    EXPECT_EQ(entries(unit_dir_), std::vector<std::string>{m.entry});
    EXPECT_TRUE(load("BIG") == "half");
    ASSERT_EQ(unlink(in_unit(m.entry).c_str()), 0);

    open(1, "BIG");
    attention(0x28);
    attention(0x61);
    send_text("never closed");
    attention(0x3F);
    ASSERT_EQ(fsdevice_detach_unit(8), 0);
    EXPECT_EQ(entries(unit_dir_), std::vector<std::string>{});
    ASSERT_EQ(fsdevice_attach_unit(8), 0);
  }
}

}  // namespace
