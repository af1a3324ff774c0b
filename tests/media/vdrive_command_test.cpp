// The virtual drive's DOS commands on channel 15: each command's effect on an
// image and the status line read back, the block commands and the checks on
// their numbers, and the command line itself (length, carriage return).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/log_capture.h"
#include "tests/media/vdrive_test_support.h"

using trel_test::LogCapture;
using vdrive_test::blank_image;
using vdrive_test::Drive;
using vdrive_test::layout_1541;

namespace {

// A drive with an empty 1541 disk, its identification already read.
class CommandDrive : public Drive {
 public:
  // Attaches the disk and takes the status line once, so that the first reply a test reads belongs
  // to its own command.
  CommandDrive() {
    EXPECT_EQ(attach(blank_image(layout_1541)), 0);
    status();
  }
  // Changes the entry of the file in the directory sector on the image.
  void edit_entry(const std::string &name, int field, uint8_t value) {
    // The search leaves the sector, the slot and the sector's address in the drive, and the lines
    // below rely on them to patch one byte and write the sector back. If an assertion fails here
    // only this helper returns, and the test goes on.
    ASSERT_NE(vdrive_dir_find_file(&drive, name.data(), static_cast<int>(name.size())), nullptr);
    drive.dir_buffer[drive.dir_slot * DIR_ENTRY_SIZE + field] = value;
    ASSERT_EQ(disk_image_write_sector(drive.image_fd, drive.drive_type, drive.dir_buffer,
                                      drive.dir_cur_track, drive.dir_cur_sector, 1, 0, 8),
              0);
  }
  bool is_free(int track, int sector) const {
    // Asks the BAM copy in memory, which may differ from the one on the image until it is written
    // or read again.
    return bam_sector_is_free(drive.drive_type, drive.bam, track, sector) != 0;
  }
};

// The pairs show what decides: "UI" answers with the version line but "UI+" and "UI-" with OK,
// "M-R" is known but not implemented while "MR" is no command, and a carriage return at the end
// makes no difference.
TEST(VdriveCommand, StatusOfCommandsThatChangeNothing) {
  const struct {
    const char *command, *status;
  } cases[] = {
      {"I", "00,OK,00,00\r"},
      {"UJ", "73,VIRTUAL DRIVE EMULATION V2.2,00,00\r"},
      {"U:", "73,VIRTUAL DRIVE EMULATION V2.2,00,00\r"},
      {"UI", "73,VIRTUAL DRIVE EMULATION V2.2,00,00\r"},
      {"UI+", "00,OK,00,00\r"},
      {"UI-", "00,OK,00,00\r"},
      {"U0", "00,OK,00,00\r"},
      {"U3", "74,DRIVE NOT READY,00,00\r"},
      {"X", "31,SNERR INVALID COMMAND,00,00\r"},
      {"B", "31,SNERR INVALID COMMAND,00,00\r"},
      {"B-Z 1", "31,SNERR INVALID COMMAND,00,00\r"},
      {"M-R", "03,UNIMPLEMENTED,00,00\r"},
      {"MR", "31,SNERR INVALID COMMAND,00,00\r"},
      {"P", "00,OK,00,00\r"},
      {"I\r", "00,OK,00,00\r"},
      {"X\r", "31,SNERR INVALID COMMAND,00,00\r"},
      {"S", "34,SNERR NO FILE NAME,00,00\r"},
      {"R:A", "30,SYNTAX ERROR,00,00\r"},
      {"RA=B", "30,SYNTAX ERROR,00,00\r"},
      {"C:A", "30,SYNTAX ERROR,00,00\r"},
  };
  for (const auto &c : cases) {
    // A new drive for each case, so no status or open channel is carried over from the one before.
    CommandDrive d;
    EXPECT_EQ(d.command(c.command), c.status) << c.command;
  }
}

TEST(VdriveCommand, WrongAndLongCommandsAreLogged) {
  LogCapture log;
  CommandDrive d;
  EXPECT_EQ(d.command("X"), "31,SNERR INVALID COMMAND,00,00\r");
  EXPECT_NE(log.text().find("Wrong command `X'."), std::string::npos);
  // 129 bytes with the "S:".
  const std::string too_long = "S:" + std::string(127, 'A');
  ASSERT_EQ(d.save("A", "data"), 0);
  // Called directly, because `command` gives only the status line and the return code is wanted
  // too.
  EXPECT_EQ(vdrive_exec_dos_command(&d.drive, reinterpret_cast<const uint8_t *>(too_long.data()),
                                    static_cast<int>(too_long.size())),
            DOS_LINE_TOO_LONG);
  EXPECT_EQ(d.status(), "32,SNERR LINE TOO LONG,00,00\r");
  // With a length of 0 the pointer is not needed, and an empty command succeeds.
  EXPECT_EQ(vdrive_exec_dos_command(&d.drive, nullptr, 0), DOS_OK);
}

TEST(VdriveCommand, ChannelFifteenOpenedWithACommandRunsIt) {
  CommandDrive d;
  ASSERT_EQ(d.save("PROG", "abc"), 0);
  // On channel 15 the name given to the open is taken as command text. The reply is read only
  // after the flush.
  ASSERT_EQ(d.open("S:PROG", VDRIVE_COMMAND_CHANNEL), VDRIVE_OK);
  vdrive_flush(&d.drive, VDRIVE_COMMAND_CHANNEL);
  EXPECT_EQ(d.status(), "01,FILES SCRATCHED,01,00\r");
  EXPECT_FALSE(d.exists("PROG"));
}

// The expected lines lead with the number of files scratched. A pattern that matches nothing and a
// name with an unknown type both leave every file in place.
TEST(VdriveCommand, Scratch) {
  const struct {
    std::vector<std::string> files;
    const char *command, *status;
    std::vector<std::string> left;
  } cases[] = {
      {{"A", "B", "C"}, "S:*", "03,FILES SCRATCHED,01,00\r", {}},
      {{"A", "B", "C"}, "S:B", "01,FILES SCRATCHED,01,00\r", {"A", "C"}},
      {{"AB", "AC", "BA"}, "S:A*", "02,FILES SCRATCHED,01,00\r", {"BA"}},
      {{"A", "B"}, "S:Z", "62,FILE NOT FOUND,01,00\r", {"A", "B"}},
      {{"A"}, "S0:A\r", "01,FILES SCRATCHED,01,00\r", {}},
      {{"A"}, "S:A,Q", "34,SNERR NO FILE NAME,00,00\r", {"A"}},
  };
  for (const auto &c : cases) {
    CommandDrive d;
    const int empty = d.free_blocks();
    // A block carries 254 bytes of data, so 300 bytes take two blocks. Each file that is left
    // therefore accounts for 2 in the counts below.
    for (const std::string &f : c.files) ASSERT_EQ(d.save(f, std::string(300, 'x')), 0);
    EXPECT_EQ(d.command(c.command), c.status) << c.command;
    for (const std::string &f : c.files) {
      const bool kept = std::find(c.left.begin(), c.left.end(), f) != c.left.end();
      EXPECT_EQ(d.exists(f), kept) << c.command << " " << f;
    }
    EXPECT_EQ(d.free_blocks(), empty - 2 * static_cast<int>(c.left.size())) << c.command;
    // The BAM on the image agrees with the copy.
    vdrive_bam_read(&d.drive);
    EXPECT_EQ(d.free_blocks(), empty - 2 * static_cast<int>(c.left.size())) << c.command;
  }
}

TEST(VdriveCommand, ScratchStopsWhenTheDirectoryCannotBeWritten) {
  CommandDrive d;
  ASSERT_EQ(d.save("A", "1"), 0);
  ASSERT_EQ(d.save("B", "2"), 0);
  const int free_before = d.free_blocks();
  // Writes to the image fail from here on, but the drive does not know it.
  const int read_only = ::open(d.file("disk.d64").c_str(), O_RDONLY);
  ASSERT_GE(read_only, 0);
  // The read-only descriptor takes over the number the drive already uses, so its writes fail
  // although its own `read_only` flag is clear. With that flag set the answer would be 26 instead,
  // before any write was tried.
  ASSERT_GE(dup2(read_only, d.drive.image_fd), 0);
  close(read_only);
  EXPECT_EQ(d.command("S:*"), "74,DRIVE NOT READY,00,00\r");
  EXPECT_TRUE(d.exists("A"));
  EXPECT_TRUE(d.exists("B"));
  // This holds only if the changed entry reaches the image before the blocks are freed. The other
  // way round, a file still in the directory would have blocks that the next save could take.
  EXPECT_EQ(d.free_blocks(), free_before) << "the file whose entry stays keeps its blocks";
}

// A type after the new name changes the file's type, while a type after the old name narrows the
// search, so "OLD,S" does not find a PRG file. The 18-letter name is cut to 16 characters.
TEST(VdriveCommand, Rename) {
  const struct {
    const char *command, *status;
    std::vector<std::string> present, absent;
    int type;  // of NEW afterwards, when present
  } cases[] = {
      {"R:NEW=OLD", "00,OK,00,00\r", {"NEW", "OTHER"}, {"OLD"}, FILE_TYPE_PRG},
      {"R0:NEW=0:OLD\r", "00,OK,00,00\r", {"NEW"}, {"OLD"}, FILE_TYPE_PRG},
      {"R:NEW,S=OLD", "00,OK,00,00\r", {"NEW"}, {"OLD"}, FILE_TYPE_SEQ},
      {"R:OTHER=OLD", "63,FILE EXISTS,00,00\r", {"OTHER", "OLD"}, {}, 0},
      {"R:NEW=GONE", "62,FILE NOT FOUND,00,00\r", {"OLD"}, {"NEW"}, 0},
      {"R:NEW=OLD,S", "62,FILE NOT FOUND,00,00\r", {"OLD"}, {"NEW"}, 0},
      {"R:ABCDEFGHIJKLMNOPQR=OLD", "00,OK,00,00\r", {"ABCDEFGHIJKLMNOP"}, {"OLD"}, FILE_TYPE_PRG},
  };
  for (const auto &c : cases) {
    CommandDrive d;
    ASSERT_EQ(d.save("OLD", "old bytes"), 0);
    ASSERT_EQ(d.save("OTHER", "other"), 0);
    EXPECT_EQ(d.command(c.command), c.status) << c.command;
    for (const std::string &f : c.present) EXPECT_TRUE(d.exists(f)) << c.command << " " << f;
    for (const std::string &f : c.absent) EXPECT_FALSE(d.exists(f)) << c.command << " " << f;
    if (c.type) {
      // The cases with a type list the new name first in `present`.
      const std::string name = c.present[0];
      const uint8_t *e = vdrive_dir_find_file(&d.drive, name.data(), static_cast<int>(name.size()));
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e[DIR_TYPE], DIR_TYPE_CLOSED | c.type) << c.command;
      // The contents must survive the rename. A SEQ file is opened with its type in the name, as
      // the plain name stands for a PRG here.
      EXPECT_EQ(d.load(name + (c.type == FILE_TYPE_SEQ ? ",S" : "")), "old bytes") << c.command;
    }
  }
}

