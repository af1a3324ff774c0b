// Option matching and the command-line parser.
#include "core/cmdline.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "settings_support.h"

using settings_test::test_settings;

namespace {

int calls = 0;
std::string last_argument;
// SetUp does not clear this one, so it holds the value of the last recorded call, even across
// tests.
void *last_param = nullptr;

// Keeps a copy of the argument, because the words it points into are gone once scan returns. A
// null argument is stored as "(none)", which tells it apart from an empty one.
int record(const char *argument, void *param) {
  calls++;
  last_argument = argument ? argument : "(none)";
  last_param = param;
  return 0;
}

// A negative result makes the parser report the option as not valid and fail the scan.
int refuse(const char *, void *) { return -1; }

class CmdlineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_settings::reset();
    // Twelve rows before the end mark; GrowsPastTheFirstRoom counts on that number. Several names
    // share a beginning on purpose, so that short forms can be ambiguous.
    static const option_row rows[] = {
        // "-soundrate" comes before "-sound": the exact name still wins.
        option_set_arg("-soundrate", "Speed", "<rate>", "Sample rate"),
        option_set_value("-sound", "Flag", 1, "Sound on"),
        option_set_value("+sound", "Flag", 0, "Sound off"),
        option_call("-autostart", record, nullptr, "<name>", "Autostart"),
        option_call("-default", record, nullptr, nullptr, "Defaults"),
        option_set_arg("-directory", "KernalName", "<path>", "Search path"),
        option_call("-drive8type", record, nullptr, "<type>", "Drive type"),
        option_call("-1", record, reinterpret_cast<void *>(1), "<name>", "Tape"),
        option_call("-10", record, reinterpret_cast<void *>(10), "<name>", "Unit 10"),
        option_call("-11", record, reinterpret_cast<void *>(11), "<name>", "Unit 11"),
        option_set_arg("-speed", "Speed", "<percent>", "Speed"),
        option_call("-refuse", refuse, nullptr, nullptr, "Refuses"),
        OPTION_END,
    };
    // Setup has to come before registering, since it empties the table; otherwise rows would pile
    // up from test to test.
    cmdline_setup();
    cmdline_table_register(rows);
    calls = 0;
    last_argument.clear();
  }

  // Runs the parser over the words; the leftovers go to *left.
  int scan(std::vector<std::string> words, std::vector<std::string> *left = nullptr,
           std::string *err = nullptr) {
    // The parser expects the program name as word 0. It is inserted before the pointers are taken,
    // as a later insert could move the strings.
    words.insert(words.begin(), "trel");
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(words.size());
    testing::internal::CaptureStderr();
    int r = cmdline_scan(&argc, argv.data());
    std::string e = testing::internal::GetCapturedStderr();
    if (err) *err = e;
    if (left) {
      left->clear();
      // On success argc no longer counts the program name, so the leftovers are argv[1] up to and
      // including argv[argc]. After a failed scan left stays empty.
      if (r == 0)
        for (int i = 1; i <= argc; i++) left->push_back(argv[static_cast<size_t>(i)]);
    }
    return r;
  }
};

// An exact name wins over longer ones, so "-1" is found despite "-10" and "-11". Otherwise a
// beginning must fit one name only: "-d" fits three and is ambiguous, while "-dr" fits one. Case
// counts, and a word longer than the name does not match.
TEST_F(CmdlineTest, Matching) {
  struct {
    const char *word;
    const char *chosen;  // nullptr: none
    bool ambiguous;
  } cases[] = {
      {"-auto", "-autostart", false},   {"-d", nullptr, true},         {"-so", nullptr, true},
      {"-sound", "-sound", false},      {"+s", "+sound", false},       {"-1", "-1", false},
      {"-soundr", "-soundrate", false}, {"-x", nullptr, false},        {"-Sound", nullptr, false},
      {"-dr", "-drive8type", false},    {"-autostartx", nullptr, false},
  };
  for (const auto &c : cases) {
    bool ambiguous = false;
    const option_row *row = cmdline_find_option(c.word, &ambiguous);
    if (c.chosen) {
      ASSERT_NE(row, nullptr) << c.word;
      EXPECT_STREQ(row->name, c.chosen) << c.word;
    } else {
      EXPECT_EQ(row, nullptr) << c.word;
    }
    EXPECT_EQ(ambiguous, c.ambiguous) << c.word;
  }
}

