// The assembler: first match over the opcode table with exactly its three
// substitutions, the refusals and their messages, where it writes and where
// the assembly address and the dot address go; and every opcode assembled from
// its own disassembly.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "mon_asm_fixture.h"
#include "monitor/mon_asm.h"

namespace mon_test {
namespace {

using Assemble = MonitorAsm;

struct asm_case {
  const char *what;
  const char *mnemonic;
  asm_mode mode;
  int value;
  std::vector<uint8_t> bytes;  // empty: refused
  const char *message;         // printed when refused
};

// Each row starts from the same memory and addresses. An accumulator operand with no such opcode
// falls back to address $0A, in zero page or else absolute, a lone mnemonic may take its
// accumulator form, and an address given to a branch becomes an offset.
TEST_F(Assemble, FirstMatchAndTheSubstitutions) {
  // Branch offsets count from the address after the two-byte instruction, here $1002: $1081 is
  // +$7F and $0F82 is -$80, the two ends of the range, and one step further on either side is
  // refused. $1000 gives -2, stored as $FE.
  const asm_case cases[] = {
      {"LDA #$01", "LDA", asm_mode::immediate, 0x01, {0xA9, 0x01}, ""},
      {"lower case", "lda", asm_mode::immediate, 0x01, {0xA9, 0x01}, ""},
      {"LDA A is LDA $0A", "LDA", asm_mode::accumulator, 0, {0xA5, 0x0A}, ""},
      {"JMP A is JMP $000A", "JMP", asm_mode::accumulator, 0, {0x4C, 0x0A, 0x00}, ""},
      {"ASL A", "ASL", asm_mode::accumulator, 0, {0x0A}, ""},
      {"ASL alone", "ASL", asm_mode::implied, 0, {0x0A}, ""},
      {"NOOP alone", "NOOP", asm_mode::implied, 0, {0x1A}, ""},
      {"NOOP #", "NOOP", asm_mode::immediate, 0x12, {0x80, 0x12}, ""},
      {"SBC #", "SBC", asm_mode::immediate, 0x12, {0xE9, 0x12}, ""},
      {"USBC #", "USBC", asm_mode::immediate, 0x12, {0xEB, 0x12}, ""},
      {"JAM", "JAM", asm_mode::implied, 0, {0x02}, ""},
      {"LDA $0110,Y", "LDA", asm_mode::absolute_y, 0x0110, {0xB9, 0x10, 0x01}, ""},
      {"LDX $10,Y", "LDX", asm_mode::zero_page_y, 0x10, {0xB6, 0x10}, ""},
      {"JSR $1234", "JSR", asm_mode::absolute, 0x1234, {0x20, 0x34, 0x12}, ""},
      {"JMP ($1234)", "JMP", asm_mode::indirect, 0x1234, {0x6C, 0x34, 0x12}, ""},
      {"LAX ($20),Y", "LAX", asm_mode::indirect_y, 0x20, {0xB3, 0x20}, ""},
      {"BNE $1081", "BNE", asm_mode::absolute, 0x1081, {0xD0, 0x7F}, ""},
      {"BNE $0F82", "BNE", asm_mode::absolute, 0x0F82, {0xD0, 0x80}, ""},
      {"BNE $1000", "BNE", asm_mode::absolute, 0x1000, {0xD0, 0xFE}, ""},
      {"BEQ $00F0 (zero page)", "BEQ", asm_mode::zero_page, 0xF0, {}, "Branch offset too large.\n"},
      {"BNE $1082", "BNE", asm_mode::absolute, 0x1082, {}, "Branch offset too large.\n"},
      {"BNE $0F81", "BNE", asm_mode::absolute, 0x0F81, {}, "Branch offset too large.\n"},
      {"BNE #$10", "BNE", asm_mode::immediate, 0x10, {}, "Instruction not valid.\n"},
      {"LDA $10,Y is not widened", "LDA", asm_mode::zero_page_y, 0x10, {}, "Instruction not valid.\n"},
      {"JMP $0010", "JMP", asm_mode::zero_page, 0x10, {}, "Instruction not valid.\n"},
      {"JSR $0010", "JSR", asm_mode::zero_page, 0x10, {}, "Instruction not valid.\n"},
      {"STA #$10", "STA", asm_mode::immediate, 0x10, {}, "Instruction not valid.\n"},
      {"INX A", "INX", asm_mode::accumulator, 0, {}, "Instruction not valid.\n"},
      {"unknown mnemonic", "FOO", asm_mode::implied, 0, {}, "Instruction not valid.\n"},
      {"a prefix of a mnemonic", "NOO", asm_mode::implied, 0, {}, "Instruction not valid.\n"},
  };
  for (const asm_case &c : cases) {
    SCOPED_TRACE(c.what);
      // A filler that shows which bytes were written, both after a refusal and behind a short
      // instruction.
      fill(0x55);
    mon_start_assembly(C(0x1000));
    // Set apart from the assembly address, so that a success is seen to move it to the next
    // instruction and a refusal to leave it alone.
    mon_set_dot_address(MON_SPACE_COMPUTER, C(0x4000));
    int length = mon_assemble_instruction(c.mnemonic, {c.mode, c.value});
    // A refusal returns -1, prints its message and changes neither memory nor the two addresses.
    if (c.bytes.empty()) {
      EXPECT_EQ(length, -1);
      EXPECT_EQ(output(), c.message);
      EXPECT_EQ(peek(0x1000, 3), std::vector<uint8_t>({0x55, 0x55, 0x55}));
      EXPECT_EQ(mon_state.asm_address, C(0x1000));
      EXPECT_EQ(mon_dot_address(MON_SPACE_COMPUTER), C(0x4000));
    } else {
      // Must hold before the checks below, which compute the following address from the length.
      ASSERT_EQ(length, static_cast<int>(c.bytes.size()));
      EXPECT_EQ(output(), "");
      // One byte more than the longest instruction is compared, to catch a write past the end: A9
      // 01 is expected as A9 01 55 55.
      EXPECT_EQ(peek(0x1000, 3 + 1), [&] {
        std::vector<uint8_t> want = c.bytes;
        want.resize(3 + 1, 0x55);
        return want;
      }());
      EXPECT_EQ(mon_state.asm_address, C(0x1000 + length));
      EXPECT_EQ(mon_dot_address(MON_SPACE_COMPUTER), C(0x1000 + length));
    }
    // Neither a success nor a refusal leaves assembly mode.
    EXPECT_TRUE(mon_state.asm_mode);
  }
}

// The three bytes from $FFFF fall at $FFFF, $0000 and $0001, so the next address is $0002. The
// default space is resolved when assembly starts, and the stored address already names the
// computer.
TEST_F(Assemble, AssemblyModeTakesTheDefaultSpaceAndWrapsAtTheTop) {
  mon_start_assembly(mon_addr_make(MON_SPACE_DEFAULT, 0xFFFF));
  EXPECT_TRUE(mon_state.asm_mode);
  EXPECT_EQ(mon_state.asm_address, C(0xFFFF));
  EXPECT_EQ(mon_assemble_instruction("JMP", {asm_mode::absolute, 0x1234}), 3);
  EXPECT_EQ(peek(0xFFFF, 3), std::vector<uint8_t>({0x4C, 0x34, 0x12}));
  EXPECT_EQ(mon_state.asm_address, C(0x0002));
  // The next instruction goes on from there.
  EXPECT_EQ(mon_assemble_instruction("RTS", {asm_mode::implied, 0}), 1);
  EXPECT_EQ(computer().memory[0x0002], 0x60);
  EXPECT_EQ(mon_dot_address(MON_SPACE_COMPUTER), C(0x0003));
}

TEST_F(Assemble, IntoTheDefaultSpaceWhenThatIsADrive) {
  mon_state.default_space = MON_SPACE_DISK9;
  mon_start_assembly(mon_addr_make(MON_SPACE_DEFAULT, 0x0500));
  EXPECT_EQ(mon_state.asm_address, mon_addr_make(MON_SPACE_DISK9, 0x0500));
  EXPECT_EQ(mon_assemble_instruction("LDA", {asm_mode::immediate, 0x07}), 2);
  EXPECT_EQ(drive9().memory[0x0500], 0xA9);
  EXPECT_EQ(drive9().memory[0x0501], 0x07);
  // The same location in the computer stays untouched, so the bytes went to the drive alone.
  EXPECT_EQ(computer().memory[0x0500], 0);
  EXPECT_EQ(mon_dot_address(MON_SPACE_DISK9), mon_addr_make(MON_SPACE_DISK9, 0x0502));
  // The default space is global state, so it is put back for whatever runs next.
  mon_state.default_space = MON_SPACE_COMPUTER;
}

// The missing drive shows only as a message: the length is still returned and the assembly address
// moves on by one.
TEST_F(Assemble, IntoAnAbsentDriveSpaceWritesNothing) {
  mon_start_assembly(mon_addr_make(MON_SPACE_DISK8, 0x0500));
  EXPECT_EQ(mon_assemble_instruction("NOP", {asm_mode::implied, 0}), 1);
  EXPECT_NE(output().find("Korvo1541 emulation not supported for this machine.\n"),
            std::string::npos);
  EXPECT_EQ(computer().memory[0x0500], 0);
  EXPECT_EQ(mon_state.asm_address, mon_addr_make(MON_SPACE_DISK8, 0x0501));
}

// Every opcode: its disassembly, read back as the grammar would deliver it,
// assembles to the first opcode with the same mnemonic and mode, whose
// disassembly is the same text but for the opcode byte.
TEST_F(Assemble, EveryOpcodeFromItsOwnDisassembly) {
  constexpr uint16_t AT = 0x1000;
  for (int op = 0; op < OPCODE_COUNT; op++) {
    const asm_opcode_info &info = opcode_info(static_cast<uint8_t>(op));
    SCOPED_TRACE(testing::Message() << "opcode $" << std::hex << op << " " << info.mnemonic);
    int length = addressing_mode_length(info.mode);
    // A relative operand is written as its target, zero page ones below $100.
    const uint8_t b1 = info.mode == asm_mode::relative ? 0x10 : 0x34, b2 = 0x12;
    std::string text = mon_disassemble_to_string(C(AT), static_cast<uint8_t>(op), b1, b2);
    char mnemonic[8] = {};
    // The mnemonic is read from column 11 of the line, and %7s leaves room for the terminator in
    // the eight characters.
    ASSERT_EQ(std::sscanf(text.c_str() + 11, "%7s", mnemonic), 1);
    EXPECT_STREQ(mnemonic, info.mnemonic);
    // Three bytes take the full $1234, low byte first in memory, two bytes take $34 alone, and one
    // byte has no operand.
    asm_operand operand{info.mode, length == 3 ? (b2 << 8 | b1) : length == 2 ? b1 : 0};
    // The disassembly of a branch shows its target, $1000 + 2 + $10 = $1012, and the assembler
    // turns that absolute address back into the offset $10.
    if (info.mode == asm_mode::relative) operand = {asm_mode::absolute, AT + 2 + b1};
    mon_start_assembly(C(AT));
    ASSERT_EQ(mon_assemble_instruction(mnemonic, operand), length);
    // Behind a shorter instruction these are leftovers in memory, so the disassembly compared
    // below must not depend on them.
    const std::vector<uint8_t> got = peek(AT, 3);
    // Several opcodes can share a mnemonic and mode, and the assembler takes the lowest. The
    // search stays below op, so when nothing earlier matches, op itself is expected.
    int first = op;
    for (int o = 0; o < op; o++) {
      const asm_opcode_info &other = opcode_info(static_cast<uint8_t>(o));
      if (other.mode == info.mode && std::strcmp(other.mnemonic, info.mnemonic) == 0) {
        first = o;
        break;
      }
    }
    EXPECT_EQ(got[0], first);
    // Skips the two hex digits of the opcode byte, the one part in which such twins differ.
    EXPECT_EQ(mon_disassemble_to_string(C(AT), got[0], got[1], got[2]).substr(2),
              text.substr(2));
  }
}

}  // namespace
}  // namespace mon_test
