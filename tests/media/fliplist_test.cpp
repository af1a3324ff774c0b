// The fliplist: its order, removal and attaching the current entry; and the
// snapshot modules that name the images of the units.
#include "media/fliplist.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "core/snapshot.h"
#include "media/attach.h"
#include "media/fsdevice.h"
#include "media/serial_bus.h"
#include "media/vdrive.h"
#include "support/log_capture.h"
#include "support/tempdir.h"
#include "tests/media/vdrive_test_support.h"

using trel_test::LogCapture;

namespace {

// Units 8 to 11 set up afresh with an empty fliplist, and three images.
class Fliplist : public ::testing::Test {
 protected:
  // The units and the fliplist are state shared by the whole process, so an earlier test could
  // leave devices or entries behind. They are cleared here before the three images are written.
  void SetUp() override {
    release_units();
    unit_attach_setup_all();
    fliplist_clear();
    for (const char *n : {"a.d64", "b.d64", "c.d64"})
      trel_test::write_file(dir.file(n), vdrive_test::blank_image(vdrive_test::layout_1541));
  }
  void TearDown() override {
    unit_detach_disk(-1);
    release_units();
    fliplist_clear();
  }
  // Takes the file-system device off units 8 to 11 and then clears in_use directly, so no unit
  // still counts as occupied when a test attaches an image.
  static void release_units() {
    for (int unit = 8; unit <= 11; unit++) {
      fsdevice_detach_unit(unit);
      bus_unit_get(unit)->in_use = 0;
    }
  }
  std::string image(const char *n) const { return dir.file(n); }
  // Attaches the image to the unit and adds it to the fliplist.
  void attach_and_add(int unit, const char *n) {
    // A failed ASSERT in a void helper leaves only the helper; the calling test goes on. The add
    // on the next line takes no unit number and works from the latest attach, so it must follow
    // directly.
    ASSERT_EQ(unit_attach_disk(unit, image(n).c_str()), 0);
    ASSERT_EQ(fliplist_add_current(), 0);
  }
  // A null name becomes an empty string, because building a std::string from a null pointer is
  // undefined. Tests can then compare with "" for a unit without an image.
  static std::string attached(int unit) {
    const char *name = bus_unit_image_name(unit);
    return name ? name : "";
  }
  static std::string current() {
    const char *name = fliplist_current(nullptr);
    return name ? name : "";
  }