TEST_F(CmdlineTest, ActionsAndLeftovers) {
  std::vector<std::string> left;
  // "-auto" takes "x.d64" and "-1" takes "-tape-", which makes the two recorded calls. "disk.d64"
  // is neither an option nor an argument, so scanning ends there and the second "-sound" is left
  // over unread.
  ASSERT_EQ(scan({"-auto", "x.d64", "-sound", "-1", "-tape-", "-speed", "50", "disk.d64", "-sound"}, &left),
            0);
  EXPECT_EQ(last_argument, "-tape-");  // an argument is taken as given
  EXPECT_EQ(last_param, reinterpret_cast<void *>(1));
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(test_settings::flag, 1);
  EXPECT_EQ(test_settings::speed, 50);
  EXPECT_EQ(left, (std::vector<std::string>{"disk.d64", "-sound"}));

  ASSERT_EQ(scan({"-sound", "+sound"}, &left), 0);
  EXPECT_EQ(test_settings::flag, 0);  // the later option wins
  EXPECT_TRUE(left.empty());

  ASSERT_EQ(scan({"-default"}, &left), 0);
  EXPECT_EQ(last_argument, "(none)");
  // The earlier scan left 1 here, so null shows that the row's own param was passed on.
  EXPECT_EQ(last_param, nullptr);

  // "--" ends the options and is itself dropped; without it "-x" would be an unknown option. "+-"
  // below does the same.
  ASSERT_EQ(scan({"--", "-x"}, &left), 0);
  EXPECT_EQ(left, std::vector<std::string>{"-x"});
  ASSERT_EQ(scan({"+-", "y"}, &left), 0);
  EXPECT_EQ(left, std::vector<std::string>{"y"});
}

// Messages about a missing or refused argument give the option's full name, even when "-spe" was
// typed, while an ambiguous or unknown word is quoted as typed. "-speed" takes "-1" as its
// argument, and the refusal comes from the value.
TEST_F(CmdlineTest, Errors) {
  struct {
    std::vector<std::string> words;
    const char *message;
  } cases[] = {
      {{"-"}, "Invalid option `-'.\n"},
      {{"+"}, "Invalid option `+'.\n"},
      {{"-d"}, "Option `-d' is ambiguous.\n"},
      {{"-nothing"}, "Unknown option `-nothing'.\n"},
      {{"-speed"}, "Option `-speed' requires a parameter.\n"},
      {{"-spe"}, "Option `-speed' requires a parameter.\n"},
      {{"-speed", "-1"}, "Argument `-1' not valid for option `-speed'.\n"},
      // Not a number: refused, not taken as 0 or as its leading digits.
      {{"-speed", "abc"}, "Argument `abc' not valid for option `-speed'.\n"},
      {{"-speed", "50x"}, "Argument `50x' not valid for option `-speed'.\n"},
      {{"-refuse"}, "Option `-refuse' not valid.\n"},
  };
  for (const auto &c : cases) {
    std::string err;
    // A value that no case passes in, so any change by a refused argument would show.
    test_settings::speed = 7;
    EXPECT_EQ(scan(c.words, nullptr, &err), -1) << c.message;
    EXPECT_EQ(err, c.message);
    EXPECT_EQ(test_settings::speed, 7);
  }
  // Options before the error keep their effect.
  EXPECT_EQ(scan({"-sound", "-nothing"}), -1);
  EXPECT_EQ(test_settings::flag, 1);
}

TEST_F(CmdlineTest, Listing) {
  static const option_row rows[] = {
      option_set_arg("-logfile", "KernalName", "<name>", "Specify log file name"),
      option_set_value("+core", "Flag", 0, "Do not produce core dumps"),
      OPTION_END,
  };
  // Drops the rows that SetUp registered, so that the listing holds just these two.
  cmdline_setup();
  cmdline_table_register(rows);
  testing::internal::CaptureStdout();
  cmdline_list_options();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\nAvailable command-line options:\n\n"
            "-logfile <name>\n\tSpecify log file name\n"
            "+core\n\tDo not produce core dumps\n\n");
}

TEST_F(CmdlineTest, GrowsPastTheFirstRoom) {
  // Static, so the characters behind the c_str pointers given to the rows outlive the loop and the
  // test body.
  static std::string names[120];
  static option_row rows[121];
  for (int i = 0; i < 120; i++) {
    // The closing "x" keeps any name from being the beginning of another: "-opt1x" does not start
    // "-opt11x". It also makes "-opt119" below a short form that fits a single row.
    names[i] = "-opt" + std::to_string(i) + "x";
    rows[i] = option_call(names[i].c_str(), record, nullptr, nullptr, "row");
  }
  rows[120] = OPTION_END;
  cmdline_table_register(rows);
  // The 12 rows from SetUp are still there, as setup was not called again, and the end marks are
  // not counted.
  EXPECT_EQ(cmdline_option_count(), 12 + 120);
  EXPECT_EQ(scan({"-opt119"}), 0);
  EXPECT_EQ(calls, 1);
}

}  // namespace