// `all` is what the new file ALL must hold, or null where it must not exist. The sources are
// joined in the order of the command, so "B,A" gives "secondfirst".
TEST(VdriveCommand, Copy) {
  const struct {
    const char *command, *status, *all;
  } cases[] = {
      {"C:ALL=A,B", "00,OK,00,00\r",
       "first"
       "second"},
      {"C0:ALL=0:B,0:A\r", "00,OK,00,00\r",
       "second"
       "first"},
      {"C:ALL=A", "00,OK,00,00\r", "first"},
      {"C:A=B", "63,FILE EXISTS,00,00\r", nullptr},
      // The copy made so far is closed and kept.
      {"C:ALL=A,MISSING", "62,FILE NOT FOUND,00,00\r", "first"},
      {"C:ALL", "30,SYNTAX ERROR,00,00\r", nullptr},
  };
  for (const auto &c : cases) {
    CommandDrive d;
    ASSERT_EQ(d.save("A", "first"), 0);
    ASSERT_EQ(d.save("B", std::string("second")), 0);
    EXPECT_EQ(d.command(c.command), c.status) << c.command;
    if (c.all) {
      EXPECT_EQ(d.load("ALL"), c.all) << c.command;
      const uint8_t *e = vdrive_dir_find_file(&d.drive, "ALL", 3);
      ASSERT_NE(e, nullptr);
      // This also runs for the copy that stopped at a missing source: the part already made is a
      // proper closed file.
      EXPECT_EQ(e[DIR_TYPE], DIR_TYPE_CLOSED | FILE_TYPE_PRG);
    } else {
      EXPECT_FALSE(d.exists("ALL")) << c.command;
    }
    EXPECT_EQ(d.load("A"), "first");
    // The copy needs channels of its own. All of 0 to 14 must be free afterwards, on the failing
    // paths too, or repeated copies would use them up.
    for (int ch = 0; ch < VDRIVE_COMMAND_CHANNEL; ch++)
      EXPECT_EQ(d.drive.channels[ch].mode, CHANNEL_FREE) << c.command << " channel " << ch;
  }
}

