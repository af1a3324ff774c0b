// The IEEE-488 cartridge in the whole machine: with -ieee488 a program of our
// own (tests/program/ieee488_load.s) drives the cartridge's TPI the way its
// ROM does and loads the file DATA from the virtual drive in unit 8 over the
// bus, byte by byte with the DAV/NRFD/NDAC handshake; the bytes in memory and
// the EOI on the last one are checked. The disk is made with cc1541.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "boot_dir.h"
#include "ieee488_load.h"
#include "support/tempdir.h"
#include "tests/media/zfile_test_support.h"

using trel_test::read_file;
using trel_test::write_file;

namespace {

constexpr int BOOT_FRAMES = 150;
constexpr size_t BUFFER = 0x4000;       // where the program puts the bytes
constexpr size_t RESULTS = 0xC800;      // its results: count (16 bits), EOI count,
constexpr size_t RESULT_EOI = RESULTS + 2;  // last byte had EOI, error, done
constexpr size_t RESULT_LAST_EOI = RESULTS + 3;
constexpr size_t RESULT_ERROR = RESULTS + 4;
constexpr size_t RESULT_DONE = RESULTS + 5;
constexpr uint8_t DONE = 0xA5;

TEST(Ieee488Program, LoadsAFileFromUnit8OverTheCartridge) {
  if (!zfile_test::have_program("cc1541")) GTEST_SKIP() << "program missing: cc1541";
  trel_test::TempDir dir;
  std::string exe;
  const std::string missing = program_test::prepare_boot_dir(dir, &exe);
  if (!missing.empty()) GTEST_SKIP() << "test data missing: " << missing;

  write_file(dir.file("loader.prg"),
             std::string(reinterpret_cast<const char *>(ieee488_load_bin), ieee488_load_bin_size));
  // Three blocks and a part, so the transfer crosses the drive's blocks.
  std::string data = std::string("\x00\x50", 2);
  for (int i = 0; i < 800; i++) data.push_back(static_cast<char>(i * 11 + 5));
  write_file(dir.file("data.prg"), data);
  ASSERT_EQ(program_test::spawn_in(dir, {"cc1541", "-n", "ieee disk", "-i", "88", "-f", "loader", "-w",
                                         "loader.prg", "-f", "data", "-w", "data.prg", "disk.d64"}),
            0)
      << read_file(dir.file("stderr"));

  const std::string f = std::to_string(BOOT_FRAMES);
  write_file(dir.file("script"), f + " type LOAD\"LOADER\",8,1\\n\n"
                                 "400 type SYS49152\\n\n"
                                 "600 ram ram.bin\n"
                                 "600 quit 0\n");
  ASSERT_EQ(program_test::spawn_in(dir, {exe, "-ieee488", "-8", "disk.d64"},
                                   {"TREL_HOST=headless", "TREL_SCRIPT=" + dir.file("script")}),
            0)
      << read_file(dir.file("stderr"));
  const std::string ram = read_file(dir.file("ram.bin"));
  ASSERT_EQ(ram.size(), 65536u);
  ASSERT_EQ(static_cast<uint8_t>(ram[RESULT_DONE]), DONE) << "the program did not finish";
  EXPECT_EQ(static_cast<uint8_t>(ram[RESULT_ERROR]), 0) << "failing step";
  const size_t count = static_cast<uint8_t>(ram[RESULTS]) | static_cast<uint8_t>(ram[RESULTS + 1]) << 8;
  EXPECT_EQ(count, data.size());
  EXPECT_TRUE(ram.substr(BUFFER, data.size()) == data) << "the bytes differ";
  EXPECT_EQ(ram[RESULT_EOI], 1) << "bytes with EOI";
  EXPECT_EQ(ram[RESULT_LAST_EOI], 1) << "EOI on the last byte";
}

}  // namespace
