// The virtual drive record: the status channel and its error table, image
// attachment (plain, K4M, read-only, refused versions, replacing an image),
// and the unit attachment switching units between their modes.
#include "media/vdrive.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core/resources.h"
#include "media/attach.h"
#include "media/fsdevice.h"
#include "media/serial_bus.h"
#include "support/log_capture.h"
#include "tests/media/vdrive_test_support.h"

using trel_test::LogCapture;
using vdrive_test::blank_image;
using vdrive_test::Drive;
using vdrive_test::layout_1541;
using vdrive_test::layout_1571;
using vdrive_test::layout_1581;

namespace {

// Puts a K4M header in front of body. The type code and the track count of 35 are fixed, so body
// has to be a plain 1541 image of 35 tracks; only the version varies. Header bytes not set here
// stay zero.
std::string k4m_image(int major, int minor, const std::string &body) {
  std::string h(DISK_HEADER_SIZE, '\0');
  std::memcpy(h.data(), K4M_MAGIC, sizeof K4M_MAGIC);
  h[K4M_VERSION_MAJOR] = static_cast<char>(major);
  h[K4M_VERSION_MINOR] = static_cast<char>(minor);
  h[K4M_TYPE_CODE] = DISK_TYPE_CODE_1541;
  h[K4M_TRACKS] = 35;
  return h + body;
}

// The first read takes the power-on message and uses it up, so the second finds plain OK. status()
// stops at the first nonzero read result and keeps it in last_status, which must be end of data
// and not a failure.
TEST(VdriveStatus, FreshDriveIdentifiesItselfThenSaysOk) {
  Drive d;
  EXPECT_EQ(d.status(), "73,VIRTUAL DRIVE EMULATION V2.2,00,00\r");
  EXPECT_EQ(d.last_status, VDRIVE_EOF);
  EXPECT_EQ(d.status(), "00,OK,00,00\r");
}

// Reading the status twice first gets the power-on message out of the way. Error 62 is then set
// and 30 after it: the unread 62 wins. Setting DOS_OK does replace an unread error. A number
// without a table entry still gives a full line, with track 3 and sector 4 padded to 03,04.
TEST(VdriveStatus, FirstErrorStaysUntilReadOrSuccess) {
  Drive d;
  d.status();
  d.status();
  vdrive_set_error(&d.drive, DOS_FILE_NOT_FOUND, 0, 0);
  vdrive_set_error(&d.drive, DOS_SYNTAX_ERROR, 1, 2);
  EXPECT_EQ(d.status(), "62,FILE NOT FOUND,00,00\r");
  vdrive_set_error(&d.drive, DOS_FILE_NOT_FOUND, 0, 0);
  vdrive_set_error(&d.drive, DOS_OK, 0, 0);
  EXPECT_EQ(d.status(), "00,OK,00,00\r");
  vdrive_set_error(&d.drive, 99, 3, 4);
  EXPECT_EQ(d.status(), "99,UNKNOWN ERROR NUMBER,03,04\r");
}

// Both drives sit on unit 8 but have their own records. Were the pending error shared, the DOS_OK
// set on b would wipe out a's 62, and b's 63 would be read in its place.
TEST(VdriveStatus, AnUnreadErrorOfOneUnitLeavesTheOthersAlone) {
  Drive a, b;
  a.status();
  vdrive_set_error(&a.drive, DOS_FILE_NOT_FOUND, 0, 0);
  vdrive_set_error(&b.drive, DOS_OK, 0, 0);
  vdrive_set_error(&b.drive, DOS_FILE_EXISTS, 0, 0);
  EXPECT_EQ(b.status(), "63,FILE EXISTS,00,00\r");
  EXPECT_EQ(a.status(), "62,FILE NOT FOUND,00,00\r");
}

TEST(VdriveAttach, PlainImagesOfEveryLayoutAttach) {
  const struct {
    const vdrive_test::blank_layout *layout;
    const char *file, *message;
    // The free count leaves out the directory track even where the BAM marks sectors of it free. A
    // 1541 disk has 683 blocks, and without the 19 of track 18 that gives 664. A 1571 loses tracks
    // 18 and 53, 1366 - 38 = 1328, and a 1581 loses track 40, 3200 - 40 = 3160.
    int bam_track, dir_sector, free_blocks;
  } cases[] = {
      {&layout_1541, "a.d64", "Unit 8: D64 disk image attached: ", 18, 1, 664},
      {&layout_1571, "a.d71", "Unit 8: D71 disk image attached: ", 18, 1, 1328},
      {&layout_1581, "a.d81", "Unit 8: D81 disk image attached: ", 40, 3, 3160},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    LogCapture log;
    Drive d;
    ASSERT_EQ(d.attach(blank_image(*c.layout), c.file), 0) << log.text();
    // The drive was set up in 1541 mode, yet its type follows the image that was attached.
    EXPECT_EQ(d.drive.drive_type, c.layout->drive_type);
    EXPECT_EQ(d.drive.bam_track, c.bam_track);
    EXPECT_EQ(d.drive.dir_sector, c.dir_sector);
    EXPECT_EQ(d.drive.plain_image, 1);
    EXPECT_EQ(d.drive.read_only, 0);
    EXPECT_EQ(vdrive_blocks_free(&d.drive), c.free_blocks);
    // The full stop directly after the path also shows that no "(read only)" was added.
    EXPECT_NE(log.text().find(c.message + d.file(c.file) + "."), std::string::npos) << log.text();
  }
}

TEST(VdriveAttach, K4mImagesAndTheirVersions) {
  LogCapture log;
  Drive d;
  const std::string body = blank_image(layout_1541);
  ASSERT_EQ(d.attach(k4m_image(1, 2, body), "a.k4m"), 0) << log.text();
  EXPECT_EQ(d.drive.plain_image, 0);
  EXPECT_NE(log.text().find("Unit 8: TREL disk image version 1.02 attached (CBM1541 format): `" +
                            d.file("a.k4m") + "'."),
            std::string::npos)
      << log.text();
  // A newer version is refused and the image already bound stays.
  EXPECT_EQ(d.attach(k4m_image(1, 3, body), "b.k4m"), -2);
  EXPECT_NE(log.text().find("Disk image file `" + d.file("b.k4m") +
                            "' (V 1.03) version higher than emulator (V 1.02)."),
            std::string::npos)
      << log.text();
  // The refusal has to come before the old image is let go, or the drive would be left empty here.
  EXPECT_STREQ(vdrive_image_name(&d.drive), d.file("a.k4m").c_str());
  EXPECT_EQ(d.attach("not an image", "c.k4m"), -2);
  EXPECT_STREQ(vdrive_image_name(&d.drive), d.file("a.k4m").c_str());
}

TEST(VdriveAttach, ReadOnlyImageRefusesWritesButNotCommands) {
  LogCapture log;
  Drive d;
  trel_test::write_file(d.file("ro.d64"), blank_image(layout_1541));
  // The mode must change before the attach, since the attach finds out whether the file can be
  // written. That is why the file is written by hand and not through d.attach.
  chmod(d.file("ro.d64").c_str(), 0444);
  ASSERT_EQ(vdrive_attach_image(&d.drive, d.file("ro.d64").c_str()), 0);
  if (access(d.file("ro.d64").c_str(), W_OK) == 0) {
    // Whoever may write every file (root) opens it for writing anyway.
    d.drive.read_only = 1;
  } else {
    EXPECT_EQ(d.drive.read_only, 1);
    EXPECT_NE(log.text().find("disk image attached: " + d.file("ro.d64") + " (read only)."),
              std::string::npos);
  }
  d.status();
  EXPECT_EQ(d.open("PROG", 1), VDRIVE_FAILED);
  EXPECT_EQ(d.status(), "26,WRITE PROTECT ON,00,00\r");
  // Opening a buffer channel changes nothing on the disk and succeeds; the refusal comes with the
  // first byte written to it.
  EXPECT_EQ(d.open("#", 2), VDRIVE_OK);
  EXPECT_EQ(vdrive_write(&d.drive, 1, 2), VDRIVE_FAILED);
  EXPECT_EQ(d.status(), "26,WRITE PROTECT ON,00,00\r");
  EXPECT_EQ(d.write_all("X", VDRIVE_COMMAND_CHANNEL), 0) << "commands still go in";
}

TEST(VdriveAttach, RefusalsAndReplacingAnImage) {
  LogCapture log;
  Drive d;
  EXPECT_EQ(vdrive_attach_image(&d.drive, ""), -1);
  EXPECT_EQ(vdrive_attach_image(&d.drive, d.file("missing.d64").c_str()), -1);
  EXPECT_NE(log.text().find("No name, cannot attach floppyimage."), std::string::npos);
  EXPECT_NE(log.text().find("Cannot open file `" + d.file("missing.d64") + "'."), std::string::npos);

  ASSERT_EQ(d.attach(blank_image(layout_1541), "one.d64"), 0);
  // Left open on purpose, with four bytes written and no close, so that replacing the image has
  // something to finish.
  ASSERT_EQ(d.open("FILE,S,W", 2), 0);
  ASSERT_EQ(d.write_all("DATA", 2), 0);
  // The second image closes the open file (it lands on the first image).
  ASSERT_EQ(d.attach(blank_image(layout_1541), "two.d64"), 0);
  EXPECT_EQ(d.drive.channels[2].mode, CHANNEL_FREE);
  EXPECT_NE(log.text().find("Detaching disk image " + d.file("one.d64") + " from unit 8."),
            std::string::npos);
  EXPECT_EQ(d.load("FILE"), "<not opened>");
  // Attaches a copy of the first image's file as it is on the host. Finding DATA in it proves that
  // the forced close wrote the data and the directory entry there.
  ASSERT_EQ(d.attach(trel_test::read_file(d.file("one.d64")), "three.d64"), 0);
  EXPECT_EQ(d.load("FILE,S"), "DATA");

  virtual_drive fs_drive{};
  // Bus units are shared by the whole test program, so unit 9 is marked free before it is set up.
  bus_unit_get(9)->in_use = 0;
  vdrive_init(9, VDRIVE_MODE_FS_1541, nullptr, nullptr, &fs_drive);
  EXPECT_EQ(vdrive_attach_image(&fs_drive, d.file("one.d64").c_str()), -1);
  EXPECT_NE(log.text().find("Incompatible emulator mode for drive 9: FS 1541 Drive."), std::string::npos);
  vdrive_release(&fs_drive);
}

int hook_calls = 0;
// Decides by drive_type, so it depends on the new image's type being in the record before the hook
// is called.
int refusing_hook(virtual_drive *drive) {
  hook_calls++;
  return drive->drive_type == DISK_DRIVE_1581 ? -1 : 0;
}

TEST(VdriveAttach, TheAttachHookSeesTheBoundImageAndMayRefuseIt) {
  LogCapture log;
  Drive d;
  // The constructor has already claimed unit 8 without hooks; it is freed so that the drive can be
  // set up again with them.
  d.release();
  vdrive_init(8, VDRIVE_MODE_IMAGE_1541, refusing_hook, refusing_hook, &d.drive);
  hook_calls = 0;
  ASSERT_EQ(d.attach(blank_image(layout_1541)), 0);
  EXPECT_EQ(hook_calls, 1);
  EXPECT_EQ(d.attach(blank_image(layout_1581), "x.d81"), -1);
  EXPECT_EQ(hook_calls, 3) << "the detach of the first image, then the attach";
  EXPECT_NE(log.text().find("Unit 8: Wrong disk type."), std::string::npos);
  // Unlike a refused version, a refusal by the hook comes after the old image was detached, so no
  // image is left.
  EXPECT_EQ(vdrive_image_name(&d.drive), nullptr);
}

// What holds the unit on the bus: the file-system device or the virtual drive.
std::string holder(int unit) {
  const bus_unit *u = bus_unit_get(unit);
  return u->in_use && u->name ? u->name : "nothing";
}

TEST(UnitAttach, ImageModeForTheTimeAnImageIsAttached) {
  const std::string fs = "1541 FS Drive", image = "1541 Disk Drive";
  LogCapture log;
  // Only its folder is wanted, so it gives unit 8 back for unit_attach_setup_all to claim.
  vdrive_test::Drive scratch;  // a folder for the image
  scratch.release();
  trel_test::write_file(scratch.file("u.d64"), blank_image(layout_1541));
  for (int unit = 8; unit <= 11; unit++) bus_unit_get(unit)->in_use = 0;
  unit_attach_setup_all();
  EXPECT_EQ(holder(8), fs) << "file-system mode by default";
  ASSERT_EQ(unit_attach_disk(8, scratch.file("u.d64").c_str()), 0) << log.text();
  EXPECT_EQ(holder(8), image);
  EXPECT_STREQ(bus_unit_image_name(8), scratch.file("u.d64").c_str());
  unit_detach_disk(8);
  EXPECT_EQ(holder(8), fs);
  EXPECT_EQ(unit_attach_disk(9, scratch.file("none.d64").c_str()), -1);
  EXPECT_EQ(holder(9), fs) << "back in the mode of its setting";
  for (int unit = 8; unit <= 11; unit++) {
    virtual_drive *drive = unit_attach_drive(unit);
    ASSERT_NE(drive, nullptr);
    EXPECT_EQ(drive->unit, unit);
  }
  EXPECT_EQ(unit_attach_drive(12), nullptr);

  // The setting switches a unit without an image at once, one with an
  // image only when the image goes.
  resource_registry_init("C64");
  ASSERT_EQ(unit_attach_register_resources(), 0);
  ASSERT_EQ(resource_assign_int("FileSystemDevice9", 0), 0);
  EXPECT_EQ(holder(9), image) << "image mode, empty";
  ASSERT_EQ(unit_attach_disk(8, scratch.file("u.d64").c_str()), 0);
  // The setting goes to image mode and back while the image stays attached. The last value, 1, is
  // what counts at the detach below, where unit 8 returns to file-system mode.
  ASSERT_EQ(resource_assign_int("FileSystemDevice8", 0), 0);
  ASSERT_EQ(resource_assign_int("FileSystemDevice8", 1), 0);
  EXPECT_STREQ(bus_unit_image_name(8), scratch.file("u.d64").c_str());
  // With -1 the call is not tied to one unit: unit 8 loses its image, while unit 9, set to 0,
  // stays in image mode.
  unit_detach_disk(-1);
  EXPECT_EQ(holder(8), fs);
  EXPECT_EQ(holder(9), image);
  ASSERT_EQ(resource_assign_int("FileSystemDevice9", 1), 0);
  EXPECT_EQ(holder(9), fs);
  // Leaves units 8 to 11 free on the shared bus for whatever test runs next.
  for (int unit = 8; unit <= 11; unit++) {
    fsdevice_detach_unit(unit);
    bus_unit_get(unit)->in_use = 0;
  }
}

}  // namespace