TEST(VdriveCommand, ALongCopySpansBlocks) {
  CommandDrive d;
  std::string bytes;
  // The values repeat every 256 bytes and a block holds 254, so neighbouring blocks differ and a
  // swapped or repeated one would be noticed.
  for (int i = 0; i < 1000; i++) bytes.push_back(static_cast<char>(i * 7));
  ASSERT_EQ(d.save("BIG", bytes), 0);
  // 1000 bytes fill three blocks and 238 bytes of a fourth. The second source has to continue
  // inside that block, and the 2000 bytes end in the eighth.
  EXPECT_EQ(d.command("C:TWICE=BIG,BIG"), "00,OK,00,00\r");
  EXPECT_EQ(d.load("TWICE"), bytes + bytes);
}

TEST(VdriveCommand, ReadOnlyImageRefusesChangesButAnswers) {
  const char *const commands[] = {"S:A", "R:B=A", "B-W 2 0 18 0"};
  for (const char *command : commands) {
    CommandDrive d;
    ASSERT_EQ(d.save("A", "keep"), 0);
    // B-W needs an open buffer; without it the command would fail for want of a channel and never
    // get as far as the write protection.
    ASSERT_EQ(d.open("#", 2), VDRIVE_OK);
    // Set only now, since the save above has to write to the image.
    d.drive.read_only = 1;
    EXPECT_EQ(d.command(command), "26,WRITE PROTECT ON,00,00\r") << command;
    EXPECT_EQ(d.load("A"), "keep") << command;
  }
}

