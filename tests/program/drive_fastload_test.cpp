// A fast loader on the hardware-level 1541-II: the C64 program of
// tests/program/drive_fastload.s writes its own drive routine into the
// drive's RAM with M-W, starts it with M-E, and the routine reads a sector
// through the job queue and sends it over CLK and DATA with a two-wire
// protocol of its own, which the C64 side receives by its own loop. The bytes
// that arrive must be the sector of the image.
#include <string>

#include <gtest/gtest.h>

#include "boot_dir.h"
#include "drive_fastload.h"
#include "support/tempdir.h"
#include "support/testdata.h"
#include "tests/media/zfile_test_support.h"

using trel_test::read_file;
using trel_test::write_file;

namespace {

constexpr int TYPE_FRAME = 200;   // BASIC is ready
constexpr int START_FRAME = 600;  // the two-block loader has come through
constexpr int LAST_FRAME = 1200;  // the M-W commands, the job and the transfer are over

constexpr size_t BUFFER = 0x4000;  // where the C64 side puts the bytes
constexpr size_t RESULT_DONE = 0xC801;
constexpr uint8_t DONE = 0xA5;

// The routine reads track 1 sector 0: the first block of the first file
// written, DATA.
constexpr size_t SECTOR_OFFSET = 0;
constexpr size_t SECTOR_BYTES = 256;
constexpr size_t DIRECTORY_OFFSET = 0x16600;  // track 18 sector 1 of a D64
constexpr size_t ENTRY_TRACK = 3;             // of the first entry, after the link and the type

TEST(DriveFastLoad, ACustomTransferRoutineSendsASectorOverClkAndData) {
  if (!zfile_test::have_program("cc1541")) GTEST_SKIP() << "program missing: cc1541";
  trel_test::TempDir dir;
  std::string exe;
  const std::string missing = program_test::prepare_boot_dir(dir, &exe);
  if (!missing.empty()) GTEST_SKIP() << "test data missing: " << missing;
  const std::string rom = trel_test::testdata_path("roms/c64/dos1541ii");
  if (!trel_test::file_readable(rom)) GTEST_SKIP() << "test data missing: " << rom;
  write_file(dir.file("C64/d1541II"), read_file(rom));

  // Every bit value in every position, in no order a shift would hide.
  std::string data;
  uint32_t x = 0x9E3779B9u;
  for (int i = 0; i < 600; i++) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    data.push_back(static_cast<char>(x));
  }
  write_file(dir.file("data.prg"), data);
  write_file(dir.file("loader.prg"),
             std::string(reinterpret_cast<const char *>(drive_fastload_bin), drive_fastload_bin_size));
  ASSERT_EQ(program_test::spawn_in(dir, {"cc1541", "-n", "fast", "-i", "fl", "-f", "data", "-w", "data.prg", "-f",
                                         "loader", "-w", "loader.prg", "disk.d64"}),
            0)
      << read_file(dir.file("stderr"));
  const std::string image = read_file(dir.file("disk.d64"));
  ASSERT_GT(image.size(), DIRECTORY_OFFSET + ENTRY_TRACK + 1);
  ASSERT_EQ(image[DIRECTORY_OFFSET + ENTRY_TRACK], 1) << "DATA does not start on track 1";
  ASSERT_EQ(image[DIRECTORY_OFFSET + ENTRY_TRACK + 1], 0) << "DATA does not start at sector 0";
  const std::string sector = image.substr(SECTOR_OFFSET, SECTOR_BYTES);

  const std::string last = std::to_string(LAST_FRAME);
  write_file(dir.file("script"), std::to_string(TYPE_FRAME) + " type LOAD\"LOADER\",8,1\\n\n" +
                                     std::to_string(START_FRAME) + " type SYS49152\\n\n" + last +
                                     " screen screen.txt\n" + last + " ram ram.bin\n" + last + " quit 0\n");
  ASSERT_EQ(program_test::spawn_in(dir, {exe, "-truedrive", "-drive8type", "1542", "-8", "disk.d64"},
                                   {"TREL_HOST=headless", "TREL_SCRIPT=" + dir.file("script")}),
            0)
      << read_file(dir.file("stderr"));
  const std::string ram = read_file(dir.file("ram.bin"));
  ASSERT_EQ(ram.size(), 65536u);
  ASSERT_EQ(static_cast<uint8_t>(ram[RESULT_DONE]), DONE)
      << "the transfer did not finish\n" << read_file(dir.file("screen.txt"));
  EXPECT_TRUE(ram.substr(BUFFER, SECTOR_BYTES) == sector) << "the bytes differ";
}

}  // namespace
