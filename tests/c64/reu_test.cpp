// The RAM expansion unit: each transfer kind through the CPU's view of
// memory, the address steps and wraps, the registers after a transfer, the
// interrupts, the $FF00 trigger, the re-entry guard, the image file and the
// snapshot module.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "c64/c64io.h"
#include "c64/c64mem.h"
#include "c64/c64rom.h"
#include "c64/expansion.h"
#include "c64/maincpu.h"
#include "c64/mem.h"
#include "core/snapshot.h"
#include "expansion_test_support.h"
#include "flat_bus.h"
#include "mem_test_support.h"
#include "core/resources.h"
#include "support/log_capture.h"
#include "support/tempdir.h"

using trel_test::LogCapture;
using trel_test::TempDir;

namespace {

class Reu : public ::testing::Test {
 protected:
  void SetUp() override {
    expansion_test_reset();
    c64mem_reu_enabled = 1;
    reu_init(0);
    std::memset(reu.ram, 0, REU_SIZE);
    expansion_all_ram();
    for (int i = 0; i < 0x10000; i++) main_ram[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  }
  void TearDown() override {
    reu.armed = 0;
    reu_set_image_name(nullptr);
    c64mem_reu_enabled = 0;
    expansion_test_reset();
  }

  // Address and length registers, then the command.
  static void program(uint32_t c64, uint32_t ext, uint32_t length, uint8_t command) {
    reu_store(2, c64 & 0xFF);
    reu_store(3, (c64 >> 8) & 0xFF);
    reu_store(4, ext & 0xFF);
    reu_store(5, (ext >> 8) & 0xFF);
    reu_store(6, (ext >> 16) & 0xFF);
    reu_store(7, length & 0xFF);
    reu_store(8, (length >> 8) & 0xFF);
    reu_store(1, command);
  }
  static uint32_t c64_address() { return reu_read(2) | (reu_read(3) << 8); }
  static uint32_t reu_address() { return reu_read(4) | (reu_read(5) << 8) | ((reu_read(6) & 7) << 16); }
  static bool irq() { return interrupt_source_irq(&maincpu_int_lines, MAINCPU_SOURCE_REU) != 0; }
};

TEST_F(Reu, StashOfLengthZeroCopies64KAndWrapsTheC64Address) {
  program(0x1234, 0x10000, 0, 0x90);
  for (uint32_t k = 0; k < 0x10000; k += 0x111)
    ASSERT_EQ(reu.ram[0x10000 + k], main_ram[(0x1234 + k) & 0xFFFF]) << k;
  EXPECT_EQ(reu.ram[0x0FFFF], 0);
  EXPECT_EQ(reu.ram[0x20000], 0);
  EXPECT_EQ(c64_address(), 0x1234u) << "65536 steps come back to the start";
  EXPECT_EQ(reu_address(), 0x20000u);
  EXPECT_EQ(reu_read(6), 0xFA);
  EXPECT_EQ(reu_read(7), 1);
  EXPECT_EQ(reu_read(8), 0);
  EXPECT_EQ(reu_read(1), 0x10) << "the execute bit is cleared";
}

TEST_F(Reu, FetchSwapAndFixedAddresses) {
  for (int i = 0; i < 16; i++) reu.ram[0x300 + i] = static_cast<uint8_t>(0xA0 + i);
  uint8_t before[16];
  std::memcpy(before, main_ram + 0x4000, sizeof before);

  program(0x4000, 0x300, 16, 0x92);  // swap
  for (int i = 0; i < 16; i++) {
    EXPECT_EQ(main_ram[0x4000 + i], 0xA0 + i);
    EXPECT_EQ(reu.ram[0x300 + i], before[i]);
  }
  EXPECT_EQ(c64_address(), 0x4010u);
  EXPECT_EQ(reu_address(), 0x310u);

  program(0x5000, 0x300, 8, 0x91);  // fetch
  EXPECT_EQ(std::memcmp(main_ram + 0x5000, before, 8), 0);

  // REU address fixed: one REU byte fills C64 memory; its registers stay.
  reu_store(REU_CONTROL, 0x40);
  program(0x6000, 0x305, 32, 0x91);
  for (int i = 0; i < 32; i++) EXPECT_EQ(main_ram[0x6000 + i], before[5]);
  EXPECT_EQ(reu_address(), 0x305u);
  EXPECT_EQ(c64_address(), 0x6020u);
  // C64 address fixed: the last byte stashed is the one left.
  reu_store(REU_CONTROL, 0x80);
  program(0x6000, 0x7000, 4, 0x90);
  for (int i = 0; i < 4; i++) EXPECT_EQ(reu.ram[0x7000 + i], before[5]);
  EXPECT_EQ(c64_address(), 0x6000u);
  EXPECT_EQ(reu_read(REU_CONTROL), 0xFF);
}

TEST_F(Reu, AutoloadKeepsTheAddressAndLengthRegisters) {
  program(0x2000, 0x12345, 0x100, 0xB0);
  EXPECT_EQ(reu.ram[0x12345], main_ram[0x2000]);
  EXPECT_EQ(reu.ram[0x12444], main_ram[0x20FF]);
  EXPECT_EQ(c64_address(), 0x2000u);
  EXPECT_EQ(reu_address(), 0x12345u);
  EXPECT_EQ(reu_read(7), 0x00);
  EXPECT_EQ(reu_read(8), 0x01);
}

TEST_F(Reu, TheReuAddressWrapsAtTheUnitsSize) {
  program(0x3000, 0x7FFFF, 3, 0x90);
  EXPECT_EQ(reu.ram[0x7FFFF], main_ram[0x3000]);
  EXPECT_EQ(reu.ram[0], main_ram[0x3001]);
  EXPECT_EQ(reu.ram[1], main_ram[0x3002]);
  EXPECT_EQ(reu_address(), 2u);
}

// Verify: the mismatch stops at its byte; the interrupt needs a mismatch and
// both the enable and the verify-error bit of the mask; the end of block
// interrupts with enable and end-of-block bits.
TEST_F(Reu, VerifyStopsAtTheMismatchAndInterruptsOnlyForIt) {
  struct row {
    bool mismatch;
    uint8_t mask;
    bool irq;
    uint8_t status;  // first status read
  } rows[] = {
      {true, 0xA0, true, 0x70},   {true, 0x80, false, 0x70}, {true, 0x20, false, 0x70},
      {false, 0xA0, false, 0x50}, {false, 0xC0, true, 0x50}, {true, 0xE0, true, 0x70},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(testing::Message() << "mismatch " << r.mismatch << " mask " << int(r.mask));
    std::memcpy(reu.ram + 0x100, main_ram + 0x8000, 8);
    if (r.mismatch) reu.ram[0x102] ^= 0xFF;
    reu_read(REU_STATUS);
    reu_store(REU_MASK, r.mask);
    program(0x8000, 0x100, 8, 0x93);
    EXPECT_EQ(irq(), r.irq);
    EXPECT_EQ(reu_read(REU_STATUS), r.status);
    EXPECT_FALSE(irq()) << "the status read releases the interrupt";
    EXPECT_EQ(c64_address(), r.mismatch ? 0x8002u : 0x8008u);
    EXPECT_EQ(reu_address(), r.mismatch ? 0x102u : 0x108u);
    EXPECT_EQ(reu_read(REU_STATUS), 0x10);
  }
  EXPECT_EQ(maincpu_int_lines.nirq, 0);
}

TEST_F(Reu, RegistersReadBack) {
  for (int r = 0; r < 16; r++) reu_store(r == 1 ? 0 : r, 0x00);
  reu_store(6, 0x05);
  reu_store(9, 0x40);
  reu_store(10, 0x00);
  reu_store(12, 0x12);
  EXPECT_EQ(reu_read(6), 0xFD);
  EXPECT_EQ(reu_read(9), 0x5F);
  EXPECT_EQ(reu_read(10), 0xFF);
  EXPECT_EQ(reu_read(12), 0xFF);
  // Mirrored through the I/O-2 page.
  EXPECT_EQ(c64io2_read(0xDF36), 0xFD);
  reu_init(0);
  EXPECT_EQ(reu_read(1), 0x4A);
  EXPECT_EQ(reu_read(0), 0x50);
  EXPECT_EQ(reu_read(0), 0x10);
}

TEST_F(Reu, ArmedTransferWaitsForAStoreToFF00) {
  program(0x9000, 0x400, 4, 0x80);
  EXPECT_EQ(reu.ram[0x400], 0);
  c64mem_cpu_write(0xFEFF, 1);
  EXPECT_EQ(reu.ram[0x400], 0);
  c64mem_cpu_write(0xFF00, 1);
  EXPECT_EQ(reu.ram[0x400], main_ram[0x9000]);
  EXPECT_EQ(c64_address(), 0x9004u);
  c64mem_cpu_write(0xFF00, 2);
  EXPECT_EQ(c64_address(), 0x9004u) << "one store, one transfer";
  // Switched off, the trigger is not decoded.
  program(0x9000, 0x500, 4, 0x80);
  c64mem_reu_enabled = 0;
  c64mem_cpu_write(0xFF00, 3);
  EXPECT_EQ(reu.ram[0x500], 0);
}

// A transfer into the REU's own registers: the command it writes there
// starts no transfer inside the running one (that would never end), and a
// store to $FF00 it makes triggers nothing.
TEST_F(Reu, TransferIntoItsOwnRegistersDoesNotNest) {
  mem_test_reset();
  expansion_setup();
  c64mem_reu_enabled = 1;
  ASSERT_EQ(c64mem_config_index, 7);
  // The image a fetch to $DF00 puts into the registers: start at once,
  // C64 $DF00, REU $000200, length 11.
  const uint8_t image[11] = {0x00, 0x91, 0x00, 0xDF, 0x00, 0x02, 0x00, 11, 0, 0, 0};
  std::memcpy(reu.ram + 0x200, image, sizeof image);
  program(0xDF00, 0x200, 11, 0x91);
  EXPECT_EQ(c64_address(), 0xDF0Bu);
  EXPECT_EQ(reu_address(), 0x20Bu);
  EXPECT_EQ(reu_read(1), 0x11);
  EXPECT_EQ(reu.armed, 0);

  // An armed command and a store to $FF00, both made by one transfer.
  const uint8_t arm[1] = {0x80};
  std::memcpy(reu.ram + 0x300, arm, 1);
  program(0xDF01, 0x300, 1, 0x91);
  EXPECT_EQ(reu.armed, 0);
  main_ram[0x9000] = 0x77;
  reu.ram[0x400] = 0x00;
  program(0xFF00, 0x400, 1, 0x91);
  EXPECT_EQ(main_ram[0xFF00], 0x00);
  EXPECT_EQ(reu.armed, 0);
}

TEST_F(Reu, EndOfBlockInterruptAndItsRelease) {
  reu_store(REU_MASK, 0xC0);
  program(0x1000, 0, 1, 0x90);
  EXPECT_TRUE(irq());
  EXPECT_TRUE(maincpu_int_lines.pending & PENDING_IRQ);
  EXPECT_EQ(reu_read(0), 0x50);
  EXPECT_FALSE(irq());
  EXPECT_EQ(reu_read(0), 0x10);
  reu_store(REU_MASK, 0x40);
  program(0x1000, 0, 1, 0x90);
  EXPECT_FALSE(irq()) << "without the enable bit";
}

// Through the CPU: the store that starts a transfer costs its own four
// cycles and nothing more, and the bytes are there for the next instruction.
TEST_F(Reu, TransfersTakeNoEmulatedTime) {
  flat_bus_install();
  maincpu_zero_page_store = c64mem_store_page0;
  maincpu_board.build_tables = c64mem_build_tables;
  maincpu_start(0x1000);
  expansion_setup();
  c64mem_reu_enabled = 1;
  ASSERT_EQ(c64mem_config_index, 7);
  std::memset(main_ram + 0xC000, 0x5A, 0x1000);
  reu_store(REU_MASK, 0);
  program(0xC000, 0x1000, 0x1000, 0x00);
  // LDA #$90; STA $DF01; LDA #$80; STA $DF01; STA $FF00
  const uint8_t code[] = {0xA9, 0x90, 0x8D, 0x01, 0xDF, 0xA9, 0x80, 0x8D, 0x01, 0xDF,
                          0x8D, 0x00, 0xFF};
  std::memcpy(main_ram + 0x1000, code, sizeof code);
  maincpu_registers.pc = 0x1000;
  maincpu_import_registers();
  maincpu_step();
  const uint32_t start = maincpu_clock;
  maincpu_step();
  EXPECT_EQ(maincpu_clock - start, 4u);
  EXPECT_EQ(reu.ram[0x1FFF], 0x5A);
  EXPECT_EQ(c64_address(), 0xD000u);
  // Armed by the second command store, started by the store to $FF00.
  program(0xC000, 0x3000, 16, 0x00);
  maincpu_step();
  maincpu_step();
  EXPECT_EQ(reu.ram[0x3000], 0x00);
  const uint32_t before_trigger = maincpu_clock;
  maincpu_step();
  EXPECT_EQ(maincpu_clock - before_trigger, 4u);
  EXPECT_EQ(reu.ram[0x3000], 0x5A);
  maincpu_board = maincpu_board_calls{};
}

TEST_F(Reu, SwitchingTheUnitOnAgainKeepsItsRegisters) {
  resource_registry_init("C64");
  ASSERT_EQ(c64mem_register_resources(), 0);
  ASSERT_EQ(resource_assign_int("REU", 1), 0);
  reu_store(2, 0x34);
  ASSERT_EQ(resource_assign_int("REU", 0), 0);
  ASSERT_EQ(resource_assign_int("REU", 1), 0);
  EXPECT_EQ(reu_read(2), 0x34) << "only the first switch-on initialises the unit";
  resource_registry_init("C64");
}

TEST_F(Reu, MemoryStartsZeroed) {
  std::memset(reu.ram, 0xE5, REU_SIZE);
  reu_shutdown();
  reu_init(0);
  ASSERT_NE(reu.ram, nullptr);
  for (int i = 0; i < REU_SIZE; i += 4093) ASSERT_EQ(reu.ram[i], 0) << i;
  EXPECT_EQ(reu.ram[REU_SIZE - 1], 0);
}

TEST_F(Reu, ImageSavedAndLoadedAtTheFirstInitialisation) {
  TempDir dir;
  LogCapture log;
  for (int i = 0; i < REU_SIZE; i++) reu.ram[i] = static_cast<uint8_t>(i ^ (i >> 11));
  EXPECT_EQ(reu_save_image(), -1) << "no name";
  reu_set_image_name(dir.file("reu.img").c_str());
  ASSERT_EQ(reu_save_image(), 0);
  EXPECT_EQ(trel_test::read_file(dir.file("reu.img")).size(), static_cast<size_t>(REU_SIZE));

  reu_shutdown();
  reu_init(0);
  for (int i = 0; i < REU_SIZE; i += 997)
    ASSERT_EQ(reu.ram[i], static_cast<uint8_t>(i ^ (i >> 11))) << i;
  EXPECT_NE(log.text().find("Image `" + dir.file("reu.img") + "' loaded successfully."),
            std::string::npos);

  // A file of another size is no image of this unit.
  trel_test::write_file(dir.file("short.img"), std::string(1000, 'x'));
  reu_set_image_name(dir.file("short.img").c_str());
  reu_shutdown();
  reu_init(0);
  EXPECT_EQ(reu.ram[5], 0);
  EXPECT_NE(log.text().find("(No image loaded)."), std::string::npos);
  reu_set_image_name(dir.file("nodir/x.img").c_str());
  EXPECT_EQ(reu_save_image(), -1);
  EXPECT_NE(log.text().find("cannot save image"), std::string::npos);
}

class ReuSnapshot : public Reu {
 protected:
  TempDir dir_;
  std::string path_ = dir_.file("reu.tsf");