TEST(VdriveCommand, InitialiseClosesChannelsAndRereadsTheBam) {
  CommandDrive d;
  ASSERT_EQ(d.open("#", 2), VDRIVE_OK);
  // Counted after the open, so that only the block allocated next changes the number.
  const int empty = d.free_blocks();
  EXPECT_EQ(d.command("B-A 0 1 0"), "00,OK,00,00\r");
  EXPECT_EQ(d.free_blocks(), empty - 1);
  EXPECT_EQ(d.command("I"), "00,OK,00,00\r");
  // B-A changed the BAM copy alone. Reading the image again brings the old state back, so a
  // program that allocates blocks this way loses them at the next "I".
  EXPECT_EQ(d.free_blocks(), empty);
  EXPECT_EQ(d.drive.channels[2].mode, CHANNEL_FREE);
}

TEST(VdriveCommand, BlockReadAndWriteThroughABuffer) {
  CommandDrive d;
  ASSERT_EQ(d.open("#", 2), VDRIVE_OK);
  // The BAM sector read into the buffer comes back whole.
  EXPECT_EQ(d.command("B-R 2 0 18 0"), "00,OK,00,00\r");
  const std::string bam = d.read_all(2);
  ASSERT_EQ(bam.size(), 256u);
  // The BAM sector starts with the link to the first directory sector, track 18 ($12) sector 1,
  // and the format letter A ($41).
  EXPECT_EQ(bam.substr(0, 3), std::string("\x12\x01\x41", 3));
  EXPECT_EQ(bam.substr(144, 9), "TEST DISK");
  // U1 reads as B-R does, with its numbers after the colon.
  EXPECT_EQ(d.command("U1:2,0,18,1"), "00,OK,00,00\r");
  // A link track of 0 marks the last sector of a chain, here the only directory sector of an empty
  // disk.
  EXPECT_EQ(d.read_all(2).substr(0, 2), std::string("\x00\xff", 2));
  // A block written from the buffer, then read back with U1 (UA).
  std::string block(256, '\0');
  // All 256 values occur once, so a shifted or shortened block cannot compare equal.
  for (int i = 0; i < 256; i++) block[static_cast<size_t>(i)] = static_cast<char>(255 - i);
  // The read before this left the position at the end of the buffer. It has to go back to 0, or
  // the new block would not start at the first byte.
  EXPECT_EQ(d.command("B-P 2 0"), "00,OK,00,00\r");
  ASSERT_EQ(d.write_all(block, 2), 0);
  EXPECT_EQ(d.command("U2 2 0 1 5"), "00,OK,00,00\r");
  // Fills the buffer with other bytes in between; otherwise the comparison could succeed on what
  // was still there from writing.
  EXPECT_EQ(d.command("B-R 2 0 18 0"), "00,OK,00,00\r");
  EXPECT_EQ(d.command("UA:2 0 1 5"), "00,OK,00,00\r");
  EXPECT_EQ(d.read_all(2), block);
  // B-P places the buffer's position.
  EXPECT_EQ(d.command("B-P 2 250"), "00,OK,00,00\r");
  // From position 250 the buffer has 6 bytes left to read.
  EXPECT_EQ(d.read_all(2), block.substr(250));
}

