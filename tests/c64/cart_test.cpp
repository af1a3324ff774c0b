// Cartridges: CRT files of each supported hardware type and raw images,
// attached and banked through their registers; the start modes at attach
// and reset; the freeze button; the settings; the test-data CRT file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "c64/c64io.h"
#include "c64/c64mem.h"
#include "c64/cart.h"
#include "c64/cart_rom.h"
#include "c64/maincpu.h"
#include "c64/mem.h"
#include "core/resources.h"
#include "expansion_test_support.h"
#include "support/log_capture.h"
#include "support/tempdir.h"
#include "support/testdata.h"

using trel_test::LogCapture;
using trel_test::TempDir;

namespace {

// Resets the expansion state on both sides of each test, because the cartridge, its ROM and RAM
// and the memory lines are globals shared by the whole program. The helpers write an image into
// the test's own directory, attach it, and look at the result through the CPU's address space.
class Cart : public ::testing::Test {
 protected:
  void SetUp() override { expansion_test_reset(); }
  void TearDown() override { expansion_test_reset(); }

  // Returns what cart_insert returns: 0 when attached, -1 when refused. Writing under the same
  // name again replaces the earlier file.
  int attach_crt(int hardware_type, const std::vector<crt_chip> &chips,
                 const std::string &name = "test.crt") {
    trel_test::write_file(dir_.file(name), crt_file(hardware_type, chips));
    return cart_insert(CART_CRT, dir_.file(name).c_str());
  }
  // Fills each 8 KB block with first plus the block's number, so a byte read back tells which
  // block it came from: size 0x8000 and first 0x40 give blocks of 0x40, 0x41, 0x42 and 0x43.
  int attach_raw(int type, size_t size, uint8_t first = 0) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; i++) data[i] = static_cast<char>(first + i / 0x2000);
    trel_test::write_file(dir_.file("raw.bin"), data);
    return cart_insert(type, dir_.file("raw.bin").c_str());
  }
  // Reads as the CPU does, through the current banking, so it can also trigger a cartridge
  // register; cart_rom_low and cart_rom_high show the buffers whatever is mapped.
  static uint8_t peek(uint32_t addr) { return c64mem_cpu_read(addr); }
  static void poke(uint32_t addr, uint8_t v) { c64mem_cpu_write(addr, v); }
  static int freeze_nmis() { return maincpu_int_lines.nnmi; }
  // The lines as a mode name: "none", "8k", "16k", "ultimax".
  static std::string lines() {
    // Both lines have to be tested first, since a 16 KB cartridge would also pass either of the
    // single tests below.
    if (c64mem_exrom && c64mem_game) return "16k";
    if (c64mem_exrom) return "8k";
    if (c64mem_game) return "ultimax";
    return "none";
  }
  // A reset: the tables rebuilt, then the start mode.
  static void reset() { c64mem_build_tables(); }

  TempDir dir_;
};

// Tests give each chip its own fill, which then identifies the bank seen at an address.
crt_chip chip8(int bank, int load, uint8_t fill) { return {bank, load, 0x2000, -1, fill}; }
crt_chip chip16(int bank, uint8_t fill) { return {bank, 0x8000, 0x4000, -1, fill}; }

TEST_F(Cart, GenericCrtFilesBecomeGeneric8k16kOrUltimax) {
  ASSERT_EQ(attach_crt(0, {chip8(0, 0x8000, 0x81)}), 0);
  EXPECT_EQ(cart_type, CART_GENERIC_8K);
  EXPECT_EQ(cart_crt_type, 0);
  EXPECT_EQ(lines(), "8k");
  EXPECT_GE(c64mem_config_index, 8);
  EXPECT_LE(c64mem_config_index, 15);
  EXPECT_EQ(peek(0x8000), 0x81);
  // An 8 KB cartridge covers only $8000 to $9FFF, so $A000 still shows BASIC; the 16 KB one below
  // replaces it.
  EXPECT_EQ(peek(0xA000), 0x22) << "BASIC";

  ASSERT_EQ(attach_crt(0, {{0, 0x8000, 0x4000, -1, 0x82}}), 0);
  EXPECT_EQ(cart_type, CART_GENERIC_16K);
  EXPECT_EQ(lines(), "16k");
  EXPECT_EQ(peek(0x9FFF), 0x82);
  EXPECT_EQ(peek(0xA000), 0x82);

  // A 4 KB chip at $F000: Ultimax, the block also at $8000; the first 4 KB zero.
  ASSERT_EQ(attach_crt(0, {{0, 0xF000, 0x1000, -1, 0x83}}), 0);
  EXPECT_EQ(cart_type, CART_ULTIMAX);
  EXPECT_EQ(lines(), "ultimax");
  EXPECT_EQ(c64mem_ultimax, 1);
  EXPECT_EQ(peek(0xF000), 0x83);
  EXPECT_EQ(peek(0xFFFF), 0x83);
  // $F000 lies 0x1000 into the 8 KB block at $E000, so in the copy at $8000 the chip's data starts
  // at $9000, and $8000 reads the empty first half.
  EXPECT_EQ(peek(0x9000), 0x83);
  EXPECT_EQ(peek(0x8000), 0x00);
  EXPECT_EQ(peek(0xE000), 0x00);
  reset();
  EXPECT_EQ(lines(), "ultimax") << "the start mode again after a reset";
}

