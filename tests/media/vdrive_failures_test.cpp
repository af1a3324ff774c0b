// The virtual drive when things go wrong: a save that runs out of blocks or
// directory entries gives its blocks back, the free count of a 40-track
// image, the identification status replaced by the first command's own,
// a file whose image is swapped or detached under its reader, and files
// whose block chain is broken, loaded and copied.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/resources.h"
#include "media/attach.h"
#include "media/fsdevice.h"
#include "media/serial_bus.h"
#include "media/vdrive.h"
#include "support/log_capture.h"
#include "tests/media/vdrive_test_support.h"
#include "tests/media/zfile_test_support.h"

using trel_test::LogCapture;
using vdrive_test::blank_image;
using vdrive_test::Drive;
using vdrive_test::layout_1541;
using vdrive_test::sector_at;

namespace {

// A drive with an empty 1541 disk, its identification left unread.
class FailDrive : public Drive {
 public:
  FailDrive() { EXPECT_EQ(attach(blank_image(layout_1541)), 0); }
  // Takes blocks until only `left` are free, and writes that BAM.
  void leave_free(int left) {
    int t = 0, s = 0;
    if (free_blocks() > left) {
      ASSERT_EQ(vdrive_alloc_first_block(&drive, drive.bam, &t, &s), 0);
    }
    while (free_blocks() > left) {
      ASSERT_EQ(vdrive_alloc_next_block(&drive, drive.bam, &t, &s), 0);
    }
    ASSERT_EQ(vdrive_bam_write(&drive), 0);
  }
  std::string bam_on_image() {
    std::string image = trel_test::read_file(file("disk.d64"));
    return std::string(reinterpret_cast<const char *>(sector_at(image, DISK_DRIVE_1541, 18, 0)), 256);
  }
  std::string bam_copy() const { return std::string(reinterpret_cast<const char *>(drive.bam), 256); }
};

// A file of `blocks` blocks of `bytes` saved as a PRG, a SEQ written on
// channel 2, or a REL file of records of 100 bytes.
struct save_case {
  const char *what;
  const char *name;
  unsigned channel;
  int bytes;
  int free_before;  // blocks left free before the save
};

TEST(VdriveDiskFull, ASaveThatRunsOutOfBlocksGivesThemBack) {
  const std::string rel_name = std::string("REL,L,") + 'd' + ",W";  // records of 100 bytes
  const save_case cases[] = {
      {"nothing free", "P", 1, 10, 0},
      {"one block short", "P", 1, 4 * 254 + 1, 4},
      {"many blocks short", "P", 1, 40 * 254, 7},
      {"a sequential file", "S,S,W", 2, 3 * 254, 2},
      // The data blocks fit, the side sector does not.
      {"a relative file's side sector", rel_name.c_str(), 2, 3 * 254, 3},
  };
  for (const save_case &c : cases) {
    SCOPED_TRACE(c.what);
    FailDrive d;
    d.status();
    ASSERT_EQ(d.save("KEEP", "k"), 0);
    d.leave_free(c.free_before);
    const std::string bam = d.bam_copy();
    ASSERT_EQ(d.open(c.name, c.channel), VDRIVE_OK);
    const int written = d.write_all(std::string(static_cast<size_t>(c.bytes), 'x'), c.channel);
    const int closed = vdrive_close(&d.drive, c.channel);
    EXPECT_TRUE(written == VDRIVE_FAILED || closed == VDRIVE_FAILED) << written << " " << closed;
    EXPECT_EQ(closed, VDRIVE_FAILED) << "the close of a file that was not saved fails too";
    EXPECT_EQ(d.status(), "72,DISK FULL,00,00\r");
    EXPECT_EQ(d.free_blocks(), c.free_before);
    EXPECT_EQ(d.bam_copy(), bam) << "every block the save took is free again";
    EXPECT_EQ(d.drive.channels[c.channel].mode, CHANNEL_FREE);
    // The next BAM write keeps the space.
    ASSERT_EQ(d.save("@:KEEP", "k"), 0);
    EXPECT_EQ(d.bam_on_image(), bam);
    EXPECT_EQ(d.load("KEEP"), "k");
    for (const char *name : {"P", "S", "REL"}) EXPECT_FALSE(d.exists(name)) << name;
  }
}

TEST(VdriveDiskFull, ASaveThatFindsNoDirectoryEntryGivesItsBlocksBack) {
  const struct {
    const char *name;
    int bytes;
  } cases[] = {{"PRG,P,W", 3 * 254}, {"REL,L,\x40,W", 2 * 254}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    FailDrive d;
    for (int i = 0; i < 144; i++) ASSERT_EQ(d.save("F" + std::to_string(i), ""), 0) << i;
    d.status();
    const std::string bam = d.bam_copy();
    const int free_before = d.free_blocks();
    ASSERT_EQ(d.open(c.name, 2), VDRIVE_OK);
    ASSERT_EQ(d.write_all(std::string(static_cast<size_t>(c.bytes), 'y'), 2), 0);
    EXPECT_EQ(vdrive_close(&d.drive, 2), VDRIVE_FAILED);
    EXPECT_EQ(d.status(), "72,DISK FULL,00,00\r");
    EXPECT_EQ(d.free_blocks(), free_before);
    EXPECT_EQ(d.bam_copy(), bam);
    EXPECT_EQ(d.command("S:F0"), "01,FILES SCRATCHED,01,00\r");
    EXPECT_EQ(d.free_blocks(), free_before + 1) << "only the scratched file's block came back";
  }
}

TEST(VdriveFreeCount, AFortyTrackImageCountsOnlyWhatASaveCanUse) {
  if (!zfile_test::have_program("cc1541")) GTEST_SKIP() << "program missing: cc1541";
  Drive d;
  const std::string image = d.file("forty.d64");
  const std::string command = "cc1541 -q -4 -n forty " + image + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  ASSERT_EQ(vdrive_attach_image(&d.drive, image.c_str()), 0);
  ASSERT_EQ(d.drive.tracks, 40);
  EXPECT_EQ(vdrive_blocks_free(&d.drive), 664);
  int t = 0, s = 0, taken = 0;
  if (vdrive_alloc_first_block(&d.drive, d.drive.bam, &t, &s) == 0)
    for (taken = 1; vdrive_alloc_next_block(&d.drive, d.drive.bam, &t, &s) == 0;) taken++;
  EXPECT_EQ(taken, 664) << "the count is what a save can get";
  EXPECT_EQ(vdrive_blocks_free(&d.drive), 0);
}

TEST(VdriveStatus, TheFirstCommandsOwnStatusReplacesTheIdentification) {
  const struct {
    const char *command, *status;
  } cases[] = {
      {"S:A*", "01,FILES SCRATCHED,01,00\r"},
      {"S:NOTHING", "62,FILE NOT FOUND,01,00\r"},
      {"R:B=NOTHING", "62,FILE NOT FOUND,00,00\r"},
      {"X", "31,SNERR INVALID COMMAND,00,00\r"},
      {"I", "00,OK,00,00\r"},
      {"UJ", "73,VIRTUAL DRIVE EMULATION V2.2,00,00\r"},
  };
  for (const auto &c : cases) {
    FailDrive d;
    ASSERT_EQ(d.save("AB", "1"), 0);
    vdrive_init_record(&d.drive, 8, VDRIVE_MODE_IMAGE_1541);  // the power-on status, nothing read
    ASSERT_EQ(d.attach(trel_test::read_file(d.file("disk.d64"))), 0);
    EXPECT_EQ(d.command(c.command), c.status) << c.command;
  }
  FailDrive d;
  vdrive_set_error(&d.drive, DOS_FILE_NOT_FOUND, 0, 0);
  vdrive_set_error(&d.drive, DOS_SYNTAX_ERROR, 0, 0);
  EXPECT_EQ(d.status(), "62,FILE NOT FOUND,00,00\r") << "a real error still stays until it is read";
}

// What takes the image away under an open channel.
enum class away { reattach, detach, unit_detach };

TEST(VdriveImageAway, AReaderLearnsThatItsFileBrokeOff) {
  const struct {
    const char *what;
    away how;
    const char *name;  // the file opened on channel 0
  } cases[] = {
      {"file, re-attached", away::reattach, "BIG"},
      {"file, detached", away::detach, "BIG"},
      {"listing, re-attached", away::reattach, "$"},
      {"listing, detached", away::detach, "$"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    FailDrive d;
    ASSERT_EQ(d.save("BIG", std::string(2000, 'b')), 0);
    ASSERT_EQ(d.open(c.name, 0), VDRIVE_OK);
    EXPECT_EQ(d.read_all(0, 20).size(), 20u);
    if (c.how == away::reattach)
      ASSERT_EQ(vdrive_attach_image(&d.drive, d.file("disk.d64").c_str()), 0);
    else
      vdrive_detach_image(&d.drive);
    d.status();
    uint8_t byte = 0;
    EXPECT_EQ(vdrive_read(&d.drive, &byte, 0), VDRIVE_READ_ERROR);
    EXPECT_EQ(byte, VDRIVE_EOF_BYTE);
    // Later requests keep answering the end of data, so a reader that
    // retries after the error ends too.
    EXPECT_EQ(vdrive_read(&d.drive, &byte, 0), VDRIVE_EOF);
    EXPECT_EQ(vdrive_read(&d.drive, &byte, 0), VDRIVE_EOF);
    EXPECT_EQ(vdrive_write(&d.drive, 'w', 0), VDRIVE_FAILED);
    EXPECT_EQ(vdrive_close(&d.drive, 0), VDRIVE_FAILED) << "the close tells the error too";
    EXPECT_EQ(d.drive.channels[0].mode, CHANNEL_FREE);
    EXPECT_EQ(vdrive_close(&d.drive, 0), VDRIVE_OK);
    if (c.how == away::reattach) {
      EXPECT_EQ(d.load("BIG"), std::string(2000, 'b'));
    }
  }
}

TEST(VdriveImageAway, TheStatusSaysWhyAndAnotherOpenWorks) {
  FailDrive d;
  ASSERT_EQ(d.save("BIG", std::string(600, 'b')), 0);
  ASSERT_EQ(d.open("BIG", 0), VDRIVE_OK);
  d.status();
  ASSERT_EQ(vdrive_attach_image(&d.drive, d.file("disk.d64").c_str()), 0);
  EXPECT_EQ(d.status(), "74,DRIVE NOT READY,00,00\r");
  EXPECT_EQ(d.open("BIG", 0), VDRIVE_FAILED) << "the channel is still taken";
  EXPECT_EQ(d.status(), "70,NO CHANNEL,00,00\r");
  EXPECT_EQ(d.command("I"), "00,OK,00,00\r");
  EXPECT_EQ(d.load("BIG"), std::string(600, 'b'));
}

// A unit that stays in image mode keeps the channel's state through
// unit_detach_disk; the bus reads it as the Kernal would.
TEST(VdriveImageAway, ADetachedUnitAnswersItsReaderOnTheBus) {
  LogCapture log;
  Drive scratch;  // a folder for the image
  scratch.release();
  trel_test::write_file(scratch.file("u.d64"), blank_image(layout_1541));
  for (int unit = 8; unit <= 11; unit++) bus_unit_get(unit)->in_use = 0;
  resource_registry_init("C64");
  ASSERT_EQ(unit_attach_register_resources(), 0);
  ASSERT_EQ(resource_assign_int("FileSystemDevice8", 0), 0);
  unit_attach_setup_all();
  ASSERT_EQ(unit_attach_disk(8, scratch.file("u.d64").c_str()), 0) << log.text();
  virtual_drive *drive = unit_attach_drive(8);
  ASSERT_NE(drive, nullptr);
  ASSERT_EQ(vdrive_open(drive, "$", 1, 0), VDRIVE_OK);
  unit_detach_disk(8);
  EXPECT_EQ(bus_unit_image_name(8), nullptr);
  const bus_unit *u = bus_unit_get(8);
  ASSERT_TRUE(u->in_use);
  uint8_t byte = 0;
  EXPECT_EQ(u->ops.read(u->context, &byte, 0), VDRIVE_READ_ERROR);
  EXPECT_EQ(u->ops.read(u->context, &byte, 0), VDRIVE_EOF);
  EXPECT_EQ(u->ops.close(u->context, 0), VDRIVE_FAILED);
  ASSERT_EQ(resource_assign_int("FileSystemDevice8", 1), 0);
  for (int unit = 8; unit <= 11; unit++) {
    fsdevice_detach_unit(unit);
    bus_unit_get(unit)->in_use = 0;
  }
}

// BIG takes 17/0, 17/1 and 17/2; the link of its second block is changed.
struct broken_chain {
  int track, sector;
  const char *status;
};
constexpr broken_chain broken_chains[] = {
    {99, 99, "66,ILLEGAL TRACK OR SECTOR,99,99\r"},  // no such track
    {1, 30, "66,ILLEGAL TRACK OR SECTOR,01,30\r"},   // no such sector
    {17, 0, "66,ILLEGAL TRACK OR SECTOR,17,00\r"},   // back to the first block
    {17, 1, "66,ILLEGAL TRACK OR SECTOR,17,01\r"},   // to itself
};

// A drive whose BIG has the broken link.
void attach_broken(FailDrive *d, const broken_chain &c) {
  ASSERT_EQ(d->save("BIG", std::string(3 * 254, 'g')), 0);
  std::string image = trel_test::read_file(d->file("disk.d64"));
  uint8_t *second = sector_at(image, DISK_DRIVE_1541, 17, 1);
  ASSERT_EQ(second[0], 17);
  second[0] = static_cast<uint8_t>(c.track);
  second[1] = static_cast<uint8_t>(c.sector);
  ASSERT_EQ(d->attach(image), 0);
  d->status();
}

TEST(VdriveBrokenChain, ALoadEndsWithTheErrorAndItsBlock) {
  for (const broken_chain &c : broken_chains) {
    SCOPED_TRACE(c.status);
    FailDrive d;
    attach_broken(&d, c);
    ASSERT_EQ(d.open("BIG", 0), VDRIVE_OK);
    EXPECT_EQ(d.read_all(0), std::string(2 * 254, 'g'));
    EXPECT_EQ(d.last_status, VDRIVE_READ_ERROR);
    uint8_t byte = 0;
    EXPECT_EQ(vdrive_read(&d.drive, &byte, 0), VDRIVE_EOF) << "a retry ends at the end of data";
    EXPECT_EQ(vdrive_close(&d.drive, 0), VDRIVE_FAILED);
    EXPECT_EQ(d.status(), c.status);
  }
}

TEST(VdriveBrokenChain, ACopyFailsWithTheErrorAndLeavesNoCopy) {
  for (const broken_chain &c : broken_chains) {
    SCOPED_TRACE(c.status);
    FailDrive d;
    attach_broken(&d, c);
    const std::string bam = d.bam_copy();
    EXPECT_EQ(d.command("C:CP=BIG"), c.status);
    EXPECT_FALSE(d.exists("CP"));
    EXPECT_EQ(d.bam_copy(), bam) << "the copy's blocks are free again";
    ASSERT_EQ(d.save("A", "a"), 0);
    EXPECT_EQ(d.command("C:CP=A,BIG"), c.status) << "a later source that breaks off spoils the copy";
    EXPECT_FALSE(d.exists("CP"));
    for (int ch = 0; ch < VDRIVE_COMMAND_CHANNEL; ch++) EXPECT_EQ(d.drive.channels[ch].mode, CHANNEL_FREE) << ch;
  }
}

}  // namespace
