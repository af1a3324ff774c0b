// Loading from tape with the machine's own ROMs, run headless: a T64 image
// served through the Kernal tape traps (LOAD by name, LOAD of the first
// program, VERIFY), and TAP images played by the datasette into the Kernal's
// own tape routines, pressed PLAY by the script's tape command.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "boot_dir.h"
#include "support/tempdir.h"
#include "support/testdata.h"

namespace {


constexpr const char *tap_dir = "images/tap/";

class TapeProgramTest : public ::testing::Test {
 protected:
  // A boot directory with trel, its palette and the machine's ROMs in C64/;
  // false when a ROM is missing.
  bool prepare() {
    missing_ = program_test::prepare_boot_dir(dir_, &exe_);
    return missing_.empty();
  }

  // Runs trel headless with the script and "-1 tape"; the exit code, or -1.
  int run_with_tape(const std::string &tape, const std::string &script) {
    trel_test::write_file(dir_.file("script"), script);
    return program_test::spawn_in(dir_, {exe_, "-1", tape},
                                  {"TREL_HOST=headless", "TREL_SCRIPT=" + dir_.file("script")});
  }

  std::string file(const std::string &name) const { return dir_.file(name); }
  std::string text(const std::string &name) const { return trel_test::read_file(dir_.file(name)); }
  bool screen_has(const std::string &screen_file, const std::string &what) const {
    return text(screen_file).find(what) != std::string::npos;
  }