TEST(VdriveCommand, BlockCommandChecks) {
  // The numbers lie just outside the 1541 layout: 35 tracks, sectors 0 to 18 on track 18 and 0 to
  // 20 on track 1. The huge channel number does not fit in 32 bits and must not turn into a valid
  // channel. B-A and B-F repeat the refused track and sector in the status, B-R and B-W do not.
  const struct {
    const char *command, *status;
  } cases[] = {
      {"B-R 3 0 18 0", "70,NO CHANNEL,00,00\r"},   // channel 3 is not open
      {"B-R 15 0 18 0", "70,NO CHANNEL,00,00\r"},  // the command channel is no buffer
      {"B-R 16 0 18 0", "70,NO CHANNEL,00,00\r"},
      {"B-W 99999999999 0 18 0", "70,NO CHANNEL,00,00\r"},
      {"B-R 2 0 36 0", "74,DRIVE NOT READY,00,00\r"},
      {"B-R 2 0 18 19", "74,DRIVE NOT READY,00,00\r"},
      {"B-W 2 0 0 0", "74,DRIVE NOT READY,00,00\r"},
      {"B-R", "00,OK,00,00\r"},             // no numbers: nothing read
      {"B-R 2 0 18 0 X", "00,OK,00,00\r"},  // more text: nothing read
      {"B-P 3 0", "70,NO CHANNEL,00,00\r"},
      {"B-P 2 256", "30,SYNTAX ERROR,00,00\r"},
      {"B-P 2 1 X", "30,SYNTAX ERROR,00,00\r"},
      {"B-A 0 36 0", "66,ILLEGAL TRACK OR SECTOR,36,00\r"},
      {"B-A 0 1 21", "66,ILLEGAL TRACK OR SECTOR,01,21\r"},
      {"B-A 0 0 0", "66,ILLEGAL TRACK OR SECTOR,00,00\r"},
      {"B-F 0 18 19", "66,ILLEGAL TRACK OR SECTOR,18,19\r"},
      {"B-F 0 1 0 X", "30,SYNTAX ERROR,00,00\r"},
      {"B-A 0 1 0 5 7", "30,SYNTAX ERROR,00,00\r"},
  };
  for (const auto &c : cases) {
    CommandDrive d;
    ASSERT_EQ(d.open("#", 2), VDRIVE_OK);
    const int empty = d.free_blocks();
    // A marker in the buffer. With the position and the free count it shows that a refused command
    // changed nothing, and also that the incomplete B-R, although answered with OK, read nothing.
    d.drive.channels[2].buffer[0] = 0x5A;
    EXPECT_EQ(d.command(c.command), c.status) << c.command;
    EXPECT_EQ(d.free_blocks(), empty) << c.command;
    EXPECT_EQ(d.drive.channels[2].buffer[0], 0x5A) << c.command;
    EXPECT_EQ(d.drive.channels[2].position, 0) << c.command;
  }
}

