// The Kernal trap list: patching against the check bytes, NoTraps taking the
// traps out and back in, removal, and the dispatch from a BRK.
#include <array>
#include <cstring>

#include <gtest/gtest.h>

#include "c64/c64.h"
#include "c64/c64rom.h"
#include "c64/maincpu.h"
#include "media/kernal_traps.h"
#include "media/serial_bus.h"
#include "support/log_capture.h"
#include "support/tempdir.h"
#include "support/testdata.h"
#include "tests/media/machine_links.h"

namespace {

int routine_calls = 0;
void count_call() { routine_calls++; }

constexpr kernal_trap row_a = {"RowA", 0xE100, 0xE180, {0x20, 0x97, 0xEE}, count_call};
constexpr kernal_trap row_b = {"RowB", 0xE200, 0xE280, {0x78, 0xA9, 0x00}, count_call};
// A routine that takes its own trap out, as switching to a hardware-level
// drive from inside a serial trap does.
void remove_row_c();
constexpr kernal_trap row_c = {"RowC", 0xE300, 0xE380, {0xA2, 0x00, 0x60}, remove_row_c};
void remove_row_c() {
  routine_calls++;
  kernal_trap_remove(&row_c);
}

uint8_t kernal_at(uint16_t addr) { return c64_kernal_image[addr - 0xE000]; }
void put_kernal(uint16_t addr, std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) c64_kernal_image[addr++ - 0xE000] = b;
}

class KernalTrapsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    link_media_to_the_machine();
    kernal_traps_set_disabled(1);  // nothing listed yet is touched
    kernal_traps_setup();
    kernal_traps_set_disabled(0);
    for (size_t i = 0; i < sizeof c64_kernal_image; i++) c64_kernal_image[i] = static_cast<uint8_t>(i * 7);
    put_kernal(row_a.address, {0x20, 0x97, 0xEE});
    put_kernal(row_b.address, {0x78, 0xA9, 0x00});
    std::memcpy(loaded_.data(), c64_kernal_image, loaded_.size());
    routine_calls = 0;
  }
  void TearDown() override {
    kernal_traps_setup();
    kernal_traps_set_disabled(0);
  }
  bool kernal_as_loaded() const { return std::memcmp(loaded_.data(), c64_kernal_image, loaded_.size()) == 0; }

  std::array<uint8_t, C64_KERNAL_SIZE> loaded_{};
};

TEST_F(KernalTrapsTest, MachineSerialTableOnAKernalWithOneRoutineChanged) {
  // Every serial row's bytes are in place but those of SerialReceiveByte.
  for (const kernal_trap *row = c64_serial_traps; row->routine; row++)
    put_kernal(row->address, {row->check[0], row->check[1], row->check[2]});
  put_kernal(0xEE13, {0x78, 0xA9, 0x01});
  trel_test::LogCapture log;
  for (const kernal_trap *row = c64_serial_traps; row->routine; row++) EXPECT_EQ(kernal_trap_add(row), 0);
  EXPECT_NE(log.text().find("Traps: Error: Incorrect checkbyte for trap `SerialReceiveByte'.  Not installed."),
            std::string::npos)
      << log.text();
  for (const kernal_trap *row = c64_serial_traps; row->routine; row++)
    EXPECT_EQ(kernal_at(row->address), row->address == 0xEE13 ? 0x78 : 0x00) << row->name;
}

// The machine's serial table on the machine's own Kernal: all five rows go in,
// and NoTraps gives back the image byte for byte as it was loaded.
TEST_F(KernalTrapsTest, SerialTrapsOnTheMachinesKernal) {
  const std::string kernal = trel_test::testdata_path("roms/c64/kernal");
  TREL_REQUIRE_TESTDATA(kernal);
  const std::string bytes = trel_test::read_file(kernal);
  ASSERT_EQ(bytes.size(), loaded_.size());
  std::memcpy(c64_kernal_image, bytes.data(), bytes.size());
  std::memcpy(loaded_.data(), bytes.data(), bytes.size());
  trel_test::LogCapture log;
  bus_units_setup(c64_serial_traps);
  EXPECT_EQ(log.text().find("Traps:"), std::string::npos) << log.text();
  for (const kernal_trap *row = c64_serial_traps; row->routine; row++)
    EXPECT_EQ(kernal_at(row->address), 0x00) << row->name;
  kernal_traps_set_disabled(1);
  EXPECT_TRUE(kernal_as_loaded());
  kernal_traps_set_disabled(0);
  for (const kernal_trap *row = c64_serial_traps; row->routine; row++)
    EXPECT_EQ(kernal_at(row->address), 0x00) << row->name;
  bus_traps_remove();
  EXPECT_TRUE(kernal_as_loaded());
  bus_units_setup(nullptr);
}