  // Destroyed with the fixture, after TearDown has run, so the images are detached before their
  // folder goes away.
  trel_test::TempDir dir;
};

TEST_F(Fliplist, AddingWithNoImageAttachedAddsNothing) {
  LogCapture log;
  // Adding without an image still returns 0, so the return value alone does not show that nothing
  // was added; the empty list and the missing log line do.
  EXPECT_EQ(fliplist_add_current(), 0);
  EXPECT_EQ(fliplist_current(nullptr), nullptr);
  EXPECT_EQ(fliplist_attach_next(1), 0) << "an empty list attaches nothing";
  EXPECT_EQ(log.text().find("Adding"), std::string::npos) << log.text();
}

TEST_F(Fliplist, StepsFromTheNewestAndWrapsBothWays) {
  LogCapture log;
  attach_and_add(8, "a.d64");
  attach_and_add(8, "b.d64");
  attach_and_add(9, "c.d64");
  int unit = 0;
  ASSERT_EQ(fliplist_current(&unit), image("c.d64"));
  EXPECT_EQ(unit, 9);
  const std::string text = log.text();
  EXPECT_NE(text.find("Adding `" + image("b.d64") + "' to fliplist"), std::string::npos) << text;
  EXPECT_NE(text.find("Fliplist contains:\n"), std::string::npos) << text;
  // The log line names both neighbours of the current entry. From c, the next is b, added just
  // before it, and the previous wraps round to a, the oldest.
  EXPECT_NE(text.find("\tUnit 9 " + image("c.d64") + " (n: " + image("b.d64") + ", p:" +
                      image("a.d64") + "\n"),
            std::string::npos)
      << text;

  // Forward from the newest: the others from the most recently added, then back.
  const struct {
    int forward;
    const char *image;
    // The unit the entry was added from. Stepping attaches the image there, whichever unit the
    // step before used.
    int unit;
  } steps[] = {{1, "b.d64", 8}, {1, "a.d64", 8}, {1, "c.d64", 9},
               {0, "a.d64", 8}, {0, "b.d64", 8}, {0, "c.d64", 9}};
  // The position carries over between steps, so their order matters: three forward steps go c, b,
  // a, c, and three backward ones then go a, b, c. Each direction crosses the wrap once.
  for (const auto &s : steps) {
    SCOPED_TRACE(std::string(s.forward ? "next " : "previous ") + s.image);
    ASSERT_EQ(fliplist_attach_next(s.forward), 0) << log.text();
    EXPECT_EQ(current(), image(s.image));
    EXPECT_EQ(attached(s.unit), image(s.image));
  }
  // The last step attached c to unit 9, so unit 8 still holds b from the fifth step.
  EXPECT_EQ(attached(8), image("b.d64")) << "unit 8 keeps what was attached last";
}

TEST_F(Fliplist, RemovingMakesTheNextCurrent) {
  attach_and_add(8, "a.d64");
  attach_and_add(8, "b.d64");
  attach_and_add(8, "c.d64");  // ring: c -> b -> a -> c
  // One step back from c, the newest, wraps to a, so the removal below takes an entry other than
  // the newest.
  ASSERT_EQ(fliplist_attach_next(0), 0);
  ASSERT_EQ(current(), image("a.d64"));
  LogCapture log;
  fliplist_remove_current(-1, 1);
  EXPECT_EQ(current(), image("a.d64")) << "a non-zero flag removes nothing";
  fliplist_remove_current(-1, 0);
  // The entry after a was c, so c takes its place and the ring shrinks to c -> b -> c.
  EXPECT_EQ(current(), image("c.d64"));
  EXPECT_NE(log.text().find("Removing `" + image("a.d64") + "' from fliplist"), std::string::npos)
      << log.text();
  ASSERT_EQ(fliplist_attach_next(1), 0);
  EXPECT_EQ(current(), image("b.d64"));
  ASSERT_EQ(fliplist_attach_next(1), 0);
  EXPECT_EQ(current(), image("c.d64")) << "a is out of the ring";
  fliplist_remove_current(-1, 0);
  fliplist_remove_current(-1, 0);
  EXPECT_EQ(fliplist_current(nullptr), nullptr);
  EXPECT_NE(log.text().find("Fliplist contains:\n\tnothing\n"), std::string::npos) << log.text();
  fliplist_remove_current(-1, 0);  // empty: nothing happens
  EXPECT_EQ(fliplist_attach_next(1), 0);
}

TEST_F(Fliplist, AnEntryWhoseFileIsGoneFailsToAttach) {
  attach_and_add(8, "a.d64");
  attach_and_add(8, "b.d64");
  // The entry holds only the file's name, so deleting the file goes unnoticed until a step tries
  // to attach it.
  ASSERT_EQ(std::remove(image("a.d64").c_str()), 0);
  LogCapture log;
  // The list moves to a before the attach fails, and b has been detached by then. That is why the
  // current entry and the unit disagree below.
  EXPECT_EQ(fliplist_attach_next(1), -1);
  EXPECT_EQ(current(), image("a.d64")) << "the entry stays";
  EXPECT_EQ(attached(8), "") << "the unit is left without an image";
  // Stepping on from the failed entry reaches b again, so one missing file does not block the
  // ring.
  EXPECT_EQ(fliplist_attach_next(1), 0);
  EXPECT_EQ(attached(8), image("b.d64"));
}

// The modules "VDRIVEIMAGE<unit>" of a snapshot file: writing them and
// reading them back, which only tells the log what the snapshot used.
class UnitImageModules : public Fliplist {
 protected:
  std::string snapshot() const { return dir.file("s.tsf"); }
  // Returns the module writer's result, or -2 when the file cannot be created and -3 when closing
  // it fails. The file is closed even after a failed write, and a close failure hides the writer's
  // result.
  int write(int first_unit) {
    snap_file *f = snap_file_create(snapshot().c_str(), 1, 0, "C64");
    if (f == nullptr) return -2;
    const int rc = unit_attach_snapshot_write(f, first_unit);
    return snap_file_close(f) < 0 ? -3 : rc;
  }
  // The caller must close the returned file; it is null when opening failed.
  snap_file *open() const {
    uint8_t major = 0, minor = 0;
    return snap_file_open(snapshot().c_str(), &major, &minor, "C64");
  }
  // The bytes of the module, or "-" when it is missing.
  std::string module_bytes(snap_file *f, const char *name) const {
    uint8_t major = 0, minor = 0;
    snap_module *m = snap_module_find(f, name, &major, &minor);
    if (m == nullptr) return "-";
    // The module's size includes its header, so the header is subtracted to get the length of the
    // data.
    std::string bytes(m->size - SNAP_MODULE_HEADER, '\0');
    const int got = snap_module_get_bytes(m, reinterpret_cast<uint8_t *>(bytes.data()), bytes.size());
    snap_module_end(m);
    // EXPECT is used because ASSERT cannot appear in a function that returns a value.
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 0);
    return got < 0 ? "unreadable" : bytes;
  }
};