TEST(VdriveCommand, BlockAllocateAndFree) {
  CommandDrive d;
  const int empty = d.free_blocks();
  // The numbers are drive, track and sector; there is no channel as in B-R.
  EXPECT_EQ(d.command("B-A 0 17 0"), "00,OK,00,00\r");
  EXPECT_FALSE(d.is_free(17, 0));
  EXPECT_EQ(d.free_blocks(), empty - 1);
  // In use: the next free block is named and stays free.
  EXPECT_EQ(d.command("B-A 0 17 0"), "65,NO BLOCK,17,01\r");
  EXPECT_TRUE(d.is_free(17, 1));
  EXPECT_EQ(d.free_blocks(), empty - 1);
  EXPECT_EQ(d.command("B-F 0 17 0"), "00,OK,00,00\r");
  // Freeing a free block is no error, but it must not raise the free count a second time.
  EXPECT_EQ(d.command("B-F 0 17 0"), "00,OK,00,00\r");
  EXPECT_EQ(d.free_blocks(), empty);
  // Every block of the disk used: nothing to name.
  bam_clear(d.drive.drive_type, d.drive.bam);
  EXPECT_EQ(d.command("B-A 0 1 0"), "65,NO BLOCK,00,00\r");
  // The BAM copy reaches the image with the next BAM write only.
  vdrive_bam_read(&d.drive);
  // None of the changes above was written, so the image still has the BAM of the empty disk.
  EXPECT_EQ(d.free_blocks(), empty);
}

TEST(VdriveCommand, ValidateRebuildsTheBam) {
  CommandDrive d;
  const int empty = d.free_blocks();
  // 600 bytes take three blocks and 300 bytes take two. After the validation only the three of
  // KEEP may be in use.
  ASSERT_EQ(d.save("KEEP", std::string(600, 'k')), 0);
  ASSERT_EQ(d.save("OPEN", std::string(300, 'o')), 0);
  // Writing the bare type takes the closed flag away, which makes validate drop the entry and give
  // its blocks back.
  d.edit_entry("OPEN", DIR_TYPE, FILE_TYPE_PRG);  // not closed
  // Damages the BAM in both directions: 1/0 is marked used though no file has it, and the next
  // command frees a block that holds data. Validate has to put both right from the directory.
  EXPECT_EQ(d.command("B-A 0 1 0"), "00,OK,00,00\r");
  EXPECT_EQ(d.command("B-F 0 17 0"), "00,OK,00,00\r");  // a block of KEEP
  EXPECT_EQ(d.command("V"), "00,OK,00,00\r");
  EXPECT_EQ(d.free_blocks(), empty - 3);
  EXPECT_FALSE(d.is_free(17, 0));
  EXPECT_TRUE(d.is_free(1, 0));
  EXPECT_FALSE(d.exists("OPEN"));
  EXPECT_EQ(d.load("KEEP"), std::string(600, 'k'));
  // Shows that the rebuilt BAM was written to the image and not only kept in memory.
  vdrive_bam_read(&d.drive);
  EXPECT_EQ(d.free_blocks(), empty - 3);
}