TEST_F(Cart, RawImagesOfEachSize) {
  ASSERT_EQ(attach_raw(CART_GENERIC_8K, 0x2000, 0x10), 0);
  EXPECT_EQ(cart_type, CART_GENERIC_8K);
  // A raw image has no CRT header and so no hardware type; -1 stands for that.
  EXPECT_EQ(cart_crt_type, -1);
  EXPECT_EQ(peek(0x8000), 0x10);
  // A 16 KB image needs 0x4000 bytes: 0x3000 is refused, while 0x5000 is taken and its first two
  // blocks appear at $8000 and $A000.
  EXPECT_EQ(attach_raw(CART_GENERIC_16K, 0x3000, 0x20), -1) << "short";
  ASSERT_EQ(attach_raw(CART_GENERIC_16K, 0x5000, 0x20), 0) << "a longer file is accepted";
  EXPECT_EQ(peek(0x8000), 0x20);
  EXPECT_EQ(peek(0xA000), 0x21);

  // The four blocks go alternately to the low and the high ROM: 0x40 and 0x41 form bank 0, 0x42
  // and 0x43 form bank 1.
  ASSERT_EQ(attach_raw(CART_SUPER_SNAPSHOT_4, 0x8000, 0x40), 0);
  EXPECT_EQ(cart_type, CART_SUPER_SNAPSHOT_4);
  EXPECT_EQ(cart_rom_low[0], 0x40);
  EXPECT_EQ(cart_rom_high[0], 0x41);
  EXPECT_EQ(cart_rom_low[0x2000], 0x42);
  EXPECT_EQ(cart_rom_high[0x2000], 0x43);
  EXPECT_EQ(c64mem_roml_bank, 1) << "start mode 9";
  EXPECT_EQ(lines(), "16k");

  // One byte too few is enough for a refusal.
  EXPECT_EQ(attach_raw(CART_ACTION_REPLAY, 0x7FFF), -1) << "short";
  EXPECT_EQ(cart_type, CART_SUPER_SNAPSHOT_4) << "the refused file changed nothing";
  EXPECT_EQ(attach_raw(CART_OCEAN, 0x40000), -1) << "no raw form";
  ASSERT_EQ(attach_raw(CART_ACTION_REPLAY, 0x8000, 0x50), 0);
  EXPECT_EQ(cart_type, CART_ACTION_REPLAY);
  // Each Action Replay bank is stored in both buffers, so the same 8 KB can show in the low or the
  // high ROM window.
  for (int bank = 0; bank < 4; bank++) {
    EXPECT_EQ(cart_rom_low[bank * 0x2000], 0x50 + bank);
    EXPECT_EQ(cart_rom_high[bank * 0x2000], 0x50 + bank);
  }
}

