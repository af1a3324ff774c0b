// A snapshot of the machine with a hardware-level 1541-II taken in the middle
// of a load, while the drive is sending the program: loaded into a freshly
// started machine it finishes the load exactly as the uninterrupted run does.
#include <cstdio>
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

constexpr int TYPE_FRAME = 200;      // BASIC is ready
constexpr int SNAPSHOT_FRAME = 600;  // the drive has found the file and is sending it
constexpr int LOADED_FRAME = 1500;   // the load is long over
constexpr int RESTORE_FRAME = 100;   // the second machine loads the snapshot here

constexpr size_t PROGRAM_START = 0x2000;
constexpr size_t PROGRAM_BYTES = 4000;  // 16 blocks

std::string program_file() { return program_test::random_program(PROGRAM_START, PROGRAM_BYTES, 0x1B873593); }

class DriveSnapshotProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string missing = program_test::prepare_boot_dir(dir_, &exe_);
    if (!missing.empty()) GTEST_SKIP() << "test data missing: " << missing;
    const std::string rom = trel_test::testdata_path("roms/c64/dos1541ii");
    if (!trel_test::file_readable(rom)) GTEST_SKIP() << "test data missing: " << rom;
    write_file(dir_.file("C64/d1541II"), read_file(rom));
    if (!zfile_test::have_program("cc1541")) GTEST_SKIP() << "program missing: cc1541";
    write_file(dir_.file("prog.prg"), program_file());
    ASSERT_EQ(program_test::spawn_in(dir_, {"cc1541", "-n", "snap", "-i", "sn 2a", "-f", "prog", "-w",
                                            "prog.prg", "disk.d64"}),
              0)
        << read_file(dir_.file("stderr"));
  }

  // trel headless with the 1541-II on drive 8 and disk.d64, running the
  // script; the monitor, when the script opens it, reads the commands.
  int run(const std::string &script, const std::string &monitor_commands = "") {
    write_file(dir_.file("script"), script + "\n");
    write_file(dir_.file("commands"), monitor_commands);
    const std::vector<std::string> args = {exe_, "-truedrive", "-drive8type", "1542", "-8", "disk.d64"};
    return program_test::spawn_in(dir_, args, {"TREL_HOST=headless", "TREL_SCRIPT=" + dir_.file("script")},
                                  dir_.file("commands"));
  }

  std::string ram(const std::string &name) const { return read_file(dir_.file(name)); }

  TempDir dir_;
  std::string exe_;
};

// The offsets where two RAM images differ, for a short failure message.
std::string differences(const std::string &a, const std::string &b) {
  std::string out;
  int shown = 0;
  for (size_t i = 0; i < a.size() && i < b.size() && shown < 16; i++)
    if (a[i] != b[i]) {
      char line[32];
      std::snprintf(line, sizeof line, " $%04zX=%02X/%02X", i, a[i] & 0xFF, b[i] & 0xFF);
      out += line;
      shown++;
    }
  return out.empty() && a.size() == b.size() ? "none" : out;
}

std::string at(int frame, const std::string &command) { return std::to_string(frame) + " " + command + "\n"; }

// The monitor writes drive 8's 2 KB of RAM to the file.
std::string save_drive_ram(const std::string &file) { return "bsave \"" + file + "\" 8:0000 8:07ff\nx\n"; }

TEST_F(DriveSnapshotProgram, ResumesALoadAndFinishesItIdentically) {
  const std::string load = at(TYPE_FRAME, "type LOAD\"PROG\",8,1\\n");
  ASSERT_EQ(run(load + at(LOADED_FRAME, "ram whole.bin") + at(LOADED_FRAME, "monitor") + at(LOADED_FRAME, "quit 0"),
                save_drive_ram("whole_drive.bin")),
            0)
      << read_file(dir_.file("stderr"));
  const std::string whole = ram("whole.bin");
  ASSERT_EQ(whole.size(), 65536u);
  ASSERT_EQ(whole.substr(PROGRAM_START, PROGRAM_BYTES), program_file().substr(2));

  // Taking the snapshot does not disturb the load, and it was taken mid-way.
  ASSERT_EQ(run(load + at(SNAPSHOT_FRAME, "ram early.bin") + at(SNAPSHOT_FRAME, "snapshot mid.vsf") +
                at(LOADED_FRAME, "ram saved.bin") + at(LOADED_FRAME, "quit 0")),
            0)
      << read_file(dir_.file("stderr"));
  EXPECT_EQ(differences(ram("saved.bin"), whole), "none");
  const std::string early = ram("early.bin");
  ASSERT_EQ(early.size(), 65536u);
  EXPECT_EQ(early[PROGRAM_START], whole[PROGRAM_START]) << "the load had not begun";
  EXPECT_NE(early.substr(PROGRAM_START, PROGRAM_BYTES), whole.substr(PROGRAM_START, PROGRAM_BYTES))
      << "the load was over";

  const int end = RESTORE_FRAME + (LOADED_FRAME - SNAPSHOT_FRAME);
  ASSERT_EQ(run(at(RESTORE_FRAME, "loadsnapshot mid.vsf") + at(end, "ram resumed.bin") + at(end, "monitor") +
                    at(end, "quit 0"),
                save_drive_ram("resumed_drive.bin")),
            0)
      << read_file(dir_.file("stderr"));
  const std::string resumed = ram("resumed.bin");
  ASSERT_EQ(resumed.size(), 65536u);
  EXPECT_EQ(differences(resumed, whole), "none");
  // The drive's RAM too.
  const std::string drive_whole = ram("whole_drive.bin"), drive_resumed = ram("resumed_drive.bin");
  ASSERT_EQ(drive_whole.size(), 2048u) << read_file(dir_.file("stdout"));
  EXPECT_EQ(differences(drive_resumed, drive_whole), "none");
}

}  // namespace
