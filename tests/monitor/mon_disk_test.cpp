// The disk commands on unit 8's virtual drive: a DOS command, block reads into
// memory and onto the screen, block writes, and what they say without a disk.
#include <algorithm>
#include <string>

#include "media/attach.h"
#include "media/fsdevice.h"
#include "media/serial_bus.h"
#include "mon_commands_fixture.h"
#include "tests/media/vdrive_test_support.h"

namespace {

using mon_test::Commands;
using vdrive_test::layout_1541;

// Writes a blank image for unit 8 but leaves it unattached, so a test that needs the disk calls
// attach() first and one that wants an empty drive simply does not.
class Disk : public Commands {
 protected:
  void SetUp() override {
    Commands::SetUp();
    // Units are released before and after each test, so none stays in use from one to the next.
    release_units();
    unit_attach_setup_all();
    image_ = dir_.file("disk.d64");
    trel_test::write_file(image_, vdrive_test::blank_image(layout_1541, "MONITOR DISK", "MD"));
  }
  void TearDown() override {
    unit_detach_disk(-1);
    release_units();
    Commands::TearDown();
  }
  static void release_units() {
    for (int unit = 8; unit <= 11; unit++) {
      fsdevice_detach_unit(unit);
      bus_unit_get(unit)->in_use = 0;
    }
  }
  void attach() { ASSERT_EQ(unit_attach_disk(8, image_.c_str()), 0); }
  // Reads the image file instead of asking the drive, so a written block counts only once it has
  // reached the file.
  std::string sector(int track, int s) {
    const std::string image = trel_test::read_file(image_);
    return image.substr(vdrive_test::sector_offset(layout_1541.drive_type, track, s), 256);
  }

  std::string image_;
};

TEST_F(Disk, WithoutAnImageEachCommandSaysSo) {
  mon_disk_command("N:X,YZ");
  mon_block_command(0, 18, 0, MON_ADDR_INVALID);
  mon_block_command(0, 18, 0, Commands::at(0xc000));
  mon_block_command(1, 18, 0, Commands::at(0xc000));
  // One message per command, with no "Read track" or "Write data" line before it.
  EXPECT_EQ(output(), "No disk attached\nNo disk attached\nNo disk attached\nNo disk attached\n");
}

TEST_F(Disk, BlockReadShowsTheHeaderBlockInSixteenLines) {
  attach();
  mon_block_command(0, 18, 0, MON_ADDR_INVALID);
  const std::string text = output();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 16);
  EXPECT_EQ(text.substr(0, text.find('\n') + 1), ">0000  12 01 41 00  15 ff ff 1f  15 ff ff 1f  15 ff ff 1f\n");
  // The disk name given to blank_image sits at offset $90 of the block, filled up to 16 bytes with
  // $a0.
  EXPECT_NE(text.find("\n>0090  4d 4f 4e 49  54 4f 52 20  44 49 53 4b  a0 a0 a0 a0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n>00f0 "), std::string::npos);
}

TEST_F(Disk, BlockReadIntoMemoryAndBlockWriteFromIt) {
  attach();
  mon_block_command(0, 18, 0, Commands::at(0xc000));
  EXPECT_EQ(output(), "Read track 18 sector 0 into address $c000\n");
  EXPECT_EQ(peek(0xc000, 256), sector(18, 0));

  // The bytes fall from 255 to 0, so the first and last differ and a shifted or short copy shows.
  for (int i = 0; i < 256; i++) ram()[0x2000 + i] = static_cast<uint8_t>(255 - i);
  mon_block_command(1, 1, 0, Commands::at(0x2000));
  EXPECT_EQ(output(), "Write data from address $2000 to track 1 sector 0\n");
  EXPECT_EQ(sector(1, 0), peek(0x2000, 256));

  // Into a drive's memory.
  mon_block_command(0, 1, 0, Commands::at(0x0300, MON_SPACE_DISK9));
  output();
  // 256 bytes from $0300 end at $03ff, so these two are the block's first and last.
  EXPECT_EQ(drive_ram()[0x0300], 255);
  EXPECT_EQ(drive_ram()[0x03ff], 0);
}

TEST_F(Disk, BlocksOutsideTheDiskAreRefused) {
  attach();
  // A 1541 disk has tracks 1 to 35, and track 1 has sectors 0 to 20, so each of these is just
  // outside.
  mon_block_command(0, 36, 0, MON_ADDR_INVALID);
  mon_block_command(0, 1, 21, Commands::at(0xc000));
  mon_block_command(1, 0, 0, Commands::at(0xc000));
  EXPECT_EQ(output(),
            "Error reading track 36 sector 0\nError reading track 1 sector 21\nError writing track 0 sector 0\n");
  // The refused read left the target memory as it was, still zero.
  EXPECT_EQ(peek(0xc000, 4), std::string(4, '\0'));
}

TEST_F(Disk, ADosCommandGoesToTheDrive) {
  attach();
  mon_disk_command("N:RENAMED,RN");
  // A DOS command that succeeds prints nothing; its effect is checked in the image's header block.
  EXPECT_EQ(output(), "");
  EXPECT_EQ(sector(18, 0).substr(0x90, 7), "RENAMED");
}

}  // namespace