TEST_F(Cart, ActionReplayModesRamAndFreeze) {
  ASSERT_EQ(attach_crt(1, {chip8(0, 0x8000, 0xA0), chip8(1, 0x8000, 0xA1), chip8(2, 0x8000, 0xA2),
                           chip8(3, 0x8000, 0xA3), chip8(0, 0x8000, 0xEE)}),
            0)
      << "a fifth packet is not read";
  EXPECT_EQ(cart_type, CART_ACTION_REPLAY);
  EXPECT_EQ(peek(0x8000), 0xA0);
  EXPECT_EQ(peek(0xDF10), 0xA0) << "ROML page $1F";
  // The bank number starts at bit 3, so 0x08 selects bank 1.
  poke(0xDE00, 0x08);  // bank 1
  EXPECT_EQ(peek(0x8000), 0xA1);
  poke(0xDE00, 0x23);  // Ultimax with RAM
  EXPECT_EQ(lines(), "ultimax");
  // With RAM switched on, page $DF shows the last page of the 8 KB cartridge RAM. The test sets
  // the array directly first, then writes through the window, to check both directions.
  cart_ram[0x1F00] = 0x5C;
  EXPECT_EQ(peek(0xDF00), 0x5C);
  poke(0xDF01, 0x77);
  EXPECT_EQ(cart_ram[0x1F01], 0x77);
  poke(0x8005, 0x66);
  EXPECT_EQ(cart_ram[5], 0x66) << "RAM in the ROML window";

  poke(0xDE00, 0x00);
  cart_press_freeze();
  EXPECT_EQ(lines(), "ultimax");
  EXPECT_EQ(c64mem_cart_ram_on, 1);
  // A second press while the NMI is still held must not count it twice, or the single release
  // below would leave it active.
  cart_press_freeze();
  EXPECT_EQ(freeze_nmis(), 1);
  EXPECT_TRUE(maincpu_int_lines.pending & PENDING_NMI);
  poke(0xDE00, 0x40);  // mode bit 6 releases the NMI
  EXPECT_EQ(freeze_nmis(), 0);
  EXPECT_EQ(lines(), "8k");
}

TEST_F(Cart, KcsAndSimonsSwitchBetween8kAnd16k) {
  // The constant serves both as the CRT hardware type and as the expected cart_type, which works
  // because the two numbers are equal for these cartridges.
  for (int type : {CART_KCS_POWER, CART_SIMONS_BASIC}) {
    SCOPED_TRACE(type);
    // The $A000 chip comes first in the file, so this passes only if chips are placed by load
    // address and not by their order.
    ASSERT_EQ(attach_crt(type, {chip8(0, 0xA000, 0xB2), chip8(0, 0x8000, 0xB1)}), 0);
    EXPECT_EQ(cart_type, type);
    EXPECT_EQ(lines(), type == CART_KCS_POWER ? "8k" : "16k");
    poke(0xDE00, 0);
    EXPECT_EQ(lines(), "16k");
    EXPECT_EQ(peek(0x8000), 0xB1);
    EXPECT_EQ(peek(0xA000), 0xB2);
    // Reading this page is itself the switch to 8 KB, as writing it is to 16 KB. The value is kept
    // because it is checked only later.
    const uint8_t v = peek(0xDE10);
    EXPECT_EQ(lines(), "8k");
    if (type == CART_KCS_POWER) {
      EXPECT_EQ(v, 0xB1);
      poke(0xDF20, 0x3D);
      EXPECT_EQ(cart_ram[0x1F20], 0x3D);
      EXPECT_EQ(peek(0xDF20), 0x3D);
    }
  }
}

TEST_F(Cart, FinalCartridgeThreeBanksAndNmi) {
  ASSERT_EQ(attach_crt(3, {chip16(0, 0xC0), chip16(1, 0xC1), chip16(2, 0xC2), chip16(3, 0xC3)}),
            0);
  EXPECT_EQ(lines(), "16k");
  EXPECT_EQ(peek(0xA000), 0xC0);
  // The low bits select the bank, and pages $DE and $DF show that bank's ROM too.
  poke(0xDFFF, 0x02);
  EXPECT_EQ(peek(0x8000), 0xC2);
  EXPECT_EQ(peek(0xDE00), 0xC2);
  EXPECT_EQ(peek(0xDF00), 0xC2);
  poke(0xDFFE, 0x03);
  EXPECT_EQ(c64mem_roml_bank, 2) << "only $DFFF is the control register";
  // Bit 4 releases EXROM and bit 5 releases GAME: 0x10 leaves GAME alone, which is Ultimax, and
  // 0x30 leaves neither. Bit 6 clear holds the NMI, so 0x10 raises it and 0x40 drops it.
  poke(0xDFFF, 0x10);
  EXPECT_EQ(lines(), "ultimax");
  EXPECT_EQ(c64mem_ultimax, 1);
  EXPECT_EQ(freeze_nmis(), 1);
  poke(0xDFFF, 0x40);
  EXPECT_EQ(freeze_nmis(), 0);
  EXPECT_EQ(lines(), "16k");
  EXPECT_EQ(c64mem_ultimax, 0);
  poke(0xDFFF, 0x30);
  EXPECT_EQ(lines(), "none");
  cart_press_freeze();
  EXPECT_EQ(lines(), "ultimax");
  EXPECT_EQ(freeze_nmis(), 1);
}

