// Loading and checking the ROM images, the name setters and the other memory
// settings, the power-up pattern and the monitor's banks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "c64/c64io.h"
#include "c64/c64mem.h"
#include "c64/c64rom.h"
#include "core/resources.h"
#include "core/sysfile.h"
#include "cpu_test_support.h"
#include "media/kernal_traps.h"
#include "mem_test_support.h"
#include "support/tempdir.h"
#include "support/testdata.h"

namespace {

using trel_test::TempDir;

// Runs the ROM loader, the Kernal check, the resource setters, the power-up RAM fill and the
// monitor's bank access, and judges each by its return value, the global images and RAM, and the
// captured log. A loading test writes or finds image files, points the search path and the three
// names at them with use_roms, then calls c64mem_load_roms. c64mem_roms_loaded is state shared
// with the name setters: while it is 0 they only store a name, so the fixture clears it around
// each test. The monitor and pattern tests need no files and work on marked memory.
bool contains(const std::string &text, const std::string &part) {
  return text.find(part) != std::string::npos;
}

// A Kernal image with the revision byte and the 16-bit sum asked for.
void make_kernal(uint8_t *image, uint8_t revision, int sum) {
  std::memset(image, 0, C64_KERNAL_SIZE);
  image[0xFF80 - 0xE000] = revision;
  // The revision byte is part of the sum, so only the rest is spread over the image, modulo 65536.
  // Revision 67 with sum 1 leaves 65470, and 65470 + 67 = 65537, which is 1 in 16 bits.
  int left = (sum - revision) & 0xFFFF;
  // Fills from the start with $FF bytes and one remainder: sum 50633 at revision 3 leaves 50630,
  // which is 198 bytes of $FF and one of 140. At most 257 bytes are used, so the loop never
  // reaches the revision byte at offset $1F80.
  for (int i = 0; left > 0; i++) {
    const int b = left > 0xFF ? 0xFF : left;
    image[i] = static_cast<uint8_t>(b);
    left -= b;
  }
}

class MemRom : public testing::Test {
 protected:
  void SetUp() override {
    mem_test_reset();
    mem_test_open_log();
    resource_registry_init("C64");
    c64mem_register_resources();
    kernal_traps_register_resources();
    resource_apply_defaults();
    // Must be 0 before a test names its images, or the setters would try to load each one as it is
    // assigned.
    c64mem_roms_loaded = 0;
  }
  void TearDown() override {
    // Cleared ahead of the defaults, so that putting the default names back does not set off a
    // load.
    c64mem_roms_loaded = 0;
    resource_apply_defaults();
    system_file_path_set("$$");
    mem_test_reset();
  }
  // Points the search path at dir and names the three images.
  void use_roms(const std::string &dir, const char *kernal, const char *basic,
                const char *chargen) {
    // The path goes first because a setter that does load searches it at once.
    system_file_path_set(dir.c_str());
    resource_assign_string("KernalName", kernal);
    resource_assign_string("BasicName", basic);
    resource_assign_string("ChargenName", chargen);
  }
  LogCapture log_;
};

TEST_F(MemRom, FreeRomsLoadAndPassTheChecks) {
  const std::string dir = trel_test::testdata_path("roms/open-roms");
  TREL_REQUIRE_TESTDATA(dir + "/kernal_generic.rom");
  use_roms(dir, "kernal_generic.rom", "basic_generic.rom", "chargen_openroms.rom");
  ASSERT_EQ(c64mem_load_roms(), 0) << log_.text();
  EXPECT_EQ(trel_test::read_file(dir + "/kernal_generic.rom"),
            std::string(reinterpret_cast<char *>(c64_kernal_image), C64_KERNAL_SIZE));
  EXPECT_EQ(trel_test::read_file(dir + "/chargen_openroms.rom"),
            std::string(reinterpret_cast<char *>(c64_chargen_image), C64_CHARGEN_SIZE));
  const std::string text = log_.text();
  // Revision $F0 is none of the checked ones: known whatever its sum.
  EXPECT_TRUE(contains(text, "C64MEM: Kernal rev #240.")) << text;
  EXPECT_FALSE(contains(text, "Unknown Kernal image")) << text;
  // This BASIC is not the one the checksum knows.
  EXPECT_TRUE(contains(
      text, "C64MEM: Warning: Unknown Basic image `basic_generic.rom'.  Sum: 37075 ($90D3)."))
      << text;
  EXPECT_EQ(kernal_traps_no_traps, 0) << "NoTraps is restored";

  // Mapped as configuration 7 shows them; the reset vector is the Kernal's.
  c64mem_build_tables();
  // The 6510 keeps vectors low byte first: $E2 at $FFFC and $FC at $FFFD make $FCE2.
  EXPECT_EQ(c64mem_cpu_read(0xFFFC) | (c64mem_cpu_read(0xFFFD) << 8), 0xFCE2);
  EXPECT_EQ(c64mem_cpu_read(0xA000), c64_basic_image[0]);
}

TEST_F(MemRom, MachineRomsAreRecognised) {
  const std::string dir = trel_test::testdata_path("roms/c64");
  TREL_REQUIRE_TESTDATA(dir + "/kernal");
  use_roms(dir, "kernal", "basic", "chargen");
  ASSERT_EQ(c64mem_load_roms(), 0) << log_.text();
  const std::string text = log_.text();
  EXPECT_TRUE(contains(text, "C64MEM: Kernal rev #3.")) << text;
  EXPECT_FALSE(contains(text, "Unknown")) << text;
  EXPECT_EQ(c64mem_rom_peek(0xFF80), 3);
  EXPECT_EQ(c64mem_rom_peek(0xBF52), 0xEC);
  // $C000 lies between the end of BASIC at $BFFF and the start of the Kernal at $E000, and peeking
  // there gives 0.
  EXPECT_EQ(c64mem_rom_peek(0xC000), 0);
}

TEST_F(MemRom, WrongSizeOrMissingImagesAreRefused) {
  TempDir dir;
  trel_test::write_file(dir.file("short"), std::string(4096, '\x11'));
  trel_test::write_file(dir.file("kernal"), std::string(8192, '\x22'));
  trel_test::write_file(dir.file("basic"), std::string(8192, '\x33'));
  trel_test::write_file(dir.file("chargen"), std::string(4096, '\x44'));

  // Each case spoils exactly one of the three names, so the message shows which load stopped the
  // sequence. The 4096-byte file is half of what a Kernal or BASIC image needs.
  struct {
    const char *kernal, *basic, *chargen;
    const char *message;
  } cases[] = {
      {"short", "basic", "chargen", "C64MEM: Error: Couldn't load kernal ROM `short'."},
      {"kernal", "short", "chargen", "C64MEM: Error: Couldn't load basic ROM `short'."},
      {"kernal", "basic", "nothing", "C64MEM: Error: Couldn't load character ROM `nothing'."},
  };
  for (const auto &c : cases) {
    // $99 occurs in none of the files, so finding it afterwards proves that nothing was copied. It
    // is refilled for each case because an earlier one may have loaded its Kernal.
    std::memset(c64_kernal_image, 0x99, C64_KERNAL_SIZE);
    use_roms(dir.path(), c.kernal, c.basic, c.chargen);
    LogCapture log;
    EXPECT_EQ(c64mem_load_roms(), -1) << c.message;
    const std::string text = log.text();
    EXPECT_TRUE(contains(text, c.message)) << text;
    // Only here is the Kernal itself the bad image. The other cases name a full-size Kernal, which
    // may already be in place when a later image fails.
    if (std::strcmp(c.kernal, "short") == 0) {
      EXPECT_TRUE(contains(text, "short file.")) << text;
      EXPECT_EQ(c64_kernal_image[0], 0x99) << "a refused image leaves the old one";
    }
    EXPECT_EQ(kernal_traps_no_traps, 0);
  }
}

TEST_F(MemRom, KernalCheckByRevisionAndSum) {
  // Revision 3 is known with sum 50633 or 50954, revisions 0 and 67 with 50955, and 100 with
  // 49680. Other revisions, such as 5 and 255 here, count as known whatever their sum.
  struct {
    uint8_t revision;
    int sum;
    bool known;
  } cases[] = {
      {3, 50633, true},    {3, 50954, true},  {3, 50955, false}, {0, 50955, true},
      {0, 1234, false},    {67, 50955, true}, {67, 1, false},    {100, 49680, true},
      {100, 50955, false}, {5, 777, true},    {255, 0, true},
  };
  resource_assign_string("KernalName", "kernal");
  for (const auto &c : cases) {
    make_kernal(c64_kernal_image, c.revision, c.sum);
    // Every patch is refused in this build, so a known image fails the check.
    resource_assign_string("KernalRev", c.revision == 0 ? "3" : "0");
    LogCapture log;
    // The requested revision differs from the image's own, because asking for the same one
    // succeeds without patching. So -1 means the check went on to the patcher, and 0 means it
    // stopped at the warning.
    const int rc = c64mem_check_kernal();
    const std::string text = log.text();
    EXPECT_TRUE(contains(text, "C64MEM: Kernal rev #" + std::to_string(c.revision) + ".")) << text;
    if (c.known) {
      EXPECT_EQ(rc, -1) << text;
      EXPECT_TRUE(contains(text, "Cannot patch ROM to revision")) << text;
    } else {
      EXPECT_EQ(rc, 0);
      char want[128];
      // The hex form is padded to four digits: sum 1 appears as $0001 and 1234 as $04D2.
      std::snprintf(want, sizeof want,
                    "C64MEM: Warning: Unknown Kernal image `kernal'.  Sum: %d ($%04X).", c.sum,
                    c.sum);
      EXPECT_TRUE(contains(text, want)) << text;
      EXPECT_FALSE(contains(text, "patch")) << "KernalRev is not applied to an unknown image";
    }
  }
  // Without KernalRev a known image passes.
  resource_assign_string("KernalRev", nullptr);
  make_kernal(c64_kernal_image, 3, 50633);
  EXPECT_EQ(c64mem_check_kernal(), 0);
}

TEST_F(MemRom, NameSettersReloadOnlyChangedNamesOnceLoaded) {
  TempDir dir;
  trel_test::write_file(dir.file("k1"), std::string(8192, '\x01'));
  trel_test::write_file(dir.file("k2"), std::string(8192, '\x02'));
  trel_test::write_file(dir.file("b"), std::string(8192, '\x03'));
  trel_test::write_file(dir.file("c"), std::string(4096, '\x04'));
  use_roms(dir.path(), "k2", "b", "c");
  // A marker that none of the files contains, so a premature load by the setter below would show.
  std::memset(c64_kernal_image, 0x77, C64_KERNAL_SIZE);
  EXPECT_EQ(resource_assign_string("KernalName", "k1"), 0);
  EXPECT_EQ(c64_kernal_image[0], 0x77) << "nothing is loaded before the first load";
  ASSERT_EQ(c64mem_load_roms(), 0);
  EXPECT_EQ(c64_kernal_image[0], 0x01);
  {
    // The name is the one already set, so the setter must succeed without opening the file again.
    LogCapture log;
    EXPECT_EQ(resource_assign_string("KernalName", "k1"), 0);
    EXPECT_FALSE(contains(log.text(), "Loading")) << log.text();
  }
  EXPECT_EQ(resource_assign_string("KernalName", "k2"), 0);
  EXPECT_EQ(c64_kernal_image[0], 0x02);
  // A failed reload reports -1 but does not roll the name back, so name and image disagree from
  // here on.
  EXPECT_EQ(resource_assign_string("KernalName", "gone"), -1);
  EXPECT_STREQ(c64mem_kernal_name, "gone") << "the name is kept";
  EXPECT_EQ(c64_kernal_image[0], 0x02) << "and the old image";
  // Unlike a short file, a long one is accepted: the first 4096 of its 8192 bytes fill the
  // character ROM. The missing Kernal named above does not matter, as this setter succeeds
  // regardless.
  EXPECT_EQ(resource_assign_string("ChargenName", "b"), 0) << "a long file loses its end";
  EXPECT_EQ(c64_chargen_image[0], 0x03);
}

int attached = 0;
int cart_attached() { return attached; }

TEST_F(MemRom, ExpansionSettingsExcludeEachOther) {
  // The hook takes no argument, so its answer comes from the global attached. The reset in
  // TearDown removes the hook again.
  c64io_devices.cart_attached = cart_attached;
  attached = 1;
  EXPECT_EQ(resource_assign_int("REU", 1), -1);
  EXPECT_EQ(resource_assign_int("IEEE488", 1), -1);
  EXPECT_EQ(resource_assign_int("EmuID", 1), -1);
  // A cartridge blocks switching on only; setting 0 still succeeds.
  EXPECT_EQ(resource_assign_int("EmuID", 0), 0);
  attached = 0;
  EXPECT_EQ(resource_assign_int("REU", 1), 0);
  EXPECT_EQ(c64mem_reu_enabled, 1);
  // REU and IEEE488 refuse each other in both directions, so one must be set to 0 before the other
  // can be set to 1.
  EXPECT_EQ(resource_assign_int("IEEE488", 1), -1);
  EXPECT_EQ(resource_assign_int("REU", 0), 0);
  EXPECT_EQ(resource_assign_int("IEEE488", 1), 0);
  EXPECT_EQ(resource_assign_int("REU", 1), -1);
  // EmuID is held back by a cartridge but not by IEEE488, which is still on here.
  EXPECT_EQ(resource_assign_int("EmuID", 1), 0);
  EXPECT_EQ(c64mem_emu_id_enabled, 1);
}

TEST_F(MemRom, PowerUpPattern) {
  // $5A is neither of the two pattern values, so a byte the fill misses is caught.
  std::memset(main_ram, 0x5A, sizeof main_ram);
  c64mem_fill_power_on_ram();
  c64mem_build_tables();
  EXPECT_EQ(c64mem_cpu_read(0x0000), 0x00);
  EXPECT_EQ(c64mem_cpu_read(0x0001), 0xDF);
  for (uint32_t a = 2; a < 0x10000; a++) {
    // Bit 6 of the address selects the value, giving alternate runs of 64 bytes: $0040 to $007F
    // hold $FF and $0080 to $00BF hold $00. The loop starts at 2 because addresses 0 and 1 are the
    // processor port.
    const uint8_t want = (a & 0x40) ? 0xFF : 0x00;
    if (main_ram[a] != want) {
      ADD_FAILURE() << "RAM $" << std::hex << a << " is " << int(main_ram[a]);
      // One report is enough; a wrong pattern could otherwise produce tens of thousands.
      break;
    }
  }
}

TEST_F(MemRom, MonitorBanks) {
  mem_test_fill_images();
  // Resetting after the fill matters, since the fill also overwrites RAM locations 0 and 1, where
  // the port's values are kept.
  mem_test_reset();
  const char **names = c64mem_monitor_bank_names();
  std::string all;
  for (int i = 0; names[i]; i++) all += std::string(names[i]) + " ";
  EXPECT_EQ(all, "default cpu ram rom io cart ");
  // A bank's number is not its place in the name list: "default" comes first but is 1, the same as
  // "ram", and "cpu" is 0. Names are case-sensitive, and an unknown one gives -1.
  struct {
    const char *name;
    int number;
  } numbers[] = {{"default", 1}, {"cpu", 0},  {"ram", 1},  {"rom", 2},
                 {"io", 3},      {"cart", 4}, {"ROM", -1}, {"", -1}};
  for (const auto &n : numbers) EXPECT_EQ(c64mem_monitor_bank_number(n.name), n.number) << n.name;

  // Banks 2 and 4 fall back to RAM where they have no image, as at $C000 and $1000. An unknown
  // bank number such as 9 reads RAM.
  struct {
    int bank;
    uint32_t addr;
    uint8_t value;
  } reads[] = {
      {0, 0xA000, MEMTEST_BASIC}, {1, 0xA000, MEMTEST_RAM},     {2, 0xA000, MEMTEST_BASIC},
      {2, 0xC000, MEMTEST_RAM},   {2, 0xD000, MEMTEST_CHARGEN}, {2, 0xE000, MEMTEST_KERNAL},
      {3, 0x8000, MEMTEST_ROML},  {3, 0xE000, MEMTEST_KERNAL},  {3, 0xD000, 0xFF},
      {4, 0x8000, MEMTEST_ROML},  {4, 0xA000, MEMTEST_ROMH},    {4, 0x1000, MEMTEST_RAM},
      {9, 0xE000, MEMTEST_RAM},
  };
  for (const auto &r : reads) {
    EXPECT_EQ(c64mem_monitor_read(r.bank, r.addr), r.value) << r.bank << " $" << std::hex << r.addr;
    EXPECT_EQ(c64mem_monitor_read_quiet(r.bank, r.addr), r.value);
  }
  // Stores through the ROM bank to an address covered by an image are dropped: neither the image
  // nor the RAM beneath changes. Where no image lies, as at $C000, they reach RAM.
  c64mem_monitor_store(2, 0xE000, 0x01);
  c64mem_monitor_store(2, 0xA000, 0x01);
  EXPECT_EQ(main_ram[0xE000], MEMTEST_RAM);
  EXPECT_EQ(main_ram[0xA000], MEMTEST_RAM);
  EXPECT_EQ(c64_kernal_image[0], MEMTEST_KERNAL);
  c64mem_monitor_store(2, 0xC000, 0x01);
  EXPECT_EQ(main_ram[0xC000], 0x01);
  c64mem_monitor_store(4, 0xE000, 0x02);
  EXPECT_EQ(main_ram[0xE000], 0x02);
  // Bank 0 reads BASIC at $A000, yet a store there lands in the RAM underneath.
  c64mem_monitor_store(0, 0xA000, 0x03);
  EXPECT_EQ(main_ram[0xA000], 0x03);

  c64mem_write_basic_bounds(0x0801, 0x1234);
  uint16_t start = 0, end = 0;
  c64mem_read_basic_bounds(&start, &end);
  EXPECT_EQ(start, 0x0801);
  EXPECT_EQ(end, 0x1234);
  // Pointers are stored low byte first, so $0801 puts $01 at $AC and $08 at $AD.
  for (uint32_t a : {0xACu}) EXPECT_EQ(main_ram[a] | (main_ram[a + 1] << 8), 0x0801);
  for (uint32_t a : {0x2Fu, 0x31u, 0xAEu}) EXPECT_EQ(main_ram[a] | (main_ram[a + 1] << 8), 0x1234);
  // A caller that wants only the end may pass null for the start; the test is that the call
  // returns.
  c64mem_read_basic_bounds(nullptr, &end);
}

}  // namespace
