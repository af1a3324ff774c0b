// Command lines typed into the monitor of a whole headless run: the help
// texts, expressions, data lists, the radix, assembly mode with its prompt and
// the syntax error reports with their carets, then the machine goes on to READY.
#include <string>

#include <gtest/gtest.h>

#include "boot_dir.h"
#include "support/tempdir.h"

namespace {

using trel_test::read_file;
using trel_test::write_file;

TEST(MonitorGrammarProgram, LinesRunAndErrorsPointAtTheirToken) {
  trel_test::TempDir dir;
  std::string exe;
  const std::string missing = program_test::prepare_boot_dir(dir, &exe);
  if (!missing.empty()) GTEST_SKIP() << "test data missing: " << missing;
  write_file(dir.file("script"), "150 monitor\n300 screen screen.txt\n301 quit 0\n");
  write_file(dir.file("commands"),
             "help m\n"
             "print 2+3*4\n"
             "print (2+3\n"
             "m1000\n"
             "> c000 41 \"AB\" 1234\n"
             "m c000 c004\n"
             "radix D\n"
             "print 10\n"
             "radix H\n"
             "a c100 lda #$01\n"
             "sta $d020\n"
             "\n"
             "d c100 c102\n"
             "m 1000 100f; d 1000 x\n"
             "x 1\n"
             "x\n");
  ASSERT_EQ(program_test::spawn_in(dir, {exe}, {"TREL_HOST=headless", "TREL_SCRIPT=" + dir.file("script")},
                                   dir.file("commands")),
            0)
      << read_file(dir.file("stderr"));
  const std::string out = read_file(dir.file("stdout"));
  const std::string expected[] = {
      "\nSyntax: m [<data_type>] [<address_opt_range>]\n\nDisplay the contents of memory.",
      ") \t14\n",
      ") ERROR -- ')' expected:\n  print (2+3\n            ^\n",
      ") ERROR -- Bad command:\n  m1000\n  ^\n",
      // The data list: $41, the string's two letters, then $1234 low byte first.
      ">C:c000  41 41 42 34  12",
      ") \t10\n",
      // Assembly mode: the prompt shows the assembly address until the empty line.
      ".c102  .c105  (C:$c105) ",
      "LDA #$01\n",
      "STA $D020\n",
      "ERROR -- Unexpected token:\n  m 1000 100f; d 1000 x\n          ^\n",
      ") ERROR -- Unexpected token:\n  x 1\n    ^\n",
  };
  size_t at = out.find("\n** Monitor\n");
  ASSERT_NE(at, std::string::npos) << out;
  for (const std::string &piece : expected) {
    size_t found = out.find(piece, at);
    EXPECT_NE(found, std::string::npos) << "missing, in order: " << piece << "\nin:\n" << out;
    if (found != std::string::npos) at = found + piece.size();
  }
  EXPECT_NE(read_file(dir.file("screen.txt")).find("READY."), std::string::npos);
}

}  // namespace