TEST_F(Cart, OceanAndFunPlayStartAtTheNextReset) {
  std::vector<crt_chip> ocean;
  // Banks 0 to 15 load at $8000 and 16 to 31 at $A000, with fills from 0x40 to 0x5F.
  for (int b = 0; b < 32; b++) ocean.push_back(chip8(b, b < 16 ? 0x8000 : 0xA000, 0x40 + b));
  ASSERT_EQ(attach_crt(CART_OCEAN, ocean), 0);
  EXPECT_EQ(cart_type, CART_OCEAN);
  EXPECT_EQ(lines(), "none") << "not before the reset";
  reset();
  EXPECT_EQ(lines(), "16k");
  EXPECT_EQ(peek(0x8000), 0x40);
  poke(0xDE00, 0x05);
  EXPECT_EQ(peek(0x8000), 0x45);
  // Register value 5 pairs bank 5 at $8000 with chip 5 + 16 = 21 at $A000.
  EXPECT_EQ(peek(0xA000), 0x40 + 21);
  poke(0xDE00, 0x83);  // 8 KB mode
  EXPECT_EQ(lines(), "8k");
  EXPECT_EQ(peek(0x8000), 0x43);

  // Fun Play folds the bank number the same way for the file and the register.
  std::vector<crt_chip> fun;
  // Number 9 folds to bank 3, so the chip numbered 9 must have been stored in bank 3 for $8000 to
  // read 0x69. Folding on only one of the two sides would show another chip or an empty bank.
  for (int b : {0, 1, 8, 9}) fun.push_back(chip8(b, 0x8000, 0x60 + b));
  ASSERT_EQ(attach_crt(CART_FUN_PLAY, fun), 0);
  reset();
  EXPECT_EQ(peek(0x8000), 0x60);
  poke(0xDE00, 0x09);
  EXPECT_EQ(c64mem_roml_bank, 3);
  EXPECT_EQ(peek(0x8000), 0x69);
  poke(0xDE00, 0x01);
  EXPECT_EQ(peek(0x8000), 0x61);
}

TEST_F(Cart, SuperGamesControl) {
  ASSERT_EQ(attach_crt(CART_SUPER_GAMES,
                       {chip16(0, 0xD0), chip16(1, 0xD1), chip16(2, 0xD2), chip16(3, 0xD3)}),
            0);
  EXPECT_EQ(lines(), "8k");
  // Writes to $DF40 and $DF00 both reach the control register. The low two bits choose the bank;
  // bit 2 selects 8 KB instead of 16 KB, and 0x0C, with bit 3 as well, turns the cartridge off.
  poke(0xDF40, 0x01);
  EXPECT_EQ(lines(), "16k");
  EXPECT_EQ(peek(0xA000), 0xD1);
  poke(0xDF00, 0x06);
  EXPECT_EQ(lines(), "8k");
  EXPECT_EQ(peek(0x8000), 0xD2);
  poke(0xDF00, 0x0C);
  EXPECT_EQ(lines(), "none");
}

TEST_F(Cart, SuperSnapshotControlAndRegister) {
  ASSERT_EQ(attach_raw(CART_SUPER_SNAPSHOT_4, 0x8000, 0x40), 0);
  // Starts from control 9 and R = 0xFF, since a write to $DF01 is judged by its distance from the
  // present R.
  cart_super_snapshot = {0x09, 0xFF};
  poke(0xDE05, 0x12);
  EXPECT_EQ(cart_ram[0x1E05], 0x12);
  EXPECT_EQ(peek(0xDE05), 0x12);
  poke(0xDF00, 0x00);
  EXPECT_EQ(cart_super_snapshot.control, 0x23);
  EXPECT_EQ(lines(), "ultimax");
  // R becomes 0xFE here, so the 0xFF written next is R + 1 and changes control from 0x23 to 0x01.
  poke(0xDF01, 0xFE);  // R - 1
  EXPECT_EQ(peek(0xDF01), 0xFE);
  EXPECT_EQ(cart_super_snapshot.control, 0x23);
  poke(0xDF01, 0xFF);  // R + 1
  EXPECT_EQ(cart_super_snapshot.control, 0x01);
  EXPECT_EQ(lines(), "16k");
  poke(0xDF01, 0x30);  // neither: no change of R
  EXPECT_EQ(peek(0xDF01), 0xFF);
  cart_press_freeze();
  EXPECT_EQ(freeze_nmis(), 1);
  // This write both releases the NMI raised by the freeze and brings control back to 9.
  poke(0xDF00, 0x06);
  EXPECT_EQ(freeze_nmis(), 0);
  EXPECT_EQ(cart_super_snapshot.control, 9);
}

