// The monitor's assembler and disassembler in the whole program: a command
// file on standard input assembles a routine at $C000 (one instruction a line
// and several after one "a"), shows it with "d" through a label, meets each
// refusal and error of the assembler, and closes the monitor; BASIC then calls
// the routine, which leaves its marks in RAM.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "boot_dir.h"
#include "support/tempdir.h"

using trel_test::read_file;
using trel_test::TempDir;
using trel_test::write_file;

namespace {

const char *const commands =
    "a c000 lda #$2a\n"
    "sta $c100\n"
    "asl\n"
    "sta $c101\n"
    "rts\n"
    "\n"
    "add_label c100 .mark\n"
    "d c000 c008\n"
    "a c200 lda #$100\n"
    "a c200 bne $c300\n"
    "\n"
    "a c200 lda $10,y\n"
    "jmp $0010\n"
    "\n"
    "a c010 nop : inx\n"
    "d c010 c010\n"
    "x\n";

// What the monitor prints after its first prompt (whose address is wherever
// the machine was at the frame the monitor opened).
const char *const transcript =
    ".c002  .c005  .c006  .c009  .c00a  "
    "(C:$c00a) "
    "(C:$c00a) "
    ".C:c000   A9 2A      LDA #$2A\n"
    ".C:c002   8D 00 C1   STA .mark\n"
    ".C:c005   0A         ASL A\n"
    ".C:c006   8D 01 C1   STA .mark+1\n"
    ".C:c009   60         RTS\n"
    "(C:$c00a) "
    "ERROR -- Immediate argument too large:\n"
    "  a c200 lda #$100\n"
    "              ^\n"
    "(C:$c00a) "
    "Branch offset too large.\n"
    ".c200  "
    "(C:$c00a) "
    "Instruction not valid.\n"
    ".c200  "
    "Instruction not valid.\n"
    ".c200  "
    "(C:$c00a) "
    "(C:$c012) "
    ".C:c010   EA         NOP\n"
    ".C:c011   E8         INX\n"
    "(C:$c012) ";

TEST(MonAsmProgram, AssemblesShowsRefusesAndTheRoutineRuns) {
  TempDir dir;
  std::string exe;
  const std::string missing = program_test::prepare_boot_dir(dir, &exe);
  if (!missing.empty()) GTEST_SKIP() << "test data missing: " << missing;
  write_file(dir.file("script"), "150 monitor\n200 type SYS49152\\n\n300 ram ram.bin\n300 quit 0\n");
  write_file(dir.file("commands"), commands);
  ASSERT_EQ(program_test::spawn_in(dir, {exe}, {"TREL_HOST=headless", "TREL_SCRIPT=" + dir.file("script")},
                                   dir.file("commands")),
            0)
      << read_file(dir.file("stderr"));
  const std::string out = read_file(dir.file("stdout"));
  const size_t open = out.find("\n** Monitor\n(C:$");
  ASSERT_NE(open, std::string::npos) << out;
  const size_t first_command = out.find(") ", open) + 2;
  // Then the monitor is closed: what follows is the program's own farewell.
  EXPECT_EQ(out.substr(first_command, std::strlen(transcript)), transcript) << out;
  const std::string ram = read_file(dir.file("ram.bin"));
  ASSERT_EQ(ram.size(), 65536u);
  EXPECT_EQ(ram.substr(0xC000, 10), std::string("\xA9\x2A\x8D\x00\xC1\x0A\x8D\x01\xC1\x60", 10));
  EXPECT_EQ(ram.substr(0xC010, 2), "\xEA\xE8");
  EXPECT_EQ(ram.substr(0xC200, 3), std::string(3, '\0'));  // every refusal wrote nothing
  // The routine ran from BASIC.
  EXPECT_EQ(ram.substr(0xC100, 2), "\x2A\x54");
}

}  // namespace
