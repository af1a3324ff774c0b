// The module "DRIVE" and the modules that follow it: a round trip of both
// drives' mechanics with the processor and VIA modules of a 1541, a drive
// without a type writing only its 46 bytes, damaged fields refused before any
// drive changes, a newer version logged, and a snapshot without "DRIVE"
// switching hardware-level emulation off.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drive/bus_links.h"

#include "core/snapshot.h"
#include "drive/drive.h"
#include "drive/drive_via.h"
#include "drivecpu_rig.h"
#include "support/log_capture.h"
#include "support/tempdir.h"

using trel_test::LogCapture;
using trel_test::TempDir;

namespace {

// Bytes that each drive takes in "DRIVE", with or without a type. The round trip checks the whole
// module as 4 + 2 * 46 = 96 bytes.
constexpr uint32_t DRIVE_FIELD_BYTES = 46;
// The sum is 18. The damage cases overwrite this single byte.
constexpr size_t HALF_TRACK_OFFSET = 4 + 4 + 4 + 4 + 1 + 1;  // in "DRIVE": factor, then drive 0's fields
// Offset 42 holds the low byte of the index and 43 the next one. One damage case changes only the
// byte at 43, so a check of the low byte alone would let it through.
constexpr size_t ZONE_OFFSET = 4 + 38;                        // drive 0's zone index
// Offset 46, which is 42 bytes into drive 0's fields once the 4-byte factor is taken off. It
// matches DRIVE_FIELD_BYTES only by coincidence.
constexpr size_t TYPE_OFFSET = 4 + 38 + 4;

// Starts each test with hardware-level emulation on, drive 0 an enabled 1541 and drive 1 disabled
// without a type. The drive state is global, so a test that changes it changes what save() and
// load() see.
class DriveModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    link_drives_to_the_c64_bus();
    drive_vias_setup();
    drive_true_emulation = 1;
    drive_sync_factor = DRIVE_SYNC_PAL;
    rig_.set_type(0, DRIVE_TYPE_1541);
    rig_.set_type(1, DRIVE_TYPE_NONE);
    drive_contexts[0].enabled = 1;
    drive_contexts[1].enabled = 0;
  }
  // The globals outlive the fixture, so the switches are turned off here and don't leak into the
  // next test in the same process.
  void TearDown() override {
    drive_true_emulation = 0;
    for (drive_context &c : drive_contexts) c.enabled = 0;
  }

  // Distinct mechanics in drive 0.
  static void make_busy() {
    drive_unit &u = drive_units[0];
    drive_context &c = drive_contexts[0];
    u.rot_frac = 0x12345;
    u.attach_clk = 1000;
    // After a load byte_bit_pos must hold this 5 too.
    u.bit_count = 5;
    c.byte_ready = 1;
    u.half_track = 41;
    u.detach_clk = 900;
    u.disk_id[0] = 'A';
    u.disk_id[1] = 'B';
    u.extend_policy = DRIVE_EXTEND_ACCESS;
    u.mode_change_pending = 1;
    // Half-track 41 maps to index 41 / 2 - 1 = 19 by integer division. The round trip expects the
    // current track's data pointer and size to come from that same index.
    u.track_sizes[41 / 2 - 1] = 7000;
    u.head_offset = 6543;
    u.last_read_byte = 0x52;
    u.write_byte = 0x99;
    c.idle_method = DRIVE_IDLE_NONE;
    u.read_mode = 0;
    u.parallel_cable = 1;
    u.read_only = 1;
    u.rot_last_clk = 4444;
    // A pointer into the drive's own tables, which the module stores as a zone index.
    u.rot_table = u.rot_tables[2];
  }

  // Uses EXPECT, since the ASSERT macros can't be used in a function that returns a value. With
  // both flags 0 the file gets no GCRIMAGE0 or DRIVEROM0, which the round trip checks.
  std::string save() {
    const std::string path = dir_.file("drive.tsf");
    snap_file *f = snap_file_create(path.c_str(), 1, 0, "C64");
    EXPECT_NE(f, nullptr);
    EXPECT_EQ(drive_snapshot_save(f, 0, 0), 0);
    EXPECT_EQ(snap_file_close(f), 0);
    return path;
  }
  // Returns -2 when the file can't be opened, so a test that expects the loader's -1 can't pass
  // because of an unreadable file.
  static int load(const std::string &path) {
    uint8_t major = 0, minor = 0;
    snap_file *f = snap_file_open(path.c_str(), &major, &minor, "C64");
    if (f == nullptr) return -2;
    const int rc = drive_snapshot_load(f);
    snap_file_close(f);
    return rc;
  }
  static bool has_module(const std::string &path, const char *name, uint32_t *size = nullptr) {
    uint8_t major = 0, minor = 0;
    snap_file *f = snap_file_open(path.c_str(), &major, &minor, "C64");
    snap_module *m = f ? snap_module_find(f, name, &major, &minor) : nullptr;
    // m->size counts the module header as well, so the payload is the difference. When the module
    // is missing, *size keeps the caller's value.
    if (m && size) *size = m->size - SNAP_MODULE_HEADER;
    if (m) snap_module_end(m);
    if (f) snap_file_close(f);
    return m != nullptr;
  }
  // The "DRIVE" module's bytes rewritten by the function, under that version.
  std::string patched(const std::string &path, uint8_t minor, void (*edit)(std::vector<uint8_t> &)) {
    uint8_t major = 0, mn = 0;
    snap_file *in = snap_file_open(path.c_str(), &major, &mn, "C64");
    snap_module *m = snap_module_find(in, "DRIVE", &major, &mn);
    std::vector<uint8_t> bytes(m->size - SNAP_MODULE_HEADER);
    EXPECT_EQ(snap_module_get_bytes(m, bytes.data(), bytes.size()), 0);
    snap_module_end(m);
    snap_file_close(in);
    // The bytes are read again from the source file on each call, so edits from earlier cases
    // don't add up.
    edit(bytes);
    // A name other than drive.tsf keeps the source for the next edit. Each call overwrites the
    // previous patched file, so load it before patching again.
    const std::string out = dir_.file("patched.tsf");
    snap_file *f = snap_file_create(out.c_str(), 1, 0, "C64");
    // Only "DRIVE" is written to the new file. Even with undamaged bytes a load then returns -1,
    // because DRIVECPU0 is missing.
    snap_module *w = snap_module_begin(f, "DRIVE", 1, minor);
    snap_module_put_bytes(w, bytes.data(), bytes.size());
    snap_module_end(w);
    snap_file_close(f);
    return out;
  }

  drivecpu_test::Rig rig_;
  TempDir dir_;
  LogCapture log_;
};

