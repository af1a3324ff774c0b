// The disassembler: the text of each mode and length, branch targets, labels
// in operands and before lines, and how far "d" goes and where it leaves the
// dot address.
#include <gtest/gtest.h>

#include <cstring>

#include "mon_asm_fixture.h"
#include "monitor/mon_asm.h"
#include "monitor/mon_commands.h"

namespace mon_test {
namespace {

using Disassemble = MonitorAsm;

TEST_F(Disassemble, TextOfEveryModeAndLength) {
  // The mnemonic starts at column 11 whatever the length, with the bytes padded out to it. A
  // branch counts from the address after its two bytes with a signed offset: $2000 + 2 - 2 = $2000
  // for FE, $2000 + 2 - 128 = $1F82 for 80, and $FFF0 + 2 + 127 = $10071, cut to $0071.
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
    // Bytes the instruction does not have are passed as zero; the expected texts show that only
    // its real length is printed.
    uint8_t b1 = c.bytes.size() > 1 ? c.bytes[1] : 0, b2 = c.bytes.size() > 2 ? c.bytes[2] : 0;
    EXPECT_EQ(mon_disassemble_to_string(C(c.at), c.bytes[0], b1, b2), c.text);
  }
}

TEST_F(Disassemble, OneLineReadsThroughTheSpaceAndGivesTheLength) {
  poke(0x1000, {0xA9, 0x01, 0x20, 0x00, 0x30});
  // The result is the instruction's length, so $1000 + 2 is where the next line starts.
  EXPECT_EQ(mon_disassemble_line(C(0x1000)), 2);
  // The default space resolves to the computer, and the printed line says C rather than a space of
  // its own.
  EXPECT_EQ(mon_disassemble_line(mon_addr_make(MON_SPACE_DEFAULT, 0x1002)), 3);
  EXPECT_EQ(output(),
            ".C:1000   A9 01      LDA #$01\n"
            ".C:1002   20 00 30   JSR $3000\n");
  poke(0xFFFF, {0x4C});  // the operand bytes wrap to $0000 and $0001
  poke(0x0000, {0x00, 0xC0});
  EXPECT_EQ(mon_disassemble_line(C(0xFFFF)), 3);
  EXPECT_EQ(output(), ".C:ffff   4C 00 C0   JMP $C000\n");
}

TEST_F(Disassemble, LabelsInOperandsAndBeforeTheirLine) {
  mon_add_label(C(0x2000), ".loop");
  mon_add_label(C(0x0020), ".ptr");
  // An absolute operand is looked up exactly and then one byte lower, so $2001 becomes .loop+1
  // while $2002 stays a number. Indexed, indirect and branch operands need an exact match; the
  // branch at $1FFE with offset 0 lands on $2000 and so gets the name. Immediate values stay
  // numbers even when a label has the same value.
  const struct {
    uint16_t at;
    std::vector<uint8_t> bytes;
    const char *text;
  } cases[] = {
      {0x1000, {0x4C, 0x00, 0x20}, "4C 00 20   JMP .loop"},
      {0x1000, {0x4C, 0x01, 0x20}, "4C 01 20   JMP .loop+1"},
      {0x1000, {0x4C, 0x02, 0x20}, "4C 02 20   JMP $2002"},
      {0x1000, {0xBD, 0x00, 0x20}, "BD 00 20   LDA .loop,X"},
      {0x1000, {0xBD, 0x01, 0x20}, "BD 01 20   LDA $2001,X"},  // +1 only for absolute
      {0x1000, {0x6C, 0x00, 0x20}, "6C 00 20   JMP (.loop)"},
      {0x1000, {0xA5, 0x20}, "A5 20      LDA $20"},  // zero page is never looked up
      {0x1000, {0xB5, 0x20}, "B5 20      LDA .ptr,X"},
      {0x1000, {0xB1, 0x20}, "B1 20      LDA (.ptr),Y"},
      {0x1000, {0xA1, 0x20}, "A1 20      LDA (.ptr,X)"},
      {0x1000, {0xA9, 0x20}, "A9 20      LDA #$20"},
      {0x1FFE, {0xD0, 0x00}, "D0 00      BNE .loop"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    uint8_t b1 = c.bytes.size() > 1 ? c.bytes[1] : 0, b2 = c.bytes.size() > 2 ? c.bytes[2] : 0;
    EXPECT_EQ(mon_disassemble_to_string(C(c.at), c.bytes[0], b1, b2), c.text);
  }
  // This branch goes to itself, so the label appears both on a line of its own and as the operand.
  poke(0x2000, {0xD0, 0xFE});
  mon_disassemble_line(C(0x2000));
  EXPECT_EQ(output(),
            ".C:2000   .loop:\n"
            ".C:2000   D0 FE      BNE .loop\n");
}

TEST_F(Disassemble, RangeShowsWhileTheBytesShownAreAtMostItsLength) {
  fill(0xEA);
  // $1000-$1001 is two bytes: the third NOP is shown too, then the count exceeds them.
  mon_disassemble_range(C(0x1000), C(0x1001));
  EXPECT_EQ(output(),
            ".C:1000   EA         NOP\n"
            ".C:1001   EA         NOP\n"
            ".C:1002   EA         NOP\n");
  // The dot is left on the first byte not shown, past the requested end.
  EXPECT_EQ(mon_dot_address(MON_SPACE_COMPUTER), C(0x1003));
  // A repeated "d" with no address goes on from there, over 40 bytes.
  mon_disassemble_range(MON_ADDR_INVALID, MON_ADDR_INVALID);
  std::string shown = output();
  // The same rule with the default length: 40 one-byte lines do not yet exceed 40, so a 41st is
  // shown.
  EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 41);
  EXPECT_EQ(shown.substr(0, 9), ".C:1003  ");
  EXPECT_EQ(mon_dot_address(MON_SPACE_COMPUTER), C(0x1003 + 41));
}

TEST_F(Disassemble, RangeOfLongInstructionsAndTheWrapAtTheTop) {
  fill(0xAD);  // LDA abs, three bytes each
  mon_disassemble_range(C(0xFFFA), MON_ADDR_INVALID);
  std::string shown = output();
  // 40 bytes: 14 instructions (42 bytes) are shown.
  EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 14);
  // The instruction at $FFFD takes the last three bytes of memory, so the following line starts at
  // $0000.
  EXPECT_NE(shown.find(".C:fffd   AD AD AD   LDA $ADAD\n.C:0000   "), std::string::npos);
  // $FFFA + 42 is $10024, so the dot wraps to $0024.
  EXPECT_EQ(mon_dot_address(MON_SPACE_COMPUTER), C((0xFFFA + 42) & 0xFFFF));
}