TEST_F(KernalTrapsTest, NoTrapsTakesOutExactlyWhatWasPatchedAndPutsItBack) {
  kernal_trap_add(&row_a);
  kernal_trap_add(&row_b);
  // A row whose check bytes do not match, at an address where the ROM holds a 0:
  // it must never be "restored" into a ROM it never patched.
  const kernal_trap row_zero = {"RowZero", 0xE300, 0xE380, {0x20, 0x00, 0x00}, count_call};
  put_kernal(0xE300, {0x00, 0x00, 0x00});
  std::memcpy(loaded_.data(), c64_kernal_image, loaded_.size());
  loaded_[row_a.address - 0xE000] = 0x20;
  loaded_[row_b.address - 0xE000] = 0x78;
  kernal_trap_add(&row_zero);
  EXPECT_EQ(kernal_at(row_a.address), 0x00);
  EXPECT_EQ(kernal_at(row_b.address), 0x00);

  kernal_traps_set_disabled(1);
  EXPECT_TRUE(kernal_as_loaded()) << "NoTraps 1 leaves the Kernal byte for byte as loaded";
  kernal_traps_set_disabled(1);
  EXPECT_TRUE(kernal_as_loaded());
  kernal_traps_set_disabled(0);
  EXPECT_EQ(kernal_at(row_a.address), 0x00);
  EXPECT_EQ(kernal_at(row_b.address), 0x00);
  EXPECT_EQ(kernal_at(0xE300), 0x00);
  kernal_traps_set_disabled(1);
  EXPECT_TRUE(kernal_as_loaded());
}

TEST_F(KernalTrapsTest, NoTrapsBeforeSetUpAndAddWhileDisabled) {
  kernal_traps_setup();
  kernal_traps_set_disabled(1);
  EXPECT_EQ(kernal_traps_no_traps, 1);
  kernal_trap_add(&row_a);
  EXPECT_EQ(kernal_at(row_a.address), 0x20) << "nothing is patched while NoTraps is 1";
  EXPECT_EQ(kernal_trap_remove(&row_a), 0);
  EXPECT_TRUE(kernal_as_loaded());
}

TEST_F(KernalTrapsTest, SameRowTwiceAndRemoval) {
  kernal_trap_add(&row_a);
  {
    trel_test::LogCapture log;
    kernal_trap_add(&row_a);  // the ROM holds our BRK now: the check fails
    EXPECT_NE(log.text().find("Incorrect checkbyte for trap `RowA'"), std::string::npos);
  }
  // One removal unlinks the newest node only; the older one keeps its BRK.
  EXPECT_EQ(kernal_trap_remove(&row_a), 0);
  EXPECT_EQ(kernal_at(row_a.address), 0x00);
  maincpu_registers.pc = row_a.address;
  EXPECT_EQ(kernal_trap_dispatch(), 0);
  EXPECT_EQ(kernal_trap_remove(&row_a), 0);
  EXPECT_TRUE(kernal_as_loaded());

  trel_test::LogCapture log;
  EXPECT_EQ(kernal_trap_remove(&row_a), -1);
  EXPECT_NE(log.text().find("Traps: Error: Trap `RowA' not found."), std::string::npos);
}

TEST_F(KernalTrapsTest, RemovalFindsTheBrkGone) {
  kernal_trap_add(&row_a);
  c64_kernal_image[row_a.address - 0xE000] = 0x4C;  // someone wrote over it
  trel_test::LogCapture log;
  EXPECT_EQ(kernal_trap_remove(&row_a), 0);
  EXPECT_NE(log.text().find("Traps: Error: No trap `RowA' installed?"), std::string::npos);
  EXPECT_EQ(kernal_at(row_a.address), 0x4C) << "the ROM is left alone";
}

TEST_F(KernalTrapsTest, ARoutineRemovingItsOwnTrapStillResumes) {
  put_kernal(row_c.address, {0xA2, 0x00, 0x60});
  std::memcpy(loaded_.data(), c64_kernal_image, loaded_.size());
  kernal_trap_add(&row_c);
  maincpu_registers.pc = row_c.address;
  EXPECT_EQ(kernal_trap_dispatch(), 0);
  EXPECT_EQ(maincpu_registers.pc, row_c.resume_address);
  EXPECT_EQ(routine_calls, 1);
  EXPECT_TRUE(kernal_as_loaded()) << "the trap is out again";
}

TEST_F(KernalTrapsTest, DispatchRunsTheRowAndResumes) {
  kernal_trap_add(&row_a);
  kernal_trap_add(&row_b);
  struct {
    uint32_t pc;
    int result;
    uint32_t pc_after;
    int calls;
  } const cases[] = {
      {row_a.address, 0, row_a.resume_address, 1},
      {row_b.address, 0, row_b.resume_address, 1},
      {0xE101, -1, 0xE101, 0},  // a Kernal address without a row: an ordinary BRK
  };
  for (const auto &c : cases) {
    routine_calls = 0;
    maincpu_registers.pc = c.pc;
    EXPECT_EQ(kernal_trap_dispatch(), c.result) << std::hex << c.pc;
    EXPECT_EQ(maincpu_registers.pc, c.pc_after);
    EXPECT_EQ(routine_calls, c.calls);
  }
  // Lifted traps are ordinary BRKs.
  kernal_traps_set_disabled(1);
  maincpu_registers.pc = row_a.address;
  EXPECT_EQ(kernal_trap_dispatch(), -1);
  EXPECT_EQ(routine_calls, 0);
}

}  // namespace
