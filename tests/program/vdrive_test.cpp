// Disk images on unit 8 from the command line, driven by the machine's own
// Kernal and BASIC: the directory listing, loading a program to its place,
// saving one that an outside tool extracts again, and the status line read
// from channel 15. Images made with cc1541; the saved file checked with
// cbmconvert.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "boot_dir.h"
#include "support/tempdir.h"
#include "support/testdata.h"
#include "tests/media/zfile_test_support.h"

using trel_test::read_file;
using trel_test::TempDir;
using trel_test::write_file;

namespace {

namespace fs = std::filesystem;

constexpr int BOOT_FRAMES = 150;

// A small BASIC program: 10 PRINT"HI"; at $0801.
const std::string hello_prg("\x01\x08\x0b\x08\x0a\x00\x99\x22\x48\x49\x22\x00\x00\x00", 14);

class VdriveProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = program_test::prepare_boot_dir(dir_, &exe_);
    if (!missing.empty()) GTEST_SKIP() << "test data missing: " << missing;
  }

  // Runs a program with its arguments in the test folder; the exit code, or -1.
  int spawn(const std::vector<std::string> &args, const std::vector<std::string> &env_extra = {}) {
    return program_test::spawn_in(dir_, args, env_extra);
  }

  // trel headless with the image on unit 8 and the script.
  int run(const std::string &image, const std::string &script) {
    write_file(dir_.file("script"), script);
    return spawn({exe_, "-8", image}, {"TREL_HOST=headless", "TREL_SCRIPT=" + dir_.file("script")});
  }

  // Makes an image with cc1541 from its arguments (the image name last).
  void cc1541(std::vector<std::string> args) {
    args.insert(args.begin(), "cc1541");
    ASSERT_EQ(spawn(args), 0) << read_file(dir_.file("stderr"));
  }

  // The screen's lines, trailing blanks removed.
  std::vector<std::string> screen(const std::string &name) const {
    return program_test::screen_lines(read_file(dir_.file(name)));
  }

  // The lines after the first one holding the text, up to the next READY.
  std::vector<std::string> after(const std::vector<std::string> &lines, const std::string &what) const {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < lines.size() && lines[i].find(what) == std::string::npos) i++;
    for (i++; i < lines.size() && lines[i] != "READY."; i++)
      if (!lines[i].empty()) out.push_back(lines[i]);
    return out;
  }
  std::string log_text() const { return read_file(dir_.file("trel.log")); }

  TempDir dir_;
  std::string exe_;
};

#define REQUIRE_PROGRAM(name)                                                   \
  do {                                                                          \
    if (!zfile_test::have_program(name)) GTEST_SKIP() << "program missing: " << (name);          \
  } while (0)

TEST_F(VdriveProgram, ListsLoadsAndSavesOnAnImageMadeByCc1541) {
  REQUIRE_PROGRAM("cc1541");
  REQUIRE_PROGRAM("cbmconvert");
  write_file(dir_.file("prog.prg"), hello_prg);
  std::string data(600, '\0');
  for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<char>(i * 7 + 3);
  write_file(dir_.file("data.seq"), data);
  cc1541({"-n", "my disk", "-i", "ab", "-f", "prog", "-w", "prog.prg", "-f", "data", "-T", "SEQ",
          "-w", "data.seq", "disk.d64"});
  const std::string f = std::to_string(BOOT_FRAMES);
  ASSERT_EQ(run("disk.d64", f + " type LOAD\"$\",8\\n\n"
                "300 type LIST\\n\n"
                "400 screen list.txt\n"
                "400 type LOAD\"PROG\",8,1\\n\n"
                "600 ram ram.bin\n"
                "600 type SAVE\"SAVED\",8\\n\n"
                "800 screen save.txt\n"
                "800 quit 0\n"),
            0)
      << read_file(dir_.file("stderr"));
  const std::vector<std::string> listing = after(screen("list.txt"), "LIST");
  const std::vector<std::string> expected = {
      "0 \"MY DISK         \" AB",
      "1    \"PROG\"             PRG",
      "3    \"DATA\"             SEQ",
      "660 BLOCKS FREE.",
  };
  EXPECT_EQ(listing, expected) << log_text();
  const std::string ram = read_file(dir_.file("ram.bin"));
  ASSERT_EQ(ram.size(), 65536u);
  EXPECT_EQ(ram.substr(0x0801, hello_prg.size() - 2), hello_prg.substr(2));
  EXPECT_TRUE(after(screen("save.txt"), "SAVE").size() == 1) << read_file(dir_.file("save.txt"));

  // The saved program, taken out of the image again by an outside tool.
  ASSERT_EQ(spawn({"cbmconvert", "-N", "-d", "disk.d64"}), 0) << read_file(dir_.file("stderr"));
  std::string saved;
  for (const char *name : {"saved.prg", "SAVED.prg", "saved", "SAVED"})
    if (fs::exists(dir_.file(name))) saved = read_file(dir_.file(name));
  // What the machine saved: BASIC's program from $0801 to its end.
  EXPECT_EQ(saved, hello_prg) << read_file(dir_.file("stdout"));
}

