// Disk images on unit 8 from the command line, driven by the machine's own
// Kernal and BASIC: the directory listing, loading a program to its place,
// saving one that an outside tool extracts again, and the status line read
// from channel 15. Images made with cc1541; the saved file checked with
// cbmconvert.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "boot_dir.h"
#include "support/tempdir.h"
#include "support/testdata.h"
#include "media/diskimage.h"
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

// A program of 158 blocks with a load address of $0801, and the blocks of
// its chain on the image (the first entry of the directory).
const int big_blocks = 158;

// Its first link is 0, so that BASIC finds no lines to relink after the
// LOAD and leaves the bytes as they were loaded.
std::string big_program() {
  std::string bytes("\x01\x08\x00\x00", 4);
  for (int i = 4; i < big_blocks * 254; i++) bytes.push_back(static_cast<char>(i * 7 + 3));
  return bytes;
}

// The line after the last "LOADING" of the screen.
std::string after_last_loading(const std::vector<std::string> &lines) {
  for (size_t i = lines.size(); i-- > 0;)
    if (lines[i] == "LOADING") return i + 1 < lines.size() ? lines[i + 1] : "";
  return "<no LOADING>";
}

std::vector<size_t> chain_offsets(const std::string &image) {
  std::vector<size_t> offsets;
  const size_t dir = static_cast<size_t>(disk_image_ts_to_block(DISK_DRIVE_1541, 18, 1)) * 256;
  int t = static_cast<uint8_t>(image[dir + 3]), s = static_cast<uint8_t>(image[dir + 4]);
  while (t != 0 && offsets.size() <= static_cast<size_t>(big_blocks)) {
    const size_t at = static_cast<size_t>(disk_image_ts_to_block(DISK_DRIVE_1541, t, s)) * 256;
    offsets.push_back(at);
    t = static_cast<uint8_t>(image[at]);
    s = static_cast<uint8_t>(image[at + 1]);
  }
  return offsets;
}

// Reads channel 15 and prints the status on one line.
const char status_line_program[] =
    "NEW\\n"
    "10 OPEN15,8,15:INPUT#15,A,B$,C,D:PRINTA;B$;C;D:CLOSE15\\n"
    "RUN\\n";

// LOAD"BIG",8 from an image made by cc1541, with what happens during the
// LOAD: the LOAD ends with ?LOAD ERROR, the machine is at READY again, and
// channel 15 says why.
TEST_F(VdriveProgram, ALoadThatBreaksOffEndsWithAnError) {
  REQUIRE_PROGRAM("cc1541");
  const struct {
    const char *what;
    bool swap;      // Alt+F3 (add to the fliplist) and Alt+F1 (attach the next image) during the LOAD
    int link_block; // the block of the chain whose link goes to 99/99, or -1
    const char *status;
  } cases[] = {
      {"the fliplist swaps the disk", true, -1, " 74 DRIVE NOT READY 0  0"},
      {"the chain breaks off", false, 40, " 66 ILLEGAL TRACK OR SECTOR 99  99"},
  };
  const std::string program = big_program();
  write_file(dir_.file("big.prg"), program);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir_.file("disk.d64"));
    cc1541({"-n", "swap", "-f", "big", "-w", "big.prg", "disk.d64"});
    std::string image = read_file(dir_.file("disk.d64"));
    const std::vector<size_t> chain = chain_offsets(image);
    ASSERT_EQ(chain.size(), static_cast<size_t>(big_blocks));
    if (c.link_block >= 0) {
      image[chain[static_cast<size_t>(c.link_block)]] = 99;
      image[chain[static_cast<size_t>(c.link_block)] + 1] = 99;
      write_file(dir_.file("disk.d64"), image);
    }
    std::string script = std::to_string(BOOT_FRAMES) + " type LOAD\"BIG\",8\\n\n";
    if (c.swap) script += "250 key 38 3D BD B8\n252 key 38 3B BB B8\n";
    script += "800 screen load.txt\n"
              "800 type " + std::string(status_line_program) + "\n"
              "1500 screen status.txt\n"
              "1500 type LOAD\"BIG\",8\\n\n"
              "2300 screen again.txt\n"
              "2300 ram ram.bin\n"
              "2300 quit 0\n";
    ASSERT_EQ(run("disk.d64", script), 0) << read_file(dir_.file("stderr"));
    const std::vector<std::string> load = after(screen("load.txt"), "LOADING");
    const std::vector<std::string> failed = {"?LOAD  ERROR"};
    EXPECT_EQ(load, failed) << read_file(dir_.file("load.txt"));
    const std::vector<std::string> status = screen("status.txt");
    EXPECT_NE(std::find(status.begin(), status.end(), c.status), status.end()) << read_file(dir_.file("status.txt"));
    if (c.swap) {
      // The disk swapped in is whole: the next LOAD brings the program.
      const std::string ram = read_file(dir_.file("ram.bin"));
      ASSERT_EQ(ram.size(), 65536u);
      EXPECT_TRUE(ram.compare(0x0801, program.size() - 2, program, 2) == 0) << "the program is in memory";
      EXPECT_EQ(after_last_loading(screen("again.txt")), "READY.") << read_file(dir_.file("again.txt"));
    } else {
      EXPECT_EQ(after_last_loading(screen("again.txt")), "?LOAD  ERROR") << read_file(dir_.file("again.txt"));
    }
  }
}

}  // namespace