  void write_module(uint8_t major, uint32_t size_kb, size_t ram_bytes) {
    snap_file *f = snap_file_create(path_.c_str(), 1, 0, "C64");
    ASSERT_NE(f, nullptr);
    snap_module *m = snap_module_begin(f, "REU1764", major, 0);
    snap_module_put_u32(m, size_kb);
    uint8_t regs[16] = {0xC0, 0x10, 0x34, 0x12};
    snap_module_put_bytes(m, regs, sizeof regs);
    std::string ram(ram_bytes, '\x42');
    snap_module_put_bytes(m, reinterpret_cast<const uint8_t *>(ram.data()), ram.size());
    snap_module_end(m);
    snap_file_close(f);
  }
  int load() {
    uint8_t major = 0, minor = 0;
    snap_file *f = snap_file_open(path_.c_str(), &major, &minor, "C64");
    if (f == nullptr) return -2;
    const int rc = reu_snapshot_load(f);
    snap_file_close(f);
    return rc;
  }
};

TEST_F(ReuSnapshot, SavedAndLoadedWithTheInterruptLine) {
  for (int i = 0; i < REU_SIZE; i += 4096) reu.ram[i] = static_cast<uint8_t>(i >> 12);
  reu_store(REU_MASK, 0xC0);
  program(0x1000, 0x40800, 2, 0x90);
  ASSERT_TRUE(irq());
  snap_file *f = snap_file_create(path_.c_str(), 1, 0, "C64");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(reu_snapshot_save(f), 0);
  snap_file_close(f);

  uint8_t regs[16];
  std::memcpy(regs, reu.regs, sizeof regs);
  reu_read(REU_STATUS);
  std::memset(reu.ram, 0, REU_SIZE);
  ASSERT_FALSE(irq());
  ASSERT_EQ(load(), 0);
  EXPECT_EQ(std::memcmp(reu.regs, regs, sizeof regs), 0);
  for (int i = 0; i < REU_SIZE; i += 4096)
    ASSERT_EQ(reu.ram[i], static_cast<uint8_t>(i >> 12)) << i;
  EXPECT_EQ(reu.ram[0x40800], main_ram[0x1000]);
  EXPECT_TRUE(irq());
}

TEST_F(ReuSnapshot, RefusedModulesChangeNothing) {
  LogCapture log;
  reu.ram[7] = 0x99;
  struct row {
    uint8_t major;
    uint32_t size_kb;
    size_t ram;
    const char *message;
  } rows[] = {
      {1, 512, REU_SIZE, "Major version 1 not valid; should be 0."},
      {0, 1024, REU_SIZE, "Size 1024 in snapshot not supported."},
      {0, 512, 1000, nullptr},  // the memory is cut short
  };
  for (const row &r : rows) {
    write_module(r.major, r.size_kb, r.ram);
    EXPECT_EQ(load(), -1);
    if (r.message) {
      EXPECT_NE(log.text().find(r.message), std::string::npos) << r.message;
    }
    EXPECT_EQ(reu.ram[7], 0x99);
    EXPECT_NE(reu.regs[2], 0x34);
  }
  write_module(0, 512, REU_SIZE);
  EXPECT_EQ(load(), 0);
  EXPECT_EQ(reu.ram[7], 0x42);
  EXPECT_EQ(c64_address(), 0x1234u);
}

}  // namespace
