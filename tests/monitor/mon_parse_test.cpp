// The command grammar through a recording stand-in for the operations: which
// operation each command form calls and with what, when it runs, expressions,
// conditions, data lists, assembly mode and the syntax error reports.
#include "monitor/mon_parse.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "grammar_recorder.h"

namespace {

using trel_test::GrammarRecorder;

// Puts a newline after the last call too, so an empty list gives "" and a single comparison checks
// the calls, their arguments, their order and that nothing else was called.
std::string joined(const std::vector<std::string> &calls) {
  std::string text;
  for (const std::string &call : calls) text += call + "\n";
  return text;
}

struct line_case {
  const char *line;
  const char *calls;  // one line each
  // A row that leaves this out still checks it: the line must then print nothing.
  const char *output = "";
};

// Adds nothing to the base; it lets the groups of rows below share one test body.
class GrammarForms : public ::testing::TestWithParam<line_case> {};

TEST_P(GrammarForms, CallTheirOperation) {
  const line_case &c = GetParam();
  // A new recorder for each row, because recorded calls and assembly mode outlast a line: after "a
  // 1000" the next row would be read as an instruction.
  GrammarRecorder rec;
  rec.labels[".loop"] = 0x2000;
  rec.run(c.line);
  EXPECT_EQ(joined(rec.calls), c.calls) << "line: " << c.line;
  EXPECT_EQ(rec.output, c.output) << "line: " << c.line;
}

// An address is recorded as a space digit and four hex digits. The digit is 0 when the line names
// no space and 1, 2 or 3 for c:, 8: and 9:, so "9:1001" becomes 31001; 40000 stands for an address
// that was not given. In a data list a number up to ff gives one byte and a larger one two, low
// byte first, while a string gives its characters: 41 "AB" 1234 becomes 41, 41 42, 34 12.
INSTANTIATE_TEST_SUITE_P(
    Memory, GrammarForms,
    ::testing::Values(
        line_case{"m c000", "display_memory 1 0c000 40000\n"},
        line_case{"M C000", "display_memory 1 0c000 40000\n"},
        line_case{"m", "display_memory 1 40000 40000\n"},
        line_case{"m D 1000 100f", "display_memory 2 01000 0100f\n"},
        line_case{"m B 1000", "display_memory 4 01000 40000\n"},
        line_case{"m c:1000 8:2000", "display_memory 1 11000 22000\n"},
        line_case{"m .loop", "display_memory 1 02000 40000\n"},
        line_case{"i 1000 1004", "display_memory 0 01000 01004\n"},
        line_case{"mc 3000", "display_bitmap 03000 40000 8 8\n"},
        line_case{"ms 3000 303e", "display_bitmap 03000 0303e 24 21\n"},
        line_case{"fill 1000 100f 01 02 03", "fill_memory 01000 0100f [01 02 03]\n"},
        line_case{"> c000 41 \"AB\" 1234", "fill_memory 0c000 40000 [41 41 42 34 12]\n"},
        line_case{"hunt 1000 1003 01 02", "hunt_memory 01000 01003 [01 02]\n"},
        line_case{"h 0 ffff \"ok\" $ffff", "hunt_memory 00000 0ffff [6f 6b ff ff]\n"},
        line_case{"compare 1000 10ff 2000", "compare_memory 01000 010ff 02000\n"},
        line_case{"t 1000 10ff 9:1001", "move_memory 01000 010ff 31001\n"},
        line_case{"io", "show_io\n"},
        line_case{"m 1000; d 1000", "display_memory 1 01000 40000\ndisassemble 01000 40000\n"},
        line_case{"d", "disassemble 40000 40000\n"},
        line_case{"m 1000;", "display_memory 1 01000 40000\n"}));

// Unprefixed numbers are hexadecimal here, so "10-2-3" is 16 - 2 - 3 = 11 and "20/2/2" is 32 / 2 /
// 2 = 8, both grouped from the left. The scanner reads the "+3" of "2+3*4" as one signed decimal
// number, yet the grammar must still add and let the product bind tighter: 2 + 12 = 14. Division
// by zero gives 1, and sums wrap at 32 bits. An argument left out reaches the operation as a value
// of its own, such as -1 for sidefx or no name for bank.
INSTANTIATE_TEST_SUITE_P(
    MachineState, GrammarForms,
    ::testing::Values(
        line_case{"r", "print_registers 0\n"},
        line_case{"r A = 5, PC = c000,SP=+9",
                  "assign_register 0 5\nassign_register 3 49152\nassign_register 4 9\n"},
        line_case{"x", "exit\n"},
        line_case{"quit", "quit\n"},
        line_case{"g 1000", "goto 01000\n"},
        line_case{"~ 300", "print_convert 768\n"},
        line_case{"radix", "radix 0\n"},
        line_case{"rad D", "radix 2\n"},
        line_case{"sidefx", "sidefx -1\n"},
        line_case{"sfx toggle", "sidefx 2\n"},
        line_case{"device 8:", "device 2\n"},
        line_case{"bank", "bank 0 (none)\n"},
        line_case{"bank c: ram", "bank 1 ram\n"},
        line_case{"bank cart", "bank 0 cart\n"},
        line_case{"print 2+3*4", "", "\t14\n"},
        line_case{"print 2 + 3 * 4", "", "\t14\n"},
        line_case{"p (2+3)*4", "", "\t20\n"},
        line_case{"print 7/0", "", "\t1\n"},
        line_case{"print 10-2-3", "", "\t11\n"},
        line_case{"print 20/2/2", "", "\t8\n"},
        line_case{"print 1-2", "", "\t-1\n"},
        line_case{"print $7fffffff+1", "", "\t-2147483648\n"},
        line_case{"up", "", "Going up 1 stack frame(s).\n"},
        line_case{"down 3", "", "Going down 3 stack frame(s).\n"},
        line_case{"]", "", "Not yet.\n"},
        line_case{"system ls -l", "", "SYSTEM COMMAND: ls -l\n"}));

INSTANTIATE_TEST_SUITE_P(
    Checkpoints, GrammarForms,
    ::testing::Values(
        line_case{"break", "list_checkpoints\n"},
        line_case{"trace ;", "list_checkpoints\n"},
        line_case{"break 1000", "add_checkpoint 01000 40000 trace=0 load=0 store=0\n"},
        line_case{"tr 1000 2000", "add_checkpoint 01000 02000 trace=1 load=0 store=0\n"},
        line_case{"watch 1000", "add_checkpoint 01000 40000 trace=0 load=1 store=1\n"},
        line_case{"w load 1000", "add_checkpoint 01000 40000 trace=0 load=1 store=0\n"},
        line_case{"w store 8:1000 8:1010", "add_checkpoint 21000 21010 trace=0 load=0 store=1\n"},
        line_case{"break 1000 if .A == $10",
                  "add_checkpoint 01000 40000 trace=0 load=0 store=0\n"
                  "set_condition 1 (1:.A == 16)\n"},
        line_case{"break 1000 if .A == 1 && .X == 2",
                  "add_checkpoint 01000 40000 trace=0 load=0 store=0\n"
                  "set_condition 1 (((1:.A == 1) && 1:.X) == 2)\n"},
        line_case{"break 1000 if (.A == 1) && (.X >= .Y)",
                  "add_checkpoint 01000 40000 trace=0 load=0 store=0\n"
                  "set_condition 1 ([(1:.A == 1)] && [(1:.X >= 1:.Y)])\n"},
        line_case{"cond 4 if .PC == 1000", "set_condition 4 (1:.PC == 4096)\n"},
        line_case{"delete 10", "delete_checkpoint 10\n"},
        line_case{"del", "delete_checkpoint -1\n"},
        line_case{"delete +12", "delete_checkpoint 12\n"},
        line_case{"enable 1", "switch_checkpoint disabled=0 1\n"},
        line_case{"disable 3", "switch_checkpoint disabled=1 3\n"},
        line_case{"ignore 2", "ignore_checkpoint 2 -1\n"},
        line_case{"ignore 2 (1+1)*5", "ignore_checkpoint 2 10\n"},
        line_case{"command 1 \"m 1000; d\"", "set_command 1 [m 1000; d]\n"},
        line_case{"z", "step -1\n"},
        line_case{"step 3", "step 3\n"},
        line_case{"n", "next -1\n"},
        line_case{"ret", "return\n"}));

// The raw flag is what separates bl and bs from load and save. Label commands take an optional
// space before the name, recorded as 0 when absent, and need no blank after its colon. The
// argument of cd runs to the end of the line, trailing blank included. Block numbers are
// expressions in the default radix: 12 is 18 and 1+1 is 2.
INSTANTIATE_TEST_SUITE_P(
    FilesLabelsDisk, GrammarForms,
    ::testing::Values(
        line_case{"load \"f\" 1000", "load [f] 01000 raw=0\n"},
        line_case{"bl \"f\"", "load [f] 40000 raw=1\n"},
        line_case{"save \"x\" 1000 0fff", "save [x] 01000 00fff raw=0\n"},
        line_case{"bs \"a b\" 1000 1fff", "save [a b] 01000 01fff raw=1\n"},
        line_case{"verify \"v\" 1000", "verify [v] 01000\n"},
        line_case{"record \"r\"", "record [r]\n"},
        line_case{"stop", "stop\n"},
        line_case{"pb \"p\"", "playback [p]\n"},
        line_case{"ll \"l\"", "load_labels 0 [l]\n"},
        line_case{"sl \"s\"", "save_labels 0 [s]\n"},
        line_case{"ll c: \"x\"", "load_labels 1 [x]\n"},
        line_case{"sl 8: \"x\"", "save_labels 2 [x]\n"},
        line_case{"ll 9:\"y z\"", "load_labels 3 [y z]\n"},
        line_case{"shl 8:", "show_labels 2\n"},
        line_case{"shl", "show_labels 0\n"},
        line_case{"al c:1000 .start", "add_label 11000 [.start]\n"},
        line_case{"dl 9: .start", "remove_label 3 [.start]\n"},
        line_case{"dump \"d\"", "dump [d]\n"},
        line_case{"undump \"u\"", "undump [u]\n"},
        line_case{"cd /tmp/x y ", "cd [/tmp/x y ]\n"},
        line_case{"@i0", "disk [i0]\n"},
        line_case{"br 12 0", "block write=0 18 0 40000\n"},
        line_case{"bw 12 1+1 c000", "block write=1 18 2 0c000\n"}));

// The operand's size picks the mode: $10 fits in a byte and gives zp, while $0110 is 272 and gives
// abs,y. "asl a" and "asl" are kept apart as accumulator and implied. A colon joins instructions
// into a list, and one instruction may also end in a colon with nothing after it. Instructions are
// passed on one by one, after start_assembly has set the address.
INSTANTIATE_TEST_SUITE_P(
    Assembly, GrammarForms,
    ::testing::Values(
        line_case{"a 1000", "start_assembly 01000\n"},
        line_case{"a 1000 lda #$01", "start_assembly 01000\nassemble lda immediate 1\n"},
        line_case{"a 8:1000 lda #1 : ldx #2 : rts",
                  "start_assembly 21000\nassemble lda immediate 1\nassemble ldx immediate 2\n"
                  "assemble rts implied 0\n"},
        line_case{"a 1000 nop :", "start_assembly 01000\nassemble nop implied 0\n"},
        line_case{"a 1000 lda $10,x : sta ($20),y : jmp ($1000) : lda ($10,x) : asl a : asl",
                  "start_assembly 01000\nassemble lda zp,x 16\nassemble sta (zp),y 32\n"
                  "assemble jmp ind 4096\nassemble lda (zp,x) 16\nassemble asl accumulator 0\n"
                  "assemble asl implied 0\n"},
        line_case{"a 1000 lda $0110,y : ldx $10,y : lda 10 : lda $1234 : lda $1234,x : lda #a",
                  "start_assembly 01000\nassemble lda abs,y 272\nassemble ldx zp,y 16\n"
                  "assemble lda zp 16\nassemble lda abs 4660\nassemble lda abs,x 4660\n"
                  "assemble lda immediate 10\n"},
        line_case{"a .loop", "start_assembly 02000\n"}));

TEST(Grammar, AssemblyModeStaysOnAfterOneInstructionAndEndsAfterAList) {
  // One recorder runs the whole sequence, because the mode that one line leaves behind decides how
  // the next is read.
  GrammarRecorder rec;
  rec.run("a 1000 lda #$01");
  EXPECT_EQ(rec.assembly_mode, 1);
  rec.run("sta $d020");
  rec.run("inx");
  EXPECT_EQ(rec.assembly_mode, 1);
  // An empty line is how the user leaves assembly mode; it calls no operation, so it leaves no
  // trace in the calls compared below.
  rec.run("");
  EXPECT_EQ(rec.assembly_mode, 0);
  rec.run("a 1000 lda #1 : rts");
  EXPECT_EQ(rec.assembly_mode, 0);
  // The colon alone makes this a list, so the mode ends although only one instruction was given.
  rec.run("a 1000 lda #1 :");
  EXPECT_EQ(rec.assembly_mode, 0);
  EXPECT_EQ(joined(rec.calls),
            "start_assembly 01000\nassemble lda immediate 1\nassemble sta abs 53280\n"
            "assemble inx implied 0\nstart_assembly 01000\nassemble lda immediate 1\n"
            "assemble rts implied 0\nstart_assembly 01000\nassemble lda immediate 1\n");
  EXPECT_EQ(rec.output, "");
}

TEST(Grammar, CheckpointNumbersAreDecimalWhateverTheRadix) {
  GrammarRecorder rec;
  // In binary the digits 10 would mean 2, so a number read by the radix would show up as a wrong
  // checkpoint.
  rec.default_radix = MON_RADIX_BIN;
  rec.run("delete 10");
  rec.run("enable 19");
  rec.default_radix = MON_RADIX_HEX;
  // The same digits are read twice on one line: the checkpoint number stays 10, while the count
  // follows the hexadecimal radix and becomes 16.
  rec.run("ignore 10 10");
  EXPECT_EQ(joined(rec.calls),
            "delete_checkpoint 10\nswitch_checkpoint disabled=0 19\nignore_checkpoint 10 16\n");
}

// Digits without a prefix are read in the default radix if they are valid in it, and otherwise in
// the smallest larger base that holds them. With a binary default 10 is 2, 17 is taken as octal 15
// and 19 as decimal 19. A prefix overrides the default, so $10 is 16 even then.
TEST(Grammar, GuessedNumbersFollowTheDefaultRadix) {
  struct radix_case {
    int radix;
    const char *line;
    const char *printed;
  };
  const radix_case cases[] = {
      {MON_RADIX_HEX, "print 10", "\t16\n"},  {MON_RADIX_DEC, "print 10", "\t10\n"},
      {MON_RADIX_OCT, "print 17", "\t15\n"},  {MON_RADIX_OCT, "print 19", "\t19\n"},
      {MON_RADIX_BIN, "print 10", "\t2\n"},   {MON_RADIX_BIN, "print 17", "\t15\n"},
      {MON_RADIX_BIN, "print 19", "\t19\n"},  {MON_RADIX_BIN, "print $10", "\t16\n"},
      {MON_RADIX_DEC, "print &17", "\t15\n"}, {MON_RADIX_DEC, "print %11", "\t3\n"},
  };
  for (const radix_case &c : cases) {
    GrammarRecorder rec;
    rec.default_radix = c.radix;
    rec.run(c.line);
    EXPECT_EQ(rec.output, c.printed) << c.line << " radix " << c.radix;
  }
}

// A condition's register is tied to a space when the line is parsed, here 2 for the default drive.
// The address keeps space digit 0, so the default is left for the operation to apply.
TEST(Grammar, ConditionRegistersBelongToTheDefaultSpace) {
  GrammarRecorder rec;
  rec.default_space = MON_SPACE_DISK8;
  rec.run("break 1000 if .X != 0");
  EXPECT_EQ(joined(rec.calls),
            "add_checkpoint 01000 40000 trace=0 load=0 store=0\nset_condition 1 (2:.X != 0)\n");
}

TEST(Grammar, DataListHoldsAtMost256Bytes) {
  std::string full = "> 1000";
  // Each " 01" adds one byte to the list and three characters to the line; the caret check below
  // relies on that length.
  for (int i = 0; i < MON_DATA_LIST_MAX; i++) full += " 01";
  GrammarRecorder rec;
  rec.run(full);
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_EQ(rec.output, "");

  GrammarRecorder over;
  over.run(full + " 02");
  // The list is refused as a whole: the bytes that did fit are not written either.
  EXPECT_TRUE(over.calls.empty());
  EXPECT_EQ(over.output.substr(0, 23), "ERROR -- Wrong syntax:\n");
  // The caret stands under the byte that did not fit.
  EXPECT_EQ(over.output.substr(over.output.size() - 4), "  ^\n");
  // The search for the newline starts before the report's last one, so it finds the start of the
  // caret's line and the left side is the caret's column. The right side is the two blanks of
  // indent, the full line and the blank before "02": with 256 bytes, 2 + 774 + 1 = 777.
  EXPECT_EQ(over.output.find('^') - over.output.rfind('\n', over.output.size() - 2) - 1,
            2 + full.size() + 1);

  // A string can cross the limit in the middle: 1 + 300 bytes exceed 256, and the text is refused,
  // not cut short.
  GrammarRecorder text;
  text.run("fill 0 ff 1 \"" + std::string(300, 'x') + "\"");
  EXPECT_TRUE(text.calls.empty());
  EXPECT_EQ(text.output.substr(0, 23), "ERROR -- Wrong syntax:\n");
}

// Parentheses are parsed by separate rules in expressions and in conditions, so both print and
// cond are tried. The depth must be bounded, since following 100000 levels down by recursion could
// exhaust the stack, but the bound must lie above what a console line can hold.
TEST(Grammar, ParenthesesNestAsDeepAsAConsoleLineCanHold) {
  auto nested = [](int depth, const std::string &inner) {
    return std::string(static_cast<size_t>(depth), '(') + inner + std::string(static_cast<size_t>(depth), ')');
  };
  GrammarRecorder rec;
  rec.run("print " + nested(MON_LINE_MAX + 1, "7"));
  EXPECT_EQ(rec.output, "\t7\n");
  rec.run("cond 1 if " + nested(MON_LINE_MAX + 1, ".A == 1"));
  // The print line above records no call, only output, so the single call is the condition's.
  ASSERT_EQ(rec.calls.size(), 1u);
  // Deeper lines (not from the console) are refused, not followed down.
  for (const char *inner : {"7", ".A"}) {
    GrammarRecorder deep;
    // The inner text picks the command: a register belongs in a condition, a number in an
    // expression.
    deep.run(std::string(inner[0] == '.' ? "cond 1 if " : "print ") + nested(100000, inner));
    EXPECT_EQ(deep.output.substr(0, 23), "ERROR -- Wrong syntax:\n");
    EXPECT_TRUE(deep.calls.empty());
  }
}

// The whole report of a failing line, and the calls made before the failure.
struct error_case {
  const char *line;
  const char *output;
  // Left out for a line that must fail before it calls any operation.
  const char *calls = "";
};

// Adds nothing to the base; the test below compares the full report, so a row fixes the caret's
// column as well as the message.
class GrammarErrors : public ::testing::TestWithParam<error_case> {};

TEST_P(GrammarErrors, ReportWithCaret) {
  const error_case &c = GetParam();
  GrammarRecorder rec;
  rec.labels[".loop"] = 0x2000;
  rec.assembly_mode = 0;
  rec.run(c.line);
  EXPECT_EQ(rec.output, c.output) << "line: " << c.line;
  EXPECT_EQ(joined(rec.calls), c.calls) << "line: " << c.line;
  // Matters for rows that begin with "a 1000": start_assembly has been called by the time the
  // error is found, and the mode must still be off afterwards.
  EXPECT_EQ(rec.assembly_mode, 0);
}

// The caret's column is the token's column plus the two blanks of indent; for a missing token it
// stands just past the line's end. After a semicolon the columns restart, so in "m 1000; d 1000 x"
// the x counts as column 8 and the caret comes after ten blanks. Operations called before the
// error are not undone. A closing colon is accepted after one instruction but not after a second,
// and an instruction may follow a numeric address but not a label.
INSTANTIATE_TEST_SUITE_P(
    Messages, GrammarErrors,
    ::testing::Values(
        error_case{"m1000", "ERROR -- Bad command:\n  m1000\n  ^\n"},
        error_case{"x 1", "ERROR -- Unexpected token:\n  x 1\n    ^\n"},
        error_case{"r ;", "ERROR -- Unexpected token:\n  r ;\n    ^\n"},
        error_case{"m 1000; d 1000 x",
                   "ERROR -- Unexpected token:\n  m 1000; d 1000 x\n          ^\n",
                   "display_memory 1 01000 40000\n"},
        error_case{"enable", "ERROR -- Checkpoint number expected:\n  enable\n        ^\n"},
        error_case{"delete $10", "ERROR -- Checkpoint number expected:\n  delete $10\n         ^\n"},
        error_case{"print (2+3", "ERROR -- ')' expected:\n  print (2+3\n            ^\n"},
        error_case{"break 1000 if (.A == 1",
                   "ERROR -- ')' expected:\n  break 1000 if (.A == 1\n                        ^\n"},
        error_case{"break 1000 if .A ==",
                   "ERROR -- Compare operation missing an operand:\n  break 1000 if .A ==\n"
                   "                     ^\n"},
        error_case{"break 1000 if .A == (",
                   "ERROR -- Compare operation missing an operand:\n  break 1000 if .A == (\n"
                   "                       ^\n"},
        error_case{"break 1000 if .a == $10",
                   "ERROR -- Wrong syntax:\n  break 1000 if .a == $10\n                ^\n"},
        error_case{"load foo", "ERROR -- Expecting a filename:\n  load foo\n       ^\n"},
        error_case{"ll c: f", "ERROR -- Expecting a filename:\n  ll c: f\n        ^\n"},
        error_case{"load c: \"f\"", "ERROR -- Expecting a filename:\n  load c: \"f\"\n       ^\n"},
        error_case{"m 10000", "ERROR -- Address too large:\n  m 10000\n    ^\n"},
        error_case{"a 1000 lda #$100",
                   "ERROR -- Immediate argument too large:\n  a 1000 lda #$100\n              ^\n",
                   "start_assembly 01000\n"},
        error_case{"command 1 m", "ERROR -- Expecting a string.\n  command 1 m\n            ^\n"},
        error_case{"command 1 \"\"", "ERROR -- Expecting a string.\n  command 1 \"\"\n"
                                     "              ^\n"},
        error_case{"m .nolabel", "ERROR -- Found an undefined label.\n  m .nolabel\n    ^\n"},
        error_case{"brmon", "ERROR -- Wrong syntax:\n  brmon\n       ^\n"},
        error_case{"fill 1000", "ERROR -- Wrong syntax:\n  fill 1000\n           ^\n"},
        error_case{"> 1000 \"\"", "ERROR -- Wrong syntax:\n  > 1000 \"\"\n           ^\n"},
        error_case{"a .loop lda #1", "ERROR -- Unexpected token:\n  a .loop lda #1\n          ^\n"},
        error_case{"a 1000 lda #1 : ldx #2 :",
                   "ERROR -- Wrong syntax:\n  a 1000 lda #1 : ldx #2 :\n                          ^\n",
                   "start_assembly 01000\nassemble lda immediate 1\nassemble ldx immediate 2\n"},
        error_case{"r A = 5, X", "ERROR -- Wrong syntax:\n  r A = 5, X\n            ^\n",
                   "assign_register 0 5\n"},
        error_case{"device", "ERROR -- Wrong syntax:\n  device\n        ^\n"},
        error_case{"system", "ERROR -- Wrong syntax:\n  system\n        ^\n"}));

// A line typed in assembly mode holds one instruction; lists are for the "a" command. The first
// instruction has been assembled when the colon is refused, and stays in the calls.
TEST(GrammarErrorsInAssemblyMode, LeaveAssemblyMode) {
  GrammarRecorder rec;
  rec.assembly_mode = 1;
  rec.run("lda #1 : ldx #2");
  EXPECT_EQ(rec.output, "ERROR -- Wrong syntax:\n  lda #1 : ldx #2\n         ^\n");
  EXPECT_EQ(rec.assembly_mode, 0);
  // The next line is a command again.
  rec.run("x");
  EXPECT_EQ(joined(rec.calls), "assemble lda immediate 1\nexit\n");
}

// A message carries its own newline, which parts it from the echoed line in the report; text
// without one would run into that line.
TEST(GrammarErrors, MessagesOfEveryCode) {
  EXPECT_STREQ(mon_parse_error_message(mon_parse_error::bad_command), "Bad command:\n");
  EXPECT_STREQ(mon_parse_error_message(mon_parse_error::string_expected), "Expecting a string.\n");
  EXPECT_STREQ(mon_parse_error_message(mon_parse_error::undefined_label),
               "Found an undefined label.\n");
  EXPECT_STREQ(mon_parse_error_message(mon_parse_error::wrong_syntax), "Wrong syntax:\n");
}

}  // namespace