// With -fs8 a host folder is drive 8: a program saved there lands in a P00
// file, the folder lists, and the program loads back.
TEST_F(VdriveProgram, HostFolderAsDrive8) {
  fs::create_directory(dir_.file("folder"));
  write_file(dir_.file("script"), std::to_string(BOOT_FRAMES) + " type 10 PRINT 42\\n\n"
                                  "200 type SAVE\"HELLO WORLD-1\",8\\n\n"
                                  "300 type NEW\\n\n"
                                  "320 type LOAD\"$\",8\\n\n"
                                  "420 type LIST\\n\n"
                                  "500 screen list.txt\n"
                                  "500 type LOAD\"HELLO WORLD-1\",8\\n\n"
                                  "600 type LIST\\n\n"
                                  "700 screen load.txt\n"
                                  "700 quit 0\n");
  ASSERT_EQ(spawn({exe_, "-fs8", "folder"}, {"TREL_HOST=headless", "TREL_SCRIPT=" + dir_.file("script")}), 0)
      << read_file(dir_.file("stderr"));
  const std::string p00 = dir_.file("folder/HLLWRLD1.P00");
  ASSERT_TRUE(fs::exists(p00)) << log_text();
  const std::string file = read_file(p00);
  ASSERT_GE(file.size(), 26u);
  EXPECT_EQ(file.substr(0, 8), std::string("C64File\0", 8));
  EXPECT_EQ(file.substr(8, 13), "HELLO WORLD-1");
  const std::vector<std::string> listing = after(screen("list.txt"), "LIST");
  ASSERT_FALSE(listing.empty()) << read_file(dir_.file("list.txt"));
  bool listed = false;
  for (const std::string &line : listing) listed |= line.find("\"HELLO WORLD-1\"") != std::string::npos;
  EXPECT_TRUE(listed) << read_file(dir_.file("list.txt"));
  // The last LIST on the screen lists the loaded program.
  const std::vector<std::string> loaded = screen("load.txt");
  size_t last_list = 0;
  for (size_t i = 0; i < loaded.size(); i++)
    if (loaded[i] == "LIST") last_list = i;
  ASSERT_LT(last_list + 2, loaded.size());
  EXPECT_EQ(loaded[last_list + 2], "10 PRINT 42") << read_file(dir_.file("load.txt"));  // after LIST's empty line
}

TEST_F(VdriveProgram, ListsTheTestDisk) {
  const std::string image = trel_test::testdata_path("images/d64/testdisk.d64");
  TREL_REQUIRE_TESTDATA(image);
  fs::copy_file(image, dir_.file("test.d64"));
  fs::permissions(dir_.file("test.d64"), fs::perms::owner_read | fs::perms::owner_write);
  const std::string f = std::to_string(BOOT_FRAMES);
  ASSERT_EQ(run("test.d64", f + " type LOAD\"$\",8\\n\n300 type LIST\\n\n400 screen list.txt\n400 quit 0\n"),
            0);
  const std::vector<std::string> listing = after(screen("list.txt"), "LIST");
  ASSERT_EQ(listing.size(), 4u) << read_file(dir_.file("list.txt"));
  EXPECT_EQ(listing[0].substr(0, 20), "0 \"TEST DISK       \"");
  EXPECT_EQ(listing[1], "3    \"ROMEO & JULIET\"   PRG");
  EXPECT_EQ(listing[2], "1    \"TEST\"             PRG");
  EXPECT_EQ(listing[3], "660 BLOCKS FREE.");
}