// The three starts fail for different reasons: a block already taken, a track the disk does not
// have, and the sector just past the last one of track 1. The status names the block at fault.
TEST(VdriveCommand, ValidateFailsOnABadChainAndKeepsTheBam) {
  const struct {
    int first_track, first_sector;
    const char *status;
  } cases[] = {
      {18, 1, "65,NO BLOCK,18,01\r"},  // runs into the directory
      {99, 0, "66,ILLEGAL TRACK OR SECTOR,99,00\r"},
      {1, 21, "66,ILLEGAL TRACK OR SECTOR,01,21\r"},
  };
  for (const auto &c : cases) {
    CommandDrive d;
    ASSERT_EQ(d.save("A", "a"), 0);
    ASSERT_EQ(d.save("B", "b"), 0);
    d.edit_entry("B", DIR_FIRST_TRACK, static_cast<uint8_t>(c.first_track));
    d.edit_entry("B", DIR_FIRST_SECTOR, static_cast<uint8_t>(c.first_sector));
    uint8_t before[VDRIVE_BAM_SIZE];
    // Reads the BAM from the image first, so the snapshot is the state on disk after both saves.
    vdrive_bam_read(&d.drive);
    std::memcpy(before, d.drive.bam, sizeof before);
    EXPECT_EQ(d.command("V"), c.status);
    // File A comes before the bad entry and is walked without trouble. Even so, none of the partly
    // rebuilt BAM may remain when the command fails.
    EXPECT_EQ(std::memcmp(before, d.drive.bam, sizeof before), 0);
  }
}

TEST(VdriveCommand, NewDiskEmptiesTheDirectory) {
  CommandDrive d;
  const int empty = d.free_blocks();
  ASSERT_EQ(d.save("A", std::string(2000, 'a')), 0);
  EXPECT_EQ(d.command("N:FRESH DISK,XY"), "00,OK,00,00\r");
  EXPECT_FALSE(d.exists("A"));
  EXPECT_EQ(d.free_blocks(), empty);
  // Read from the file and not through the drive, so the checks see what was really written.
  const std::string image = trel_test::read_file(d.file("disk.d64"));
  const std::string bam = image.substr(vdrive_test::sector_offset(DISK_DRIVE_1541, 18, 0), 256);
  // The 27 bytes from offset 144 are the name padded to 16, two more padding bytes, the id, one
  // padding byte, the "2A" and four padding bytes: 10 + 8 + 2 + 1 + 2 + 4.
  EXPECT_EQ(bam.substr(144, 27), std::string("FRESH DISK") + std::string(8, '\xa0') + "XY" +
                                     std::string(1, '\xa0') + "2A" + std::string(4, '\xa0'));
  EXPECT_EQ(bam.substr(0, 4), std::string("\x12\x01\x41\x00", 4));
  // Without an id the id field stays padded.
  EXPECT_EQ(d.command("N:OTHER"), "00,OK,00,00\r");
  const std::string again = trel_test::read_file(d.file("disk.d64"));
  // The id field is at 144 + 18 = 162. The "XY" of the earlier command must not be left there.
  EXPECT_EQ(again.substr(vdrive_test::sector_offset(DISK_DRIVE_1541, 18, 0) + 162, 2),
            std::string(2, '\xa0'));
}