  trel_test::TempDir dir_;
  std::string exe_;
  std::string missing_;
};

#define PREPARE_OR_SKIP()                                                 \
  do {                                                                    \
    if (!prepare()) GTEST_SKIP() << "test data missing: " << missing_;    \
  } while (0)

struct t64_program {
  const char *name;
  uint16_t start;
  std::string bytes;
};

// A T64 image holding the programs, one directory entry each, with a spare
// free entry at the end.
std::string make_t64(const std::vector<t64_program> &programs) {
  const size_t entries = programs.size() + 1;
  std::string image(64 + 32 * entries, '\0');
  std::memcpy(image.data(), "C64S tape image file", 20);
  auto put16 = [&](size_t at, uint32_t v) {
    image[at] = static_cast<char>(v & 0xFF);
    image[at + 1] = static_cast<char>((v >> 8) & 0xFF);
  };
  put16(32, 0x0101);
  put16(34, static_cast<uint32_t>(entries));
  put16(36, static_cast<uint32_t>(programs.size()));
  std::memset(image.data() + 40, ' ', 24);
  std::string data;
  for (size_t i = 0; i < programs.size(); i++) {
    const t64_program &p = programs[i];
    const size_t e = 64 + 32 * i;
    image[e] = 1;
    image[e + 1] = static_cast<char>(0x82);
    put16(e + 2, p.start);
    put16(e + 4, static_cast<uint32_t>(p.start + p.bytes.size()));
    const uint32_t offset = static_cast<uint32_t>(64 + 32 * entries + data.size());
    put16(e + 8, offset & 0xFFFF);
    put16(e + 10, offset >> 16);
    std::memset(image.data() + e + 16, ' ', 16);
    std::memcpy(image.data() + e + 16, p.name, std::strlen(p.name));
    data += p.bytes;
  }
  return image + data;
}

// A BASIC program at $0801 of `lines` lines "N REM " and 30 letters from
// `letter` on, linked as BASIC links it (a LOAD relinks the lines).
std::string basic_program(int lines, char letter) {
  std::string p;
  uint32_t addr = 0x0801;
  for (int n = 1; n <= lines; n++) {
    std::string line;
    line += static_cast<char>(n & 0xFF);
    line += '\0';
    line += static_cast<char>(0x8F);  // REM
    line += ' ';
    for (int i = 0; i < 30; i++) line += static_cast<char>('A' + (letter - 'A' + n + i) % 26);
    line += '\0';
    addr += static_cast<uint32_t>(line.size() + 2);
    p += static_cast<char>(addr & 0xFF);
    p += static_cast<char>(addr >> 8);
    p += line;
  }
  return p + std::string(2, '\0');
}

const std::string first_program = basic_program(2, 'A');
const std::string second_program = basic_program(20, 'K');

// Tape programs of type 1 load at the start of BASIC ($0801): the ",1" of
// LOAD"SECOND",1 names the tape unit. After each FOUND the Kernal waits
// about 8.5 seconds (425 frames) for a key before it goes on.
class T64LoadTest : public TapeProgramTest {
 protected:
  void SetUp() override {
    trel_test::write_file(file("two.t64"),
                          make_t64({{"FIRST", 0x0801, first_program}, {"SECOND", 0x0801, second_program}}));
  }
  std::string ram_at(uint16_t addr, size_t size) const { return text("ram.bin").substr(addr, size); }
};

TEST_F(T64LoadTest, LoadByNameTakesTheSecondProgram) {
  PREPARE_OR_SKIP();
  ASSERT_EQ(run_with_tape("two.t64", "150 type LOAD\"SECOND\",1\\n\n"
                                     "1500 screen s.txt\n1500 ram ram.bin\n1500 quit 0\n"),
            0)
      << text("stderr");
  EXPECT_EQ(ram_at(0x0801, second_program.size()), second_program);
  EXPECT_TRUE(screen_has("s.txt", "FOUND SECOND")) << text("s.txt");
  EXPECT_FALSE(screen_has("s.txt", "PRESS PLAY ON TAPE")) << text("s.txt");
  EXPECT_FALSE(screen_has("s.txt", "ERROR")) << text("s.txt");
}

TEST_F(T64LoadTest, LoadWithoutNameTakesTheFirstProgram) {
  PREPARE_OR_SKIP();
  ASSERT_EQ(run_with_tape("two.t64", "150 type LOAD\\n\n750 type LIST\\n\n"
                                     "850 screen s.txt\n850 ram ram.bin\n850 quit 0\n"),
            0)
      << text("stderr");
  EXPECT_EQ(ram_at(0x0801, first_program.size()), first_program);
  EXPECT_TRUE(screen_has("s.txt", "2 REM CDEFG")) << text("s.txt");
}

// VERIFY compares the image with memory and leaves memory as it is.
TEST_F(T64LoadTest, VerifyComparesWithoutLoading) {
  PREPARE_OR_SKIP();
  ASSERT_EQ(run_with_tape("two.t64", "150 type LOAD\"SECOND\",1\\n\n"
                                     "1500 type VERIFY\"SECOND\",1\\n\n"
                                     "2900 screen same.txt\n"
                                     "2900 type POKE2054,0:VERIFY\"SECOND\",1\\n\n"
                                     "4300 screen changed.txt\n4300 ram ram.bin\n4300 quit 0\n"),
            0)
      << text("stderr");
  EXPECT_TRUE(screen_has("same.txt", "VERIFYING")) << text("same.txt");
  EXPECT_FALSE(screen_has("same.txt", "ERROR")) << text("same.txt");
  EXPECT_TRUE(screen_has("changed.txt", "?VERIFY  ERROR")) << text("changed.txt");
  std::string expected = second_program;
  expected[5] = 0;
  EXPECT_EQ(ram_at(0x0801, expected.size()), expected);
}

// The whole test tape through the Kernal's own routines: the traps are out
// of the ROM while a TAP image is attached, so the Kernal asks for PLAY.
TEST_F(TapeProgramTest, TapImageLoadsThroughTheKernalTapeRoutines) {
  PREPARE_OR_SKIP();
  const std::string tap = trel_test::testdata_path(std::string(tap_dir) + "testtape-c64-pal-normal.tap");
  const std::string prg = trel_test::testdata_path("images/prg/romeo_and_juliet.prg");
  TREL_REQUIRE_TESTDATA(tap);
  TREL_REQUIRE_TESTDATA(prg);
  ASSERT_EQ(run_with_tape(tap, "150 type LOAD\\n\n200 screen asked.txt\n210 tape play\n"
                               "2500 screen s.txt\n2500 ram ram.bin\n2500 quit 0\n"),
            0)
      << text("stderr");
  EXPECT_TRUE(screen_has("asked.txt", "PRESS PLAY ON TAPE")) << text("asked.txt");
  EXPECT_TRUE(screen_has("s.txt", "FOUND ROMEO & JULIET")) << text("s.txt");
  EXPECT_FALSE(screen_has("s.txt", "ERROR")) << text("s.txt");
  const std::string program = trel_test::read_file(prg);
  ASSERT_GT(program.size(), 2u);
  const uint16_t load = static_cast<uint8_t>(program[0]) | (static_cast<uint8_t>(program[1]) << 8);
  ASSERT_EQ(load, 0x0801);
  EXPECT_EQ(text("ram.bin").substr(load, program.size() - 2), program.substr(2));
}

TEST_F(TapeProgramTest, TapImageWithErrorsGivesTheKernalsLoadError) {
  PREPARE_OR_SKIP();
  const std::string tap = trel_test::testdata_path(std::string(tap_dir) + "testtape-c64-pal-normal-errors.tap");
  TREL_REQUIRE_TESTDATA(tap);
  ASSERT_EQ(run_with_tape(tap, "150 type LOAD\\n\n210 tape play\n2500 screen s.txt\n2500 quit 0\n"), 0)
      << text("stderr");
  EXPECT_TRUE(screen_has("s.txt", "?LOAD  ERROR")) << text("s.txt");
  EXPECT_TRUE(screen_has("s.txt", "READY.")) << text("s.txt");
}

// Without PLAY the Kernal keeps waiting; an unknown button is a malformed line.
TEST_F(TapeProgramTest, TapeCommandButtons) {
  PREPARE_OR_SKIP();
  const std::string tap = trel_test::testdata_path(std::string(tap_dir) + "testtape-c64-pal-normal.tap");
  TREL_REQUIRE_TESTDATA(tap);
  ASSERT_EQ(run_with_tape(tap, "150 type LOAD\\n\n210 tape rewind\n220 tape forward\n230 tape stop\n"
                               "600 screen s.txt\n600 quit 0\n"),
            0)
      << text("stderr");
  EXPECT_TRUE(screen_has("s.txt", "PRESS PLAY ON TAPE")) << text("s.txt");
  EXPECT_FALSE(screen_has("s.txt", "SEARCHING")) << text("s.txt");
  for (const char *line : {"10 tape\n", "10 tape record\n", "10 tape PLAY\n"}) {
    EXPECT_EQ(run_with_tape(tap, line), 2) << line;
    EXPECT_NE(text("stderr").find("line 1: malformed arguments"), std::string::npos) << line << text("stderr");
  }
}

}  // namespace