// A generic cartridge has no freeze logic, so a press must neither raise the NMI nor change the
// mode.
TEST_F(Cart, CartridgesThatCannotFreezeIgnoreTheButton) {
  ASSERT_EQ(attach_crt(0, {chip8(0, 0x8000, 0x81)}), 0);
  cart_press_freeze();
  EXPECT_EQ(freeze_nmis(), 0);
  EXPECT_EQ(lines(), "8k");
}

TEST_F(Cart, RemoveDropsTheLinesAndTheName) {
  ASSERT_EQ(attach_crt(0, {chip8(0, 0x8000, 0x81)}), 0);
  EXPECT_EQ(cart_current_file(), dir_.file("test.crt"));
  EXPECT_EQ(cart_attached(), 1);
  cart_remove();
  EXPECT_EQ(cart_type, CART_NONE);
  EXPECT_EQ(cart_attached_type, CART_NONE);
  EXPECT_EQ(cart_current_file(), nullptr);
  EXPECT_EQ(lines(), "none");
  EXPECT_EQ(peek(0x8000), 0x11);
  // The reset applies the start mode again, so it must not bring back the lines of a cartridge
  // that is gone.
  reset();
  EXPECT_EQ(lines(), "none");
  // Inserting no type or an empty name succeeds without attaching anything.
  EXPECT_EQ(cart_insert(CART_NONE, "x"), 0);
  EXPECT_EQ(cart_insert(CART_CRT, ""), 0);
  EXPECT_EQ(cart_attached(), 0);
}

TEST_F(Cart, SettingsAttachAndMakeDefault) {
  resource_registry_init("C64");
  ASSERT_EQ(cart_register_resources(), 0);
  // Registering a second time must succeed and add no duplicates; the count stays at 2.
  ASSERT_EQ(cart_register_resources(), 0);
  EXPECT_EQ(resource_count(), 2);
  trel_test::write_file(dir_.file("a.crt"), crt_file(0, {chip8(0, 0x8000, 0x91)}));
  // The type and the file arrive one at a time, in this order, so a type without a file has to be
  // accepted quietly; setting the file then attaches.
  ASSERT_EQ(resource_assign_int("CartridgeType", CART_CRT), 0);
  EXPECT_EQ(cart_attached(), 0) << "no file yet";
  ASSERT_EQ(resource_assign_string("CartridgeFile", dir_.file("a.crt").c_str()), 0);
  EXPECT_EQ(cart_type, CART_GENERIC_8K);
  EXPECT_EQ(peek(0x8000), 0x91);

  cart_remove();
  ASSERT_EQ(attach_raw(CART_GENERIC_8K, 0x2000, 0x17), 0);
  // Copies the type and path of the attached image into the two settings, replacing a.crt, and
  // leaves the cartridge in place.
  cart_make_default();
  resource_value v = {};
  ASSERT_EQ(resource_fetch("CartridgeType", &v), 0);
  EXPECT_EQ(v.integer, CART_GENERIC_8K);
  ASSERT_EQ(resource_fetch("CartridgeFile", &v), 0);
  EXPECT_EQ(std::string(v.text), dir_.file("raw.bin"));
  EXPECT_EQ(peek(0x8000), 0x17);
  // A file that cannot be attached is logged; the setting is kept.
  LogCapture log;
  EXPECT_EQ(resource_assign_string("CartridgeFile", dir_.file("missing.crt").c_str()), 0);
  EXPECT_NE(log.text().find("missing.crt"), std::string::npos);
  EXPECT_EQ(peek(0x8000), 0x17);
  resource_registry_init("C64");
}

// The test-data CRT is a valid multi-bank file of a hardware type this
// system does not support: it is refused with the reason.
TEST_F(Cart, TestDataCrtOfAnUnsupportedTypeIsRefused) {
  const std::string path = trel_test::testdata_path("images/crt/extrom_generic_crt.crt");
  TREL_REQUIRE_TESTDATA(path);
  LogCapture log;
  EXPECT_EQ(cart_insert(CART_CRT, path.c_str()), -1);
  EXPECT_EQ(cart_attached(), 0);
  // Nothing was attached before, so the refused file's type 36 must not remain here.
  EXPECT_EQ(cart_crt_type, -1);
  EXPECT_NE(log.text().find("CRT hardware type 36 is not supported"), std::string::npos)
      << log.text();
}

}  // namespace
