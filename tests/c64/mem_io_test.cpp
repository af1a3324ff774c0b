// I/O-1 and I/O-2: the order of their sources, the identification block and
// the floating bytes of unanswered reads.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "c64/c64io.h"
#include "c64/c64mem.h"
#include "c64/c64rom.h"
#include "mem_test_support.h"

namespace {

std::string stores;
uint8_t reu_read(int reg) { return static_cast<uint8_t>(0x80 | reg); }
void reu_store(int reg, uint8_t v) {
  stores += "reu" + std::to_string(reg) + "=" + std::to_string(v) + " ";
}
uint8_t tpi_read(int reg) { return static_cast<uint8_t>(0x40 | reg); }
void tpi_store(int reg, uint8_t v) {
  stores += "tpi" + std::to_string(reg) + "=" + std::to_string(v) + " ";
}
// -1 means the cartridge has no register at the address.
int cart_answer = 0x2C;
int cart_io2_read(uint32_t) { return cart_answer; }
void cart_io2_store(uint32_t addr, uint8_t v) {
  stores += "cart" + std::to_string(addr & 0xFF) + "=" + std::to_string(v) + " ";
}

class MemIo : public testing::Test {
 protected:
  void SetUp() override { mem_test_reset(); }
  void TearDown() override { mem_test_reset(); }
};

TEST_F(MemIo, UnansweredReadsFloat) {
  for (uint32_t addr : {0xDE00u, 0xDF00u, 0xDFFFu}) {
    std::set<int> seen;
    for (int i = 0; i < 32; i++) seen.insert(c64mem_cpu_read(addr));
    // A constant would leave one value in the set. More than four among 32 reads shows that the
    // byte varies, without asking for particular values.
    EXPECT_GT(seen.size(), 4u) << std::hex << addr;
  }
  // A cartridge without a register there falls through as well.
  cart_answer = -1;
  c64io_devices.cart_io2_read = cart_io2_read;
  std::set<int> seen;
  for (int i = 0; i < 32; i++) seen.insert(c64io2_read(0xDF10));
  EXPECT_GT(seen.size(), 4u);
  // Put back because the variable is global and the next test expects 0x2C.
  cart_answer = 0x2C;
}

TEST_F(MemIo, Io2SourcesInOrder) {
  c64io_devices.reu_read = reu_read;
  c64io_devices.reu_store = reu_store;
  c64io_devices.tpi_read = tpi_read;
  c64io_devices.tpi_store = tpi_store;
  c64io_devices.cart_io2_read = cart_io2_read;
  c64io_devices.cart_io2_store = cart_io2_store;

  EXPECT_EQ(c64io2_read(0xDF13), 0x2C) << "only the cartridge is on";
  c64mem_ieee488_enabled = 1;
  // The TPI sees the low three address bits, so 0x13 gives register 3 and the answer 0x43. The REU
  // below sees four bits.
  EXPECT_EQ(c64io2_read(0xDF13), 0x43);
  c64mem_ieee488_enabled = 0;
  c64mem_reu_enabled = 1;
  EXPECT_EQ(c64io2_read(0xDF13), 0x83);
  EXPECT_EQ(c64io2_read(0xDFA0), 0x80) << "the REU mirrors its registers through the page";
  c64mem_emu_id_enabled = 1;
  EXPECT_EQ(c64io2_read(0xDFA0), 'T');
  EXPECT_EQ(c64io2_read(0xDF9F), 0x8F) << "the block starts above $DF9F";

  // Stores go to every device that is on.
  c64mem_ieee488_enabled = 1;
  stores.clear();
  c64mem_cpu_write(0xDF1A, 7);
  // One address reaches the devices as different numbers: 0x1A is register 10 for the REU, 2 for
  // the TPI and offset 26 for the cartridge.
  EXPECT_EQ(stores, "reu10=7 tpi2=7 cart26=7 ");
}

TEST_F(MemIo, IdentificationBlock) {
  c64mem_emu_id_enabled = 1;
  std::string text;
  // The 81 characters fill $DFA0 to $DFF0, and the zeros checked below run from $DFF1 to $DFFC.
  for (uint32_t a = 0xDFA0; a < 0xDFA0 + 81; a++) text += static_cast<char>(c64mem_cpu_read(a));
  EXPECT_EQ(text.substr(0, 4), "TREL");
  EXPECT_NE(text.find("0.15"), std::string::npos);
  for (char c : text) EXPECT_FALSE(c >= 'a' && c <= 'z') << text;
  for (uint32_t a = 0xDFA0 + 81; a <= 0xDFFC; a++)
    EXPECT_EQ(c64mem_cpu_read(a), 0) << std::hex << a;
  EXPECT_EQ(c64mem_cpu_read(0xDFFD), 0x15);
  EXPECT_EQ(c64mem_cpu_read(0xDFFE), 'T');

  // $DFFF alternates $AA and $55; a reset does not restart it.
  const uint8_t first = c64mem_cpu_read(0xDFFF);
  // Earlier reads decide the phase, so either value may come first.
  ASSERT_TRUE(first == 0xAA || first == 0x55);
  // The cast is needed because ~ works on an int: ~0xAA is negative until cut back to 0x55.
  EXPECT_EQ(c64mem_cpu_read(0xDFFF), static_cast<uint8_t>(~first));
  c64mem_build_tables();
  EXPECT_EQ(c64mem_cpu_read(0xDFFF), first);
  EXPECT_EQ(c64mem_io_area_peek(0xDFFF), static_cast<uint8_t>(~first))
      << "the monitor's quiet read shares the I/O-2 reader";
  // Without EmuID the block is not there.
  c64mem_emu_id_enabled = 0;
  int ones = 0;
  for (int i = 0; i < 16; i++) ones += c64mem_cpu_read(0xDFFD) == 0x15;
  // A floating read may return 0x15 by chance, so only 16 matches out of 16 would count as the
  // block still answering.
  EXPECT_LT(ones, 16);
}

}  // namespace
