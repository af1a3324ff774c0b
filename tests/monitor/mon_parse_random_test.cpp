// Ten thousand random command lines, built from the command language's words
// and from noise, run through the grammar (with the recording stand-in for the
// operations): none may crash or hang, and every error report is well formed.
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "grammar_recorder.h"
#include "monitor/mon_table.h"

namespace {

using trel_test::GrammarRecorder;

constexpr int LINES = 10000;
constexpr int MAX_PIECES = 12;
constexpr unsigned SEED = 6502;

const char *const pieces[] = {
    "1000", "c000", "$10", "+12", "&17", "%101", "10", "17", "19", "ffff", "10000", "0",
    "c:", "8:", "9:", ".loop", ".none", "\"AB\"", "\"", "\"file\"", "on", "off", "toggle",
    "load", "store", "if", "H", "D", "O", "B", ".A", ".X", ".PC", "==", "!=", ">=", "<", "&&",
    "||", "(", ")", "+", "-", "*", "/", ",", ";", ":", "#", "=", "A", "X", "Y", "SP", "a",
    "x", "y", "lda", "sta", "jmp", "nop", "(zp)", "ram", "cart", "\t", "  ",
};

std::string random_line(std::mt19937 &random) {
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  std::string line;
  if (pick(4) == 0) {
    // Noise: any bytes but the line's end and the string's end.
    int length = pick(40);
    for (int i = 0; i < length; i++) {
      char c = static_cast<char>(1 + pick(255));
      line += c == '\n' ? ' ' : c;
    }
    return line;
  }
  auto rows = mon_command_table();
  const mon_command_row &row = rows[1 + pick(MON_COMMAND_ROWS - 1)];
  line = pick(3) == 0 && row.abbreviation[0] ? row.abbreviation : row.name;
  int count = pick(MAX_PIECES);
  for (int i = 0; i < count; i++) {
    line += pick(5) ? " " : "";
    line += pieces[pick(static_cast<int>(std::size(pieces)))];
  }
  return line;
}

// "ERROR -- message\n  line\n" then blanks, "  ^\n", with the caret within the line.
void expect_well_formed(const std::string &line, const std::string &output) {
  size_t report = output.find("ERROR -- ");
  if (report == std::string::npos) return;
  std::string tail = output.substr(report);
  size_t first = tail.find('\n');
  ASSERT_NE(first, std::string::npos) << line;
  std::string echoed = "  " + line + "\n";
  ASSERT_EQ(tail.substr(first + 1, echoed.size()), echoed) << line;
  std::string caret = tail.substr(first + 1 + echoed.size());
  ASSERT_GE(caret.size(), 4u) << line;
  EXPECT_EQ(caret.substr(caret.size() - 4), "  ^\n") << line;
  size_t blanks = caret.size() - 4;
  EXPECT_EQ(caret.find_first_not_of(' '), blanks + 2) << line;
  EXPECT_LE(blanks, line.size()) << line;
}

TEST(GrammarRandomLines, NeitherCrashNorHang) {
  std::mt19937 random(SEED);
  int errors = 0;
  for (int i = 0; i < LINES; i++) {
    GrammarRecorder rec;
    rec.labels[".loop"] = 0x2000;
    rec.assembly_mode = random() % 8 == 0;
    rec.default_radix = 1 + static_cast<int>(random() % 4);
    std::string line = random_line(random);
    rec.run(line);
    if (rec.output.find("ERROR -- ") != std::string::npos) {
      errors++;
      EXPECT_EQ(rec.assembly_mode, 0) << line;
    }
    expect_well_formed(line, rec.output);
    if (HasFailure()) break;
  }
  // Both kinds are there: lines that run and lines that fail.
  EXPECT_GT(errors, LINES / 10);
  EXPECT_LT(errors, LINES);
}

}  // namespace