TEST_F(DriveModuleTest, RoundTripRestoresTheMechanics) {
  make_busy();
  const std::string path = save();
  uint32_t size = 0;
  ASSERT_TRUE(has_module(path, "DRIVE", &size));
  EXPECT_EQ(size, 4 + 2 * DRIVE_FIELD_BYTES);
  for (const char *name : {"DRIVECPU0", "VIA1D0", "VIA2D0"}) EXPECT_TRUE(has_module(path, name)) << name;
  // Drive 1 has no type and so gets no processor or VIA modules, while a 1541 has no CIA to save.
  for (const char *name : {"DRIVECPU1", "VIA1D1", "VIA2D1", "CIA1571D0", "CIA1581D0", "GCRIMAGE0", "DRIVEROM0"})
    EXPECT_FALSE(has_module(path, name)) << name;

  // Taken by value before the fields are spoiled. Pointers inside the copy still refer to the live
  // drive, so only plain numbers are compared with it.
  const drive_unit before = drive_units[0];
  // Spoils the live state, including the type and the emulation switch, so the checks below pass
  // only if the load puts the values back.
  drive_units[0].rot_frac = drive_units[0].head_offset = 0;
  drive_units[0].half_track = 36;
  drive_units[0].rot_table = drive_units[0].rot_tables[0];
  drive_contexts[0].type = DRIVE_TYPE_1571;
  drive_true_emulation = 0;
  ASSERT_EQ(load(path), 0) << log_.text();

  const drive_unit &u = drive_units[0];
  EXPECT_EQ(drive_true_emulation, 1);
  EXPECT_EQ(drive_contexts[0].type, DRIVE_TYPE_1541);
  EXPECT_EQ(drive_contexts[0].enabled, 1);
  EXPECT_EQ(drive_contexts[1].enabled, 0);
  EXPECT_EQ(u.rot_frac, before.rot_frac);
  EXPECT_EQ(u.attach_clk, before.attach_clk);
  EXPECT_EQ(u.detach_clk, before.detach_clk);
  EXPECT_EQ(u.bit_count, before.bit_count);
  EXPECT_EQ(u.byte_bit_pos, before.bit_count);
  EXPECT_EQ(u.half_track, 41);
  // Restoring the half-track number isn't enough: the pointer and the size must follow it to index
  // 19. track_sizes isn't changed after make_busy(), so the size is still 7000.
  EXPECT_EQ(u.track_data, u.gcr_data[41 / 2 - 1]);
  EXPECT_EQ(u.track_size, 7000);
  EXPECT_EQ(u.head_offset, 6543);
  // The speed zone is restored, then the disk VIA's restored port B selects
  // its own (here the reset value's) as the running drive would.
  EXPECT_GE(u.rot_table, &u.rot_tables[0][0]);
  EXPECT_LE(u.rot_table, &u.rot_tables[DRIVE_ROT_ZONES - 1][0]);
  EXPECT_EQ(u.disk_id[0], 'A');
  EXPECT_EQ(u.disk_id[1], 'B');
  EXPECT_EQ(u.extend_policy, DRIVE_EXTEND_ACCESS);
  EXPECT_EQ(u.mode_change_pending, 1);
  EXPECT_EQ(u.last_read_byte, 0x52);
  EXPECT_EQ(u.write_byte, 0x99);
  EXPECT_EQ(u.read_mode, 0);
  EXPECT_EQ(u.parallel_cable, 1);
  EXPECT_EQ(u.read_only, 1);
  EXPECT_EQ(u.rot_last_clk, 4444u);
}

