// The scanner: the tokens of each state, longest match with the first rule
// winning a tie, numbers by their prefix or their digits, and the columns.
#include "monitor/mon_scan.h"

#include <array>
#include <string>

#include <gtest/gtest.h>

namespace {

// Indexed by the token's number less MON_TOKEN_FIRST_NAMED, so the names must keep the order of
// the token constants. A new token in the middle needs its name at the same place, or later tokens
// print under wrong names. Too many names do not compile, but too few leave null pointers at the
// end.
constexpr std::array<const char *, D_NUMBER_GUESS - MON_TOKEN_FIRST_NAMED + 1> token_names = {
"BAD_CMD",
"CONVERT_OP",
"CMD_ENTER_DATA",
"CMD_DISK",
"CMD_ENTER_BIN_DATA",
"CMD_ASSEMBLE",
"CMD_ADD_LABEL",
"CMD_BANK",
"CMD_BLOAD",
"CMD_BLOCK_READ",
"CMD_BREAK",
"CMD_BRMON",
"CMD_BSAVE",
"CMD_BLOCK_WRITE",
"CMD_CHDIR",
"CMD_COMMAND",
"CMD_COMPARE",
"CMD_CONDITION",
"CMD_DISASSEMBLE",
"CMD_DELETE",
"CMD_DEL_LABEL",
"CMD_DEVICE",
"CMD_CHECKPT_ONOFF",
"CMD_DOWN",
"CMD_DUMP",
"CMD_EXIT",
"CMD_FILL",
"CMD_GOTO",
"CMD_HELP",
"CMD_HUNT",
"CMD_TEXT_DISPLAY",
"CMD_IGNORE",
"CMD_IO",
"CMD_LOAD",
"CMD_LOAD_LABELS",
"CMD_MEM_DISPLAY",
"CMD_CHAR_DISPLAY",
"CMD_MOVE",
"CMD_SPRITE_DISPLAY",
"CMD_NEXT",
"CMD_PLAYBACK",
"CMD_PRINT",
"CMD_QUIT",
"CMD_RADIX",
"CMD_RECORD",
"CMD_REGISTERS",
"CMD_RETURN",
"CMD_SAVE",
"CMD_SAVE_LABELS",
"CMD_SHOW_LABELS",
"CMD_SIDEFX",
"CMD_STEP",
"CMD_STOP",
"CMD_SYSTEM",
"CMD_TRACE",
"CMD_UNDUMP",
"CMD_UP",
"CMD_VERIFY",
"CMD_WATCH",
"TRAIL",
"CMD_SEP",
"TOGGLE",
"MEM_OP",
"IF",
"RADIX_TYPE",
"MEM_COMP",
"MEM_DISK8",
"MEM_DISK9",
"LABEL",
"STRING",
"FILENAME",
"R_O_L",
"BANKNAME",
"REGISTER",
"EQUALS",
"COMPARE_OP",
"L_PAREN",
"R_PAREN",
"REG_ASGN_SEP",
"OPCODE",
"REG_A",
"REG_X",
"REG_Y",
"COMMA",
"ARG_IMMEDIATE",
"INST_SEP",
"H_NUMBER",
"D_NUMBER",
"O_NUMBER",
"B_NUMBER",
"B_NUMBER_GUESS",
"O_NUMBER_GUESS",
"D_NUMBER_GUESS",
};

// The tokens of a line (a newline is appended) as text: NAME, NAME=value for
// numbers and the like, NAME'text' for texts, 'c' for a character.
std::string scan(const std::string &line, bool assembly_mode = false) {
  std::string input = line + "\n";
  mon_scanner scanner;
  mon_scan_begin(&scanner, input);
  std::string out;
  for (;;) {
    mon_scan_token t = mon_scan_next(&scanner, assembly_mode);
    // The end token is left out of the text, so an expected string closes with TRAIL, the token of
    // the line's end.
    if (t.token == MON_TOKEN_END) break;
    if (!out.empty()) out += ' ';
    // Numbers below the first named token are character codes, used for characters that no other
    // rule takes.
    if (t.token < MON_TOKEN_FIRST_NAMED) {
      out += '\'';
      out += static_cast<char>(t.token);
      out += '\'';
      continue;
    }
    out += token_names[t.token - MON_TOKEN_FIRST_NAMED];
    // Only what the token carries is shown. A guessed number is shown as its digits, because its
    // value depends on the default radix, which the scanner is not given; the parser settles it
    // later.
    switch (t.token) {
      case H_NUMBER: case D_NUMBER: case O_NUMBER: case B_NUMBER: case TOGGLE: case MEM_OP:
      case RADIX_TYPE: case REGISTER: case COMPARE_OP: case CMD_CHECKPT_ONOFF:
        out += "=" + std::to_string(t.value);
        break;
      case B_NUMBER_GUESS: case O_NUMBER_GUESS: case D_NUMBER_GUESS: case LABEL: case STRING:
      case FILENAME: case R_O_L: case BANKNAME: case OPCODE:
        out += "'" + std::string(t.text) + "'";
        break;
      default:
        break;
    }
  }
  return out;
}

struct scan_case {
  const char *line;
  // Holds for the whole line here, whereas the parser can turn assembly mode on in the middle of
  // one.
  bool assembly;
  const char *tokens;
};

// Adds nothing to the base; the groups of rows below share its one test.
class ScanTest : public ::testing::TestWithParam<scan_case> {};

TEST_P(ScanTest, GivesTokens) {
  const scan_case &c = GetParam();
  EXPECT_EQ(scan(c.line, c.assembly), c.tokens) << "line: " << c.line;
}

// A command word must be followed by a blank or the line's end: "m1000" and "x;" each become one
// BAD_CMD that swallows the rest. Signs such as > and ~ need no blank. Command words are looked
// for at the start of a line and again after CMD_SEP, so "disable" is recognised after the
// semicolon. Enable and disable share a token and differ in its value, 0 or 1.
INSTANTIATE_TEST_SUITE_P(
    CommandWords, ScanTest,
    ::testing::Values(
        scan_case{"m c000", false, "CMD_MEM_DISPLAY H_NUMBER=49152 TRAIL"},
        scan_case{"M C000", false, "CMD_MEM_DISPLAY H_NUMBER=49152 TRAIL"},
        scan_case{"m1000", false, "BAD_CMD TRAIL"},
        scan_case{"x;", false, "BAD_CMD TRAIL"},
        scan_case{">c000 01", false, "CMD_ENTER_DATA H_NUMBER=49152 B_NUMBER_GUESS'01' TRAIL"},
        scan_case{"~300", false, "CONVERT_OP O_NUMBER_GUESS'300' TRAIL"},
        scan_case{"]]", false, "CMD_ENTER_BIN_DATA ']' TRAIL"},
        scan_case{"enable 1; disable 2", false,
                  "CMD_CHECKPT_ONOFF=0 B_NUMBER_GUESS'1' CMD_SEP CMD_CHECKPT_ONOFF=1 "
                  "O_NUMBER_GUESS'2' TRAIL"},
        scan_case{"SHL", false, "CMD_SHOW_LABELS TRAIL"},
        scan_case{"   ", false, "TRAIL"}));

// Digits without a prefix get the smallest base that holds them: 10 binary, 17 octal, 19 decimal,
// while 1a is plainly hexadecimal 26. A lone capital B or D is a radix letter, but b and the
// longer BD are numbers. A prefixed number stops at the first digit its base lacks, so &19 is
// octal 1 and then a separate 9. Values keep their low 32 bits: $ffffffff is -1 and $100000000 is
// 0.
INSTANTIATE_TEST_SUITE_P(
    Numbers, ScanTest,
    ::testing::Values(
        scan_case{"m 10 17 19 1a", false,
                  "CMD_MEM_DISPLAY B_NUMBER_GUESS'10' O_NUMBER_GUESS'17' D_NUMBER_GUESS'19' "
                  "H_NUMBER=26 TRAIL"},
        scan_case{"m $B D b B BD", false,
                  "CMD_MEM_DISPLAY H_NUMBER=11 RADIX_TYPE=2 H_NUMBER=11 RADIX_TYPE=4 H_NUMBER=189 "
                  "TRAIL"},
        scan_case{"m H O", false, "CMD_MEM_DISPLAY RADIX_TYPE=1 RADIX_TYPE=3 TRAIL"},
        scan_case{"m +12 &17 %101 $ + & %", false,
                  "CMD_MEM_DISPLAY D_NUMBER=12 O_NUMBER=15 B_NUMBER=5 '$' '+' '&' '%' TRAIL"},
        scan_case{"m &19 %12", false,
                  "CMD_MEM_DISPLAY O_NUMBER=1 D_NUMBER_GUESS'9' B_NUMBER=1 O_NUMBER_GUESS'2' TRAIL"},
        scan_case{"m $ffffffff $100000000", false, "CMD_MEM_DISPLAY H_NUMBER=-1 H_NUMBER=0 TRAIL"},
        scan_case{"m 10g", false, "CMD_MEM_DISPLAY B_NUMBER_GUESS'10' 'g' TRAIL"}));

// The longest match decides: in "cc:" the number cc beats the space c:, leaving a colon over. A
// label needs a letter after its dot, so ".1" is a dot and a number. An empty string gives no
// token, and one left open runs to the line's end. In "2+3" the "+3" comes as one decimal number,
// so the grammar has to accept a signed number as an addition; a minus is a character by itself.
INSTANTIATE_TEST_SUITE_P(
    NormalState, ScanTest,
    ::testing::Values(
        scan_case{"sidefx on off toggle", false, "CMD_SIDEFX TOGGLE=0 TOGGLE=1 TOGGLE=2 TRAIL"},
        scan_case{"w load store ON", false, "CMD_WATCH MEM_OP=0 MEM_OP=1 RADIX_TYPE=3 'N' TRAIL"},
        scan_case{"m c: C:1 8:2 9:3 cc:", false,
                  "CMD_MEM_DISPLAY MEM_COMP MEM_COMP B_NUMBER_GUESS'1' MEM_DISK8 O_NUMBER_GUESS'2' "
                  "MEM_DISK9 O_NUMBER_GUESS'3' H_NUMBER=204 ':' TRAIL"},
        scan_case{"m .loop .a1_:?@ .1 .", false,
                  "CMD_MEM_DISPLAY LABEL'.loop' LABEL'.a1_:?@' '.' B_NUMBER_GUESS'1' '.' TRAIL"},
        scan_case{"> 0 \"AB cd\" 1 \"\" \"open", false,
                  "CMD_ENTER_DATA B_NUMBER_GUESS'0' STRING'AB cd' B_NUMBER_GUESS'1' "
                  "STRING'open' TRAIL"},
        scan_case{"print (2+3)*4/1-0", false,
                  "CMD_PRINT '(' O_NUMBER_GUESS'2' D_NUMBER=3 ')' '*' O_NUMBER_GUESS'4' '/' "
                  "B_NUMBER_GUESS'1' '-' B_NUMBER_GUESS'0' TRAIL"}));

// The command chooses how its arguments are read. A file name must be quoted and closed, and an
// empty one still gives a token, unlike an empty string in a data list. Text to the line's end
// loses leading blanks but keeps trailing ones. After bank, c is a name and not a number. Register
// names are capitals: ".a" in a condition splits into a dot and the number 10. A condition also
// takes the semicolon as a plain character, so no new command starts there.
INSTANTIATE_TEST_SUITE_P(
    OtherStates, ScanTest,
    ::testing::Values(
        scan_case{"load \"a file\" 1000", false,
                  "CMD_LOAD FILENAME'a file' B_NUMBER_GUESS'1000' TRAIL"},
        scan_case{"load \"\"", false, "CMD_LOAD FILENAME'' TRAIL"},
        scan_case{"sl 8: \"labels\"", false, "CMD_SAVE_LABELS MEM_DISK8 FILENAME'labels' TRAIL"},
        scan_case{"ll C:\"labels\"", false, "CMD_LOAD_LABELS MEM_COMP FILENAME'labels' TRAIL"},
        scan_case{"load file", false, "CMD_LOAD 'f' 'i' 'l' 'e' TRAIL"},
        scan_case{"load \"open", false, "CMD_LOAD '\"' 'o' 'p' 'e' 'n' TRAIL"},
        scan_case{"help  m  ", false, "CMD_HELP R_O_L'm  ' TRAIL"},
        scan_case{"@ i0:x y", false, "CMD_DISK R_O_L'i0:x y' TRAIL"},
        scan_case{"bank c: ram io_2", false, "CMD_BANK MEM_COMP BANKNAME'ram' BANKNAME'io_2' TRAIL"},
        scan_case{"bank 8: c", false, "CMD_BANK MEM_DISK8 BANKNAME'c' TRAIL"},
        scan_case{"r A = $10, PC = 1000,SP=+9", false,
                  "CMD_REGISTERS REGISTER=0 EQUALS H_NUMBER=16 REG_ASGN_SEP REGISTER=3 EQUALS "
                  "B_NUMBER_GUESS'1000' REG_ASGN_SEP REGISTER=4 EQUALS D_NUMBER=9 TRAIL"},
        scan_case{"r a = 1", false, "CMD_REGISTERS 'a' EQUALS B_NUMBER_GUESS'1' TRAIL"},
        scan_case{"break 1 if .A == $10 && (.X >= 2) || .SP != .PC; m", false,
                  "CMD_BREAK B_NUMBER_GUESS'1' IF REGISTER=0 COMPARE_OP=1 H_NUMBER=16 "
                  "COMPARE_OP=7 L_PAREN REGISTER=1 COMPARE_OP=5 O_NUMBER_GUESS'2' R_PAREN "
                  "COMPARE_OP=8 REGISTER=4 COMPARE_OP=2 REGISTER=3 ';' 'm' TRAIL"},
        scan_case{"cond 1 if .a < 1 > 2 <= 3 = 4", false,
                  "CMD_CONDITION B_NUMBER_GUESS'1' IF '.' H_NUMBER=10 COMPARE_OP=4 "
                  "B_NUMBER_GUESS'1' COMPARE_OP=3 O_NUMBER_GUESS'2' COMPARE_OP=6 "
                  "O_NUMBER_GUESS'3' '=' O_NUMBER_GUESS'4' TRAIL"}));

// Three or four letters make an opcode, even when they are also hexadecimal digits: "fade" matches
// both rules at equal length and the opcode wins, while "fade1" is longer as a number, 0xfade1 =
// 1027553. A lone a is the accumulator when the line or the instruction ends after it, and the
// number 10 before a comma or behind #. Command words are not known here, so m is a plain
// character.
INSTANTIATE_TEST_SUITE_P(
    AssemblyState, ScanTest,
    ::testing::Values(
        scan_case{"lda #$01", true, "OPCODE'lda' ARG_IMMEDIATE H_NUMBER=1 TRAIL"},
        scan_case{"add fade fade1 DEC", true,
                  "OPCODE'add' OPCODE'fade' H_NUMBER=1027553 OPCODE'DEC' TRAIL"},
        scan_case{"lda a", true, "OPCODE'lda' REG_A TRAIL"},
        scan_case{"asl A  : lda #a", true,
                  "OPCODE'asl' REG_A INST_SEP OPCODE'lda' ARG_IMMEDIATE H_NUMBER=10 TRAIL"},
        scan_case{"lda a,x", true, "OPCODE'lda' H_NUMBER=10 COMMA REG_X TRAIL"},
        scan_case{"sta ($10,X) : lda (10),y", true,
                  "OPCODE'sta' L_PAREN H_NUMBER=16 COMMA REG_X R_PAREN INST_SEP OPCODE'lda' "
                  "L_PAREN B_NUMBER_GUESS'10' R_PAREN COMMA REG_Y TRAIL"},
        scan_case{"jmp .loop", true, "OPCODE'jmp' LABEL'.loop' TRAIL"},
        scan_case{"m 1000", true, "'m' B_NUMBER_GUESS'1000' TRAIL"},
        scan_case{"", true, "TRAIL"}));

// Error carets are placed by these columns, so the restart after a semicolon is part of how
// reports look.
TEST(ScanColumns, CountFromTheStartOfEachCommand) {
  std::string input = "m 1000; d  1000 x\n";
  mon_scanner scanner;
  mon_scan_begin(&scanner, input);
  std::vector<int> columns;
  for (;;) {
    mon_scan_token t = mon_scan_next(&scanner, false);
    if (t.token == MON_TOKEN_END) break;
    columns.push_back(t.column);
    // The scanner keeps the column of the token it has just returned, where it can still be read
    // afterwards.
    EXPECT_EQ(scanner.token_column, t.column);
  }
  // m 1000 ; then " d  1000 x" restarting at 0, and the line end.
  EXPECT_EQ(columns, (std::vector<int>{0, 2, 6, 1, 4, 9, 10}));
}

TEST(ScanColumns, ContinueWhenAssemblyModeBeginsOnTheLine) {
  std::string input = "a 1000 lda #1\n";
  mon_scanner scanner;
  mon_scan_begin(&scanner, input);
  EXPECT_EQ(mon_scan_next(&scanner, false).token, CMD_ASSEMBLE);
  // Set by the command word itself, before any address has been read and while the caller still
  // passes false for assembly mode.
  EXPECT_TRUE(scanner.assemble_pending);
  EXPECT_EQ(mon_scan_next(&scanner, false).token, B_NUMBER_GUESS);
  // The parser turns assembly mode on once it has the address.
  mon_scan_new_command(&scanner);
  mon_scan_token opcode = mon_scan_next(&scanner, true);
  EXPECT_EQ(opcode.token, OPCODE);
  EXPECT_EQ(opcode.column, 7);
}

// Digits are taken from the front until one is not valid in the base: "129" in octal stops at the
// 9 and gives 1 * 8 + 2 = 10. With no valid digit the result is 0. Large values wrap at 32 bits,
// so 4294967297, which is 2^32 + 1, gives 1.
TEST(ScanNumberValue, TakesTheLongestRunOfValidDigits) {
  EXPECT_EQ(mon_scan_number_value("1234", 10), 1234);
  EXPECT_EQ(mon_scan_number_value("129", 8), 10);
  EXPECT_EQ(mon_scan_number_value("fF", 16), 255);
  EXPECT_EQ(mon_scan_number_value("2", 2), 0);
  EXPECT_EQ(mon_scan_number_value("4294967297", 10), 1);
}

}  // namespace
