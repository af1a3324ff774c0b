// The 32 banking configurations: where reads and writes at sample addresses go,
// the direct-fetch bases and limits, and the rows the port and the lines select.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "c64/c64io.h"
#include "c64/c64mem.h"
#include "c64/c64rom.h"
#include "c64/cart_rom.h"
#include "mem_test_support.h"

namespace {

constexpr uint8_t IO_VIC = 0x77, IO_COLOUR = 0x78, IO_CART = 0x79;
uint32_t last_io_store = 0xFFFFFFFF;

uint8_t vic_read(uint32_t) { return IO_VIC; }
uint8_t colour_read(uint32_t) { return IO_COLOUR; }
int io1_read(uint32_t) { return IO_CART; }
void io_store(uint32_t addr, uint8_t) { last_io_store = addr; }
void io1_store(uint32_t addr, uint8_t) { last_io_store = addr; }

// Selects configuration cfg: port bits from the data register with all three
// lines outputs, EXROM and GAME from the cartridge mode.
void select_config(int cfg) {
  int mode = ((cfg >> 4) & 1) | ((cfg & 8) ? 0 : 2);
  c64mem_apply_cart_lines(mode);
  c64mem_store_page0(1, static_cast<uint8_t>(cfg & 7));
  c64mem_store_page0(0, 0x07);
}

class MemConfig : public testing::Test {
 protected:
  void SetUp() override {
    mem_test_fill_images();
    mem_test_reset();
    c64mem_video.register_read = vic_read;
    c64mem_video.register_store = io_store;
    c64mem_video.colour_ram_read = colour_read;
    c64mem_video.colour_ram_store = io_store;
    c64io_devices.cart_io1_read = io1_read;
    c64io_devices.cart_io1_store = io1_store;
    c64mem_build_tables();
  }
  void TearDown() override { mem_test_reset(); }
};

// What each configuration maps at $8000, $A000, $D000 and $E000:
// R RAM, B BASIC, C character ROM, K Kernal, I I/O, L ROML, H ROMH.
const char *const config_map[C64MEM_CONFIGS] = {
    "RRRR", "RRCR", "RRCK", "RBCK", "RRRR", "RRIR", "RRIK", "RBIK",  // no cartridge
    "RRRR", "RRCR", "RRCK", "LBCK", "RRRR", "RRIR", "RRIK", "LBIK",  // 8 KB
    "LRIH", "LRIH", "LRIH", "LRIH", "LRIH", "LRIH", "LRIH", "LRIH",  // Ultimax
    "RRRR", "RRCR", "RHCK", "LHCK", "RRRR", "RRIR", "RHIK", "LHIK",  // 16 KB
};

struct sample {
  uint32_t addr;
  int area;  // index into the map string, -1 for RAM in every configuration
};
const sample samples[] = {
    {0x0002, -1}, {0x1000, -1}, {0x7FFF, -1}, {0x8000, 0}, {0x9FFF, 0}, {0xA000, 1}, {0xBFFF, 1},
    {0xC000, -1}, {0xCFFF, -1}, {0xD000, 2},  {0xD800, 2}, {0xDE00, 2}, {0xE000, 3}, {0xFFFF, 3},
};

char source_of_read(uint32_t addr, uint8_t value) {
  switch (value) {
    case MEMTEST_RAM:
      return 'R';
    case MEMTEST_BASIC:
      return 'B';
    case MEMTEST_CHARGEN:
      return 'C';
    case MEMTEST_KERNAL:
      return 'K';
    case MEMTEST_ROML:
      return 'L';
    case MEMTEST_ROMH:
      return 'H';
    case IO_VIC:
      return addr < 0xD400 ? 'I' : '?';
    case IO_COLOUR:
      return addr >= 0xD800 && addr < 0xDC00 ? 'I' : '?';
    case IO_CART:
      return addr >= 0xDE00 && addr < 0xDF00 ? 'I' : '?';
    default:
      return '?';
  }
}

TEST_F(MemConfig, ReadsAndWritesOfEveryConfigurationReachTheirSource) {
  for (int cfg = 0; cfg < C64MEM_CONFIGS; cfg++) {
    select_config(cfg);
    ASSERT_EQ(c64mem_config_index, cfg);
    for (const sample &s : samples) {
      const char expected = s.area < 0 ? 'R' : config_map[cfg][s.area];
      EXPECT_EQ(source_of_read(s.addr, c64mem_cpu_read(s.addr)), expected)
          << "read of $" << std::hex << s.addr << " in configuration " << std::dec << cfg;

      // Stores into ROM areas land in the RAM underneath; I/O stores reach the
      // chips; ROML in Ultimax without cartridge RAM takes nothing.
      last_io_store = 0xFFFFFFFF;
      c64mem_cpu_write(s.addr, 0xA5);
      std::string reached;
      if (main_ram[s.addr] == 0xA5) reached += 'R';
      if (last_io_store == s.addr) reached += 'I';
      const std::string want = expected == 'I'                            ? "I"
                               : expected == 'L' && cfg >= 16 && cfg < 24 ? ""
                                                                          : "R";
      EXPECT_EQ(reached, want) << "store to $" << std::hex << s.addr << " in configuration "
                               << std::dec << cfg;
      main_ram[s.addr] = MEMTEST_RAM;
    }
    // The images themselves never change through the CPU.
    EXPECT_EQ(c64_basic_image[0], MEMTEST_BASIC);
    EXPECT_EQ(c64_kernal_image[0x1FFF], MEMTEST_KERNAL);
    EXPECT_EQ(c64_chargen_image[0], MEMTEST_CHARGEN);
    EXPECT_EQ(cart_rom_low[0], MEMTEST_ROML);
  }
}

// For every page with a base, the window up to its limit + 2 (the last byte an
// instruction fetched below the limit may read) is one contiguous stretch of
// host memory holding exactly what the handlers read there. Pages without a
// base are never fetched directly. (Some pages with a base have no direct
// fetch either: the rows of configurations 10 and 14 are narrower.)
TEST_F(MemConfig, DirectFetchWindowsMatchTheHandlers) {
  for (int cfg = 0; cfg < C64MEM_CONFIGS; cfg++) {
    for (int page = 0; page < 256; page++) {
      const uint8_t *base = c64mem_read_bases[cfg][page];
      const int32_t limit = c64mem_read_limits[cfg][page];
      if (base == nullptr) {
        EXPECT_EQ(limit, -1) << "configuration " << cfg << " page " << page;
        continue;
      }
      if (limit == -1) continue;  // a narrower stretch: fetched through the handlers
      ASSERT_GT(limit, page * 256) << "configuration " << cfg << " page " << page;
      ASSERT_LE(limit + 2, 0xFFFF);
      for (int32_t a = page * 256; a <= limit + 2; a += 0x3F) {
        const int q = a >> 8;
        ASSERT_EQ(c64mem_read_bases[cfg][q], base + (q - page) * 256)
            << "configuration " << cfg << " page " << page << " address " << a;
        EXPECT_EQ(base[a - page * 256], c64mem_read_handlers[cfg][q](static_cast<uint32_t>(a)));
      }
    }
    // Entry 256 serves $FFFF + 1: page 0 again, never fetched directly.
    EXPECT_EQ(c64mem_read_handlers[cfg][256], c64mem_read_handlers[cfg][0]);
    EXPECT_EQ(c64mem_read_bases[cfg][256], c64mem_read_bases[cfg][0]);
    EXPECT_EQ(c64mem_read_limits[cfg][256], 0);
    for (int bank = 0; bank < C64MEM_VIDEO_BANKS; bank++)
      EXPECT_EQ(c64mem_write_handlers[bank][cfg][256], c64mem_write_handlers[bank][cfg][0]);
  }
}

TEST_F(MemConfig, FetchLimitsKeepInstructionsInsideTheirStretch) {
  const uint8_t *base;
  int32_t limit;
  // Configuration 7: $CFFE's operands would cross into I/O, $1000 is plain RAM.
  c64mem_fetch_window_for(0xCFFE, &base, &limit);
  EXPECT_GE(0xCFFE, limit);
  c64mem_fetch_window_for(0x1000, &base, &limit);
  EXPECT_LT(0x1000, limit);
  EXPECT_EQ(base + 0x1000, main_ram + 0x1000);
  c64mem_fetch_window_for(0xD000, &base, &limit);
  EXPECT_EQ(base, nullptr);
  EXPECT_EQ(limit, -1);
}

TEST_F(MemConfig, UltimaxMapsTheCartridgeAndItsRam) {
  c64mem_apply_cart_lines(3);
  EXPECT_EQ(c64mem_config_index, 23);
  EXPECT_EQ(c64mem_ultimax, 1);
  EXPECT_EQ(c64mem_cpu_read(0x8000), MEMTEST_ROML);
  EXPECT_EQ(c64mem_cpu_read(0xA000), MEMTEST_RAM);
  EXPECT_EQ(c64mem_cpu_read(0xE000), MEMTEST_ROMH);
  c64mem_cpu_write(0x8000, 0x99);
  EXPECT_EQ(c64mem_cpu_read(0x8000), MEMTEST_ROML);
  EXPECT_EQ(main_ram[0x8000], MEMTEST_RAM);

  // Mode 35: Ultimax with the cartridge RAM at $8000.
  c64mem_apply_cart_lines(35);
  EXPECT_EQ(c64mem_cart_ram_on, 1);
  c64mem_cpu_write(0x8123, 0x99);
  EXPECT_EQ(cart_ram[0x0123], 0x99);
  EXPECT_EQ(c64mem_cpu_read(0x8123), 0x99);
  EXPECT_EQ(main_ram[0x8123], MEMTEST_RAM);

  // Banks from mode bits 3-4 select the 8 KB bank of both windows.
  cart_rom_low[2 * CART_BANK_SIZE + 5] = 0xB2;
  cart_rom_high[2 * CART_BANK_SIZE + 5] = 0xC2;
  c64mem_apply_cart_lines(1 | (2 << 3));
  EXPECT_EQ(c64mem_config_index, 31);
  EXPECT_EQ(c64mem_ultimax, 0);
  EXPECT_EQ(c64mem_cpu_read(0x8005), 0xB2);
  EXPECT_EQ(c64mem_cpu_read(0xA005), 0xC2);

  c64mem_apply_cart_lines(6);
  EXPECT_EQ(c64mem_config_index, 7);
}

int freeze_releases = 0;
void release_freeze() { freeze_releases++; }

TEST_F(MemConfig, CartLinesModeBitSixReleasesTheFreezeNmi) {
  c64io_devices.cart_release_freeze_nmi = release_freeze;
  freeze_releases = 0;
  c64mem_apply_cart_lines(2);
  EXPECT_EQ(freeze_releases, 0);
  c64mem_apply_cart_lines(2 | 0x40);
  EXPECT_EQ(freeze_releases, 1);
}

TEST_F(MemConfig, KernalTrapsOnlyWhereHiramIsSet) {
  struct {
    int cfg;
    uint32_t addr;
    int allowed;
  } cases[] = {{7, 0xE000, 1}, {7, 0xDFFF, 0},  {6, 0xFFFF, 1},  {5, 0xE000, 0}, {2, 0xED40, 1},
               {1, 0xED40, 0}, {23, 0xE000, 1}, {22, 0xE000, 1}, {21, 0xE000, 0}};
  for (const auto &c : cases) {
    select_config(c.cfg);
    EXPECT_EQ(c64mem_kernal_trap_allowed(c.addr), c.allowed)
        << "configuration " << c.cfg << " address " << std::hex << c.addr;
  }
}

}  // namespace
