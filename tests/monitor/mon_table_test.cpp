// The command table and the help command.
#include "monitor/mon_table.h"

#include <string>

#include <gtest/gtest.h>

#include "grammar_recorder.h"

namespace {

using trel_test::GrammarRecorder;

// Pins some rows by index, so a row inserted or removed ahead of them fails here. The end row sits
// at index MON_COMMAND_ROWS, just past the counted rows.
TEST(CommandTable, HasItsRowsInOrderAndAnEndRow) {
  auto rows = mon_command_table();
  EXPECT_STREQ(rows[0].name, "");
  EXPECT_EQ(rows[0].token, BAD_CMD);
  EXPECT_STREQ(rows[36].name, "m");
  EXPECT_STREQ(rows[59].name, "watch");
  EXPECT_STREQ(rows[59].abbreviation, "w");
  EXPECT_EQ(rows[MON_COMMAND_ROWS].token, MON_TOKEN_END);
  // Every row but the first has a name, and no two share one.
  for (int i = 1; i < MON_COMMAND_ROWS; i++) {
    EXPECT_STRNE(rows[i].name, "") << i;
    // Comparing with the earlier rows covers each pair once; starting at j = 1 leaves out row 0,
    // whose name is empty.
    for (int j = 1; j < i; j++) EXPECT_STRNE(rows[i].name, rows[j].name) << i;
  }
}

TEST(CommandTable, FindsNamesAndAbbreviationsIgnoringCase) {
  struct find_case {
    const char *word;
    const char *name;  // nullptr: not found
  };
  // The whole word has to match: m1000 and mm are not found although m is a command. An empty word
  // is not a miss, as it finds row 0.
  const find_case cases[] = {
      {"m", "m"},         {"M", "m"},           {"x", "exit"},   {"EXIT", "exit"},
      {"?", "help"},      {"t", "move"},        {"c", "compare"}, {"cond", "condition"},
      {"shl", "show_labels"}, {"z", "step"},    {"brmon", "brmon"}, {"m1000", nullptr},
      {"mm", nullptr},    {"", ""},
  };
  for (const find_case &c : cases) {
    int row = mon_find_command(c.word);
    if (!c.name) {
      EXPECT_EQ(row, -1) << c.word;
    } else {
      // Ends the test before a row of -1 could index the table.
      ASSERT_GE(row, 0) << c.word;
      EXPECT_STREQ(mon_command_table()[row].name, c.name) << c.word;
    }
  }
}

TEST(Help, OfOneCommand) {
  GrammarRecorder rec;
  rec.run("help m");
  EXPECT_EQ(rec.output,
            "\nSyntax: m [<data_type>] [<address_opt_range>]\n\n"
            "Display the contents of memory.  If no datatype is given, the default is\n"
            "used.  If only one address is specified, the length of data displayed is\n"
            "based on the datatype.  If no addresses are given, the 'dot' address is\n"
            "used.\n\n");
  GrammarRecorder abbreviated;
  abbreviated.run("? x");
  EXPECT_EQ(abbreviated.output,
            "\nSyntax: exit \nAbbreviation: x\n\nLeave the monitor and return to execution.\n\n");
}

// The name runs to the end of the input, blanks included, so the trailing space makes `m '
// unknown. A known command without help text gets its own message.
TEST(Help, OfCommandsWithoutHelpOrUnknown) {
  GrammarRecorder rec;
  rec.run("help brmon");
  rec.run("help nothing");
  rec.run("help m ");
  EXPECT_EQ(rec.output,
            "No help available for `brmon'\nCommand `nothing' unknown.\nCommand `m ' unknown.\n");
}

TEST(Help, ListsTheCommandsTwoToALine) {
  GrammarRecorder rec;
  rec.run("help");
  const std::string &out = rec.output;
  const std::string head = "\nAvailable commands are:\n\n";
  ASSERT_EQ(out.substr(0, head.size()), head);
  // The first name of a line is padded to 40 characters, here one character and 39 spaces; the
  // second is followed directly by the newline.
  const std::string first_lines = "~" + std::string(39, ' ') + ">\n" + "@" +
                                  std::string(39, ' ') + "]\n" + "a" + std::string(39, ' ') +
                                  "add_label (al)\n";
  EXPECT_EQ(out.substr(head.size(), first_lines.size()), first_lines);
  ASSERT_GE(out.size(), head.size() + 2);
  EXPECT_EQ(out.substr(out.size() - 2), "\n\n");
  // 59 names: 29 full lines and the last name alone, padded, before the end.
  std::string body = out.substr(head.size(), out.size() - head.size() - 2);
  int lines = 0;
  for (char c : body) lines += c == '\n';
  EXPECT_EQ(lines, 29);
  EXPECT_EQ(body.substr(body.size() - 40), "watch (w)" + std::string(31, ' '));
}

// The flag is set before the command runs, so no name is printed, yet the heading and the two
// closing newlines still come.
TEST(Help, StopsWhenTheStopFlagIsSet) {
  GrammarRecorder rec;
  rec.stop = 1;
  rec.run("help");
  EXPECT_EQ(rec.output, "\nAvailable commands are:\n\n\n\n");
}

}  // namespace