TEST(VdriveCommand, NewDiskOfEveryLayoutMatchesABlankDisk) {
  const struct {
    const vdrive_test::blank_layout *layout;
    const char *file;
    int bam_sectors, free_blocks;
    bool same_bam;  // a blank 1571 keeps all of track 53 used, validate only 53/0
  } cases[] = {
      {&layout_1541, "a.d64", 1, 664, true},
      {&vdrive_test::layout_1571, "a.d71", 2, 1328, false},
      {&vdrive_test::layout_1581, "a.d81", 3, 3160, true},
  };
  for (const auto &c : cases) {
    // The plain `Drive`, because `CommandDrive` would attach a 1541 disk first.
    Drive d;
    const std::string blank = blank_image(*c.layout);
    ASSERT_EQ(d.attach(blank, c.file), 0);
    // Gives the command something to remove. On an empty disk a command that did nothing would
    // pass the comparisons as well.
    ASSERT_EQ(d.save("A", std::string(3000, 'a')), 0);
    ASSERT_EQ(d.save("B", "b"), 0);
    const std::string command = "N:TEST DISK,ID";
    EXPECT_EQ(vdrive_exec_dos_command(&d.drive, reinterpret_cast<const uint8_t *>(command.data()),
                                      static_cast<int>(command.size())),
              DOS_OK)
        << c.file;
    EXPECT_EQ(vdrive_blocks_free(&d.drive), c.free_blocks) << c.file;
    // The text `load` returns for a file that cannot be opened.
    EXPECT_EQ(d.load("A"), "<not opened>") << c.file;
    const std::string image = trel_test::read_file(d.file(c.file));
    const size_t bam = vdrive_test::sector_offset(c.layout->drive_type, c.layout->bam_track, 0);
    // The BAM sectors are compared as one piece from sector 0 on, 3 * 256 = 768 bytes for the
    // 1581.
    const size_t n = static_cast<size_t>(c.bam_sectors) * DISK_SECTOR_SIZE;
    if (c.same_bam) {
      EXPECT_EQ(image.substr(bam, n), blank.substr(bam, n)) << c.file;
    }
    // The first directory sector is not the same for all layouts, so its number comes from the
    // drive. The comparison shows that the old entries were wiped and not just unlinked.
    const size_t dir =
        vdrive_test::sector_offset(c.layout->drive_type, c.layout->bam_track, d.drive.dir_sector);
    EXPECT_EQ(image.substr(dir, DISK_SECTOR_SIZE), blank.substr(dir, DISK_SECTOR_SIZE)) << c.file;
  }
}

TEST(VdriveCommand, NewDiskAndValidateRefusals) {
  const struct {
    const char *command, *status;
    bool read_only, attached;
  } cases[] = {
      {"N", "30,SYNTAX ERROR,00,00\r", false, true},
      {"N:", "30,SYNTAX ERROR,00,00\r", false, true},
      {"N:X,ID", "26,WRITE PROTECT ON,00,00\r", true, true},
      {"V", "26,WRITE PROTECT ON,00,00\r", true, true},
      {"N:X,ID", "74,DRIVE NOT READY,00,00\r", false, false},
  };
  for (const auto &c : cases) {
    CommandDrive d;
    // Saved while the disk is still attached and writable; the two lines after it set up the
    // refusal.
    ASSERT_EQ(d.save("A", "keep"), 0);
    if (!c.attached) vdrive_detach_image(&d.drive);
    d.drive.read_only = c.read_only;
    EXPECT_EQ(d.command(c.command), c.status) << c.command;
    // Without an image there is nothing to load from. In the other cases the file must have
    // survived the refused command.
    if (c.attached) {
      EXPECT_EQ(d.load("A"), "keep") << c.command;
    }
  }
}

}  // namespace