// Damaged fields refuse the module before any drive changes.
TEST_F(DriveModuleTest, DamagedFieldsAreRefused) {
  make_busy();
  const std::string path = save();
  struct edit_case {
    const char *what;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*edit)(std::vector<uint8_t> &);
  };
  // Half-track 1 would give the track index 1 / 2 - 1 = -1. The type is stored low byte first, so
  // 0xD2, 0x04 reads as 0x04D2 = 1234. The short case leaves 95 of the 96 bytes.
  const edit_case cases[] = {
      {"half-track 200", [](std::vector<uint8_t> &b) { b[HALF_TRACK_OFFSET] = 200; }},
      {"half-track 1", [](std::vector<uint8_t> &b) { b[HALF_TRACK_OFFSET] = 1; }},
      {"zone index 5", [](std::vector<uint8_t> &b) { b[ZONE_OFFSET] = 5; }},
      {"zone index 16384", [](std::vector<uint8_t> &b) { b[ZONE_OFFSET + 1] = 0x40; }},
      {"type 1234", [](std::vector<uint8_t> &b) { b[TYPE_OFFSET] = 0xD2; b[TYPE_OFFSET + 1] = 0x04; }},
      {"short", [](std::vector<uint8_t> &b) { b.resize(b.size() - 1); }},
  };
  for (const edit_case &c : cases) {
    const std::string damaged = patched(path, 0, c.edit);
    // The file was saved with half-track 41, so 36 shows whether a refused load wrote anything. It
    // is set again on every pass to keep the cases independent.
    drive_units[0].half_track = 36;
    drive_true_emulation = 0;
    EXPECT_EQ(load(damaged), -1) << c.what;
    // The -1 alone doesn't prove that the field was refused, as a patched file also lacks
    // DRIVECPU0. The unchanged half-track and switch show that the load stopped before touching
    // the drive.
    EXPECT_EQ(drive_units[0].half_track, 36) << c.what;
    EXPECT_EQ(drive_true_emulation, 0) << c.what;
  }
}

TEST_F(DriveModuleTest, NewerVersionIsLoggedAndRead) {
  make_busy();
  // The empty edit keeps the bytes, so the minor version is the only change to the module.
  const std::string newer = patched(save(), 1, [](std::vector<uint8_t> &) {});
  // Only "DRIVE" is in the file: the processor module it announces is missing.
  EXPECT_EQ(load(newer), -1);
  EXPECT_NE(log_.text().find("Snapshot module version (1.1) newer than 1.0."), std::string::npos) << log_.text();
  EXPECT_EQ(drive_units[0].half_track, 41);
}

TEST_F(DriveModuleTest, SnapshotWithoutDriveSwitchesHardwareLevelOff) {
  drive_true_emulation = 0;
  // With emulation off there is nothing to write, and the save succeeds even without a file.
  EXPECT_EQ(drive_snapshot_save(nullptr, 1, 1), 0);
  const std::string path = dir_.file("none.tsf");
  snap_file *f = snap_file_create(path.c_str(), 1, 0, "C64");
  ASSERT_EQ(drive_snapshot_save(f, 1, 1), 0);
  snap_file_close(f);
  EXPECT_FALSE(has_module(path, "DRIVE"));
  // Switched back on so that the load has something to turn off. Drive 0 is still enabled from
  // SetUp and must be disabled as well.
  drive_true_emulation = 1;
  EXPECT_EQ(load(path), 0);
  EXPECT_EQ(drive_true_emulation, 0);
  EXPECT_EQ(drive_contexts[0].enabled, 0);
}

}  // namespace