// The status line after each step, printed by a BASIC program that reads
// channel 15 (one line per step): the identification after reset, a file
// that is not there, and one that is.
const char status_program[] =
    "10 OPEN15,8,15:GOSUB90\\n"
    "20 OPEN2,8,2,\"NOPE\":GOSUB90:CLOSE2\\n"
    "30 OPEN3,8,1,\"PROG\":GOSUB90:CLOSE3\\n"
    "40 CLOSE15:END\\n"
    "90 INPUT#15,A,B$,C,D:PRINTA;B$;C;D:RETURN\\n"
    "RUN\\n";

// The lines the program printed (they start with the blank of a number).
std::vector<std::string> printed_lines(const std::vector<std::string> &lines) {
  std::vector<std::string> printed;
  bool run_seen = false;
  for (const std::string &l : lines) {
    if (l == "RUN") run_seen = true;
    if (run_seen && !l.empty() && l[0] == ' ') printed.push_back(l);
  }
  return printed;
}

TEST_F(VdriveProgram, StatusLinesFromChannel15) {
  REQUIRE_PROGRAM("cc1541");
  write_file(dir_.file("prog.prg"), hello_prg);
  cc1541({"-n", "status", "-i", "st", "-f", "prog", "-w", "prog.prg", "disk.d64"});
  const std::string f = std::to_string(BOOT_FRAMES);
  ASSERT_EQ(run("disk.d64", f + " type " + status_program + "\n1500 screen status.txt\n1500 quit 0\n"), 0);
  const std::vector<std::string> expected = {
      " 73 VIRTUAL DRIVE EMULATION V2.2 0  0",
      " 62 FILE NOT FOUND 0  0",
      " 63 FILE EXISTS 0  0",
  };
  EXPECT_EQ(printed_lines(screen("status.txt")), expected) << read_file(dir_.file("status.txt"));
}

// An image file the program may only read: writing a file answers 26 (the
// program runs as an unprivileged user when the test runs as root, who may
// write any file).
TEST_F(VdriveProgram, ReadOnlyImageAnswersWriteProtect) {
  REQUIRE_PROGRAM("cc1541");
  const bool as_root = geteuid() == 0;
  if (as_root) REQUIRE_PROGRAM("setpriv");
  write_file(dir_.file("prog.prg"), hello_prg);
  cc1541({"-n", "status", "-i", "st", "-f", "prog", "-w", "prog.prg", "disk.d64"});
  const std::string before = read_file(dir_.file("disk.d64"));
  chmod(dir_.file("disk.d64").c_str(), 0444);
  chmod(dir_.path().c_str(), 0777);
  chmod(exe_.c_str(), 0755);
  const std::string f = std::to_string(BOOT_FRAMES);
  write_file(dir_.file("script"), f + " type " + status_program + "\n1500 screen status.txt\n1500 quit 0\n");
  std::vector<std::string> args = {exe_, "-8", "disk.d64"};
  if (as_root) args.insert(args.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  ASSERT_EQ(spawn(args, {"TREL_HOST=headless", "TREL_SCRIPT=" + dir_.file("script")}), 0)
      << read_file(dir_.file("stderr"));
  const std::vector<std::string> printed = printed_lines(screen("status.txt"));
  ASSERT_EQ(printed.size(), 3u) << read_file(dir_.file("status.txt"));
  EXPECT_EQ(printed[2], " 26 WRITE PROTECT ON 0  0");
  EXPECT_NE(log_text().find("disk.d64 (read only)."), std::string::npos) << log_text();
  EXPECT_EQ(read_file(dir_.file("disk.d64")), before);
}

}  // namespace