TEST_F(UnitImageModules, RoundTripNamesTheImagesAndAttachesNothing) {
  ASSERT_EQ(unit_attach_disk(8, image("a.d64").c_str()), 0);
  ASSERT_EQ(unit_attach_disk(10, image("c.d64").c_str()), 0);
  ASSERT_EQ(write(8), 0);
  snap_file *f = open();
  ASSERT_NE(f, nullptr);
  std::string field = image("a.d64");
  // The name is stored in a fixed field padded with zeros, so the whole field is compared here.
  // The c_str() used for unit 10 stops at the first zero and compares the name alone.
  field.resize(VDRIVE_NAME_SIZE, '\0');
  EXPECT_EQ(module_bytes(f, "VDRIVEIMAGE8"), field);
  EXPECT_EQ(module_bytes(f, "VDRIVEIMAGE9"), "-") << "no image, no module";
  EXPECT_EQ(module_bytes(f, "VDRIVEIMAGE10").c_str(), image("c.d64"));
  EXPECT_EQ(module_bytes(f, "VDRIVEIMAGE11"), "-");

  // Unit 8 changes its disk after the save: the load says so and leaves it.
  unit_detach_disk(8);
  // Unit 8 now differs from the snapshot while unit 10 still matches it, so one read produces both
  // log messages.
  ASSERT_EQ(unit_attach_disk(8, image("b.d64").c_str()), 0);
  LogCapture log;
  EXPECT_EQ(unit_attach_snapshot_read(f, 8), 0);
  snap_file_close(f);
  const std::string text = log.text();
  EXPECT_NE(text.find("Snapshot used `" + image("a.d64") + "' on unit 8; it is not attached again (unit 8 holds `" +
                      image("b.d64") + "')."),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Snapshot used `" + image("c.d64") + "' on unit 10, which is still attached."),
            std::string::npos)
      << text;
  EXPECT_EQ(attached(8), image("b.d64"));
  EXPECT_EQ(attached(10), image("c.d64"));

  // From unit 10 on, unit 8's image is left to the hardware-level drive.
  ASSERT_EQ(write(10), 0);
  f = open();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(module_bytes(f, "VDRIVEIMAGE8"), "-");
  EXPECT_EQ(module_bytes(f, "VDRIVEIMAGE10").c_str(), image("c.d64"));
  snap_file_close(f);
}

TEST_F(UnitImageModules, MalformedModulesAreOnlyLogged) {
  snap_file *w = snap_file_create(snapshot().c_str(), 1, 0, "C64");
  ASSERT_NE(w, nullptr);
  // Fills the whole field and leaves no room for a terminating zero. The reader must cut it, so
  // the log shows one character fewer.
  const std::string unterminated(VDRIVE_NAME_SIZE, 'x');
  snap_module *m = snap_module_begin(w, "VDRIVEIMAGE8", 1, 1);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(snap_module_put_bytes(m, reinterpret_cast<const uint8_t *>(unterminated.data()),
                                  unterminated.size()),
            0);
  ASSERT_EQ(snap_module_end(m), 0);
  m = snap_module_begin(w, "VDRIVEIMAGE10", 1, 0);  // 9 is missing
  ASSERT_NE(m, nullptr);
  // Writes less than the fixed field, so the reader finds no usable name in it.
  ASSERT_EQ(snap_module_put_text(m, "short"), 0);
  ASSERT_EQ(snap_module_end(m), 0);
  ASSERT_EQ(snap_file_close(w), 0);

  snap_file *f = open();
  ASSERT_NE(f, nullptr);
  LogCapture log;
  // The read returns 0 despite the newer version, the missing module and the short one; only the
  // log tells of them.
  EXPECT_EQ(unit_attach_snapshot_read(f, 8), 0);
  snap_file_close(f);
  const std::string text = log.text();
  EXPECT_NE(text.find("Snapshot module version (1.1) newer than 1.0."), std::string::npos) << text;
  EXPECT_NE(text.find("Snapshot used `" + unterminated.substr(0, VDRIVE_NAME_SIZE - 1) + "' on unit 8;"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Snapshot module VDRIVEIMAGE10 holds no image name."), std::string::npos) << text;
  EXPECT_EQ(attached(8), "");
}

}  // namespace