TEST_F(Disassemble, RangeStopsAtTheStopFlag) {
  // The flag is looked at after a line is shown, not before the first, so one line comes out even
  // though it is already set.
  mon_state.stop = 1;
  mon_disassemble_range(C(0x1000), C(0x1100));
  mon_state.stop = 0;
  EXPECT_EQ(output(), ".C:1000   00         BRK\n");
}

TEST_F(Disassemble, DriveSpaceReadsItsOwnMemory) {
  drive9().memory[0x0300] = 0xA9;
  drive9().memory[0x0301] = 0x01;
  // A different opcode at the same address in the computer would show up as NOP if the wrong
  // memory were read.
  computer().memory[0x0300] = 0xEA;
  EXPECT_EQ(mon_disassemble_line(mon_addr_make(MON_SPACE_DISK9, 0x0300)), 2);
  EXPECT_EQ(output(), ".9:0300   A9 01      LDA #$01\n");
  // "d" in the drive's space (LDA, then the BRK after it) moves that space's dot address only.
  mon_disassemble_range(mon_addr_make(MON_SPACE_DISK9, 0x0300), mon_addr_make(MON_SPACE_DISK9, 0x0301));
  // LDA's two bytes do not exceed the range's two, so the BRK at $0302 is shown too and the dot
  // ends at $0303.
  EXPECT_EQ(mon_dot_address(MON_SPACE_DISK9), mon_addr_make(MON_SPACE_DISK9, 0x0303));
  EXPECT_EQ(mon_dot_address(MON_SPACE_COMPUTER), C(0x0000));
}

TEST_F(Disassemble, AbsentDriveSpaceSaysSoAndReadsZero) {
  // The missing drive reads as zero, which is BRK, hence a length of 1 beside the message.
  EXPECT_EQ(mon_disassemble_line(mon_addr_make(MON_SPACE_DISK8, 0x0300)), 1);
  std::string text = output();
  EXPECT_NE(text.find("Korvo1541 emulation not supported for this machine.\n"), std::string::npos);
  EXPECT_NE(text.find(".8:0300   00         BRK\n"), std::string::npos);
}

}  // namespace
}  // namespace mon_test
