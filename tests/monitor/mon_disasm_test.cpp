// The disassembler: the text of each mode and length, branch targets, labels
// in operands and before lines, and how far "d" goes and where it leaves the
// dot address.
#include <gtest/gtest.h>

#include "mon_asm_rig.h"
#include "monitor/mon_asm.h"
#include "monitor/mon_commands.h"

namespace mon_asm_test {
namespace {

constexpr mon_addr C(uint16_t location) { return mon_addr_make(MON_SPACE_COMPUTER, location); }

TEST(Disassemble, TextOfEveryModeAndLength) {
  AsmRig rig;
  const struct {
    uint16_t at;
    std::vector<uint8_t> bytes;
    const char *text;
  } cases[] = {
      {0x1000, {0xEA}, "EA         NOP"},
      {0x1000, {0x0A}, "0A         ASL A"},
      {0x1000, {0xA9, 0x01}, "A9 01      LDA #$01"},
      {0x1000, {0xA5, 0x20}, "A5 20      LDA $20"},
      {0x1000, {0xB5, 0x20}, "B5 20      LDA $20,X"},
      {0x1000, {0xB6, 0x20}, "B6 20      LDX $20,Y"},
      {0x1000, {0xAD, 0x34, 0x12}, "AD 34 12   LDA $1234"},
      {0x1000, {0xBD, 0x34, 0x12}, "BD 34 12   LDA $1234,X"},
      {0x1000, {0xB9, 0x34, 0x12}, "B9 34 12   LDA $1234,Y"},
      {0x1000, {0x6C, 0x34, 0x12}, "6C 34 12   JMP ($1234)"},
      {0x1000, {0xA1, 0x20}, "A1 20      LDA ($20,X)"},
      {0x1000, {0xB1, 0x20}, "B1 20      LDA ($20),Y"},
      {0x2000, {0xD0, 0xFE}, "D0 FE      BNE $2000"},
      {0x2000, {0x10, 0x80}, "10 80      BPL $1F82"},
      {0xFFF0, {0xD0, 0x7F}, "D0 7F      BNE $0071"},  // the target wraps
      {0x1000, {0x02}, "02         JAM"},
      {0x1000, {0xEB, 0x05}, "EB 05      USBC #$05"},
      {0x1000, {0x9E, 0x00, 0x30}, "9E 00 30   SHX $3000,Y"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    uint8_t b1 = c.bytes.size() > 1 ? c.bytes[1] : 0, b2 = c.bytes.size() > 2 ? c.bytes[2] : 0;
    EXPECT_EQ(mon_disassemble_to_string(C(c.at), c.bytes[0], b1, b2), c.text);
  }
}

TEST(Disassemble, OneLineReadsThroughTheSpaceAndGivesTheLength) {
  AsmRig rig;
  rig.poke(0x1000, {0xA9, 0x01, 0x20, 0x00, 0x30});
  EXPECT_EQ(mon_disassemble_line(C(0x1000)), 2);
  EXPECT_EQ(mon_disassemble_line(mon_addr_make(MON_SPACE_DEFAULT, 0x1002)), 3);
  EXPECT_EQ(rig.output(),
            ".C:1000   A9 01      LDA #$01\n"
            ".C:1002   20 00 30   JSR $3000\n");
  rig.poke(0xFFFF, {0x4C});  // the operand bytes wrap to $0000 and $0001
  rig.poke(0x0000, {0x00, 0xC0});
  EXPECT_EQ(mon_disassemble_line(C(0xFFFF)), 3);
  EXPECT_EQ(rig.output(), ".C:ffff   4C 00 C0   JMP $C000\n");
}

TEST(Disassemble, RangeShowsWhileTheBytesShownAreAtMostItsLength) {
  AsmRig rig;
  rig.ram.fill(0xEA);
  // $1000-$1001 is two bytes: the third NOP is shown too, then the count exceeds them.
  mon_disassemble_range(C(0x1000), C(0x1001));
  EXPECT_EQ(rig.output(),
            ".C:1000   EA         NOP\n"
            ".C:1001   EA         NOP\n"
            ".C:1002   EA         NOP\n");
  EXPECT_EQ(mon_dot_address(MON_SPACE_COMPUTER), C(0x1003));
  // A repeated "d" with no address goes on from there, over 40 bytes.
  mon_disassemble_range(MON_ADDR_INVALID, MON_ADDR_INVALID);
  std::string shown = rig.output();
  EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 41);
  EXPECT_EQ(shown.substr(0, 9), ".C:1003  ");
  EXPECT_EQ(mon_dot_address(MON_SPACE_COMPUTER), C(0x1003 + 41));
}

TEST(Disassemble, RangeOfLongInstructionsAndTheWrapAtTheTop) {
  AsmRig rig;
  rig.ram.fill(0xAD);  // LDA abs, three bytes each
  mon_disassemble_range(C(0xFFFA), MON_ADDR_INVALID);
  std::string shown = rig.output();
  // 40 bytes: 14 instructions (42 bytes) are shown.
  EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 14);
  EXPECT_NE(shown.find(".C:fffd   AD AD AD   LDA $ADAD\n.C:0000   "), std::string::npos);
  EXPECT_EQ(mon_dot_address(MON_SPACE_COMPUTER), C((0xFFFA + 42) & 0xFFFF));
}

TEST(Disassemble, RangeStopsAtTheStopFlag) {
  AsmRig rig;
  mon_state.stop = 1;
  mon_disassemble_range(C(0x1000), C(0x1100));
  mon_state.stop = 0;
  EXPECT_EQ(rig.output(), ".C:1000   00         BRK\n");
}

TEST(Disassemble, AbsentDriveSpaceSaysSoAndReadsZero) {
  AsmRig rig;
  EXPECT_EQ(mon_disassemble_line(mon_addr_make(MON_SPACE_DISK8, 0x0300)), 1);
  std::string text = rig.output();
  EXPECT_NE(text.find("Korvo1541 emulation not supported for this machine.\n"), std::string::npos);
  EXPECT_NE(text.find(".8:0300   00         BRK\n"), std::string::npos);
}

}  // namespace
}  // namespace mon_asm_test
