// The settings registry: lookup, setters, flip, fetch, defaults and saving.
#include "core/resources.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "settings_support.h"

using settings_test::LogCapture;
using settings_test::test_settings;

namespace {

// Checks the registry through real settings: each test calls the resource functions and then looks
// at the static variables in test_settings, at the log or at a saved file. Registry and variables
// are shared by the whole program, so SetUp rebuilds both before each test. That leaves four rows
// in a fixed order, Speed 0, Flag 1, PaletteFile 2 and KernalName 3, and the tests that count rows
// or compare saved lines depend on it.
class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override { test_settings::reset(); }
};

TEST_F(ResourcesTest, NamesIgnoreCaseAndValuesGoThroughSetters) {
  EXPECT_EQ(resource_assign_int("speed", 50), 0);
  EXPECT_EQ(test_settings::speed, 50);
  // A refusal leaves the variable and reports the setter's result.
  EXPECT_LT(resource_assign_int("SPEED", -1), 0);
  EXPECT_EQ(test_settings::speed, 50);
  EXPECT_EQ(resource_kind_of("palettefile"), RES_STRING);
  EXPECT_EQ(resource_kind_of("speed"), RES_INTEGER);
  // An unknown name gives -1, so callers must test for it before treating the result as one of the
  // RES_ kinds.
  EXPECT_EQ(resource_kind_of("Nothing"), -1);
}

TEST_F(ResourcesTest, DecimalValueOfText) {
  struct {
    const char *text;
    int value;
  } cases[] = {{"42", 42}, {"  -12x", -12}, {"+7", 7}, {"abc", 0}, {"", 0}, {"99999999999", 2147483647}};
  // Reading skips leading blanks, takes a sign and stops at the first character that is no digit,
  // so "  -12x" gives -12. Text without a number gives 0, and 99999999999 is held at the largest
  // int.
  for (const auto &c : cases) EXPECT_EQ(resource_text_value(c.text), c.value) << c.text;
  EXPECT_EQ(resource_assign_text("PaletteFile", "vivid"), 0);
  EXPECT_STREQ(test_settings::palette, "vivid");
}

// Stricter than resource_text_value: "  -12x" counts as -12 there but is refused here, since only
// blanks may follow the digits. Too large values are still clamped, not refused.
TEST_F(ResourcesTest, IntegerSettingsTakeOnlyNumbers) {
  struct {
    const char *text;
    int value;  // -5: refused, the setting keeps -5
  } cases[] = {
      {"42", 42},   {" -12 ", -12}, {"+7", 7},      {"\t0", 0},     {"99999999999", 2147483647},
      {"-99999999999", -2147483648}, {"abc", -5},  {"", -5},        {"12x", -5},
      {"  -12x", -5}, {"1 2", -5},   {"0x10", -5},  {"-", -5},       {"+ 1", -5},
  };
  for (const auto &c : cases) {
    // No accepted case yields -5, so finding it afterwards proves that the setter did not store
    // anything.
    test_settings::flag = -5;
    LogCapture log;
    const bool refused = resource_assign_text("Flag", c.text) < 0;
    EXPECT_EQ(test_settings::flag, c.value) << c.text;
    int parsed = 0;
    // The parser on its own must accept and refuse the same texts as the assignment.
    EXPECT_EQ(resource_parse_int(c.text, &parsed) < 0, refused) << c.text;
    if (refused) {
      EXPECT_EQ(log.text(), "Error: Value `" + std::string(c.text) + "' of resource `Flag' is not a number.\n");
    } else {
      EXPECT_EQ(parsed, c.value) << c.text;
      EXPECT_EQ(log.text(), "");
    }
  }
}

TEST_F(ResourcesTest, FlipNegatesAndFetchGivesTheVariable) {
  // Starts from 5 to show that any nonzero value counts as on: the flips give 0 and then 1, not 5
  // again.
  resource_assign_int("Flag", 5);
  int now = -1;
  EXPECT_EQ(resource_flip("flag", &now), 0);
  EXPECT_EQ(now, 0);
  EXPECT_EQ(test_settings::flag, 0);
  EXPECT_EQ(resource_flip("Flag", &now), 0);
  EXPECT_EQ(now, 1);
  resource_value v{};
  ASSERT_EQ(resource_fetch("PaletteFile", &v), 0);
  EXPECT_EQ(v.text, test_settings::palette);  // the same string, not a copy
  ASSERT_EQ(resource_fetch_default("Speed", &v), 0);
  EXPECT_EQ(v.integer, 100);
}

TEST_F(ResourcesTest, UnknownNamesWarn) {
  LogCapture log;
  resource_value v{};
  int place = 0;
  EXPECT_EQ(resource_assign_int("Nope", 1), -1);
  EXPECT_EQ(resource_assign_text("Nope", "1"), -1);
  EXPECT_EQ(resource_flip("Nope", &place), -1);
  EXPECT_EQ(resource_fetch("Nope", &v), -1);
  EXPECT_EQ(resource_fetch_default("Nope", &v), -1);
  EXPECT_EQ(resource_save_named(stdout, "Nope"), -1);
  // The whole log is compared, so each failed call must add exactly one warning, in the order of
  // the calls.
  EXPECT_EQ(log.text(),
            "Warning: Trying to assign value to unknown resource `Nope'.\n"
            "Warning: Trying to assign value to unknown resource `Nope'.\n"
            "Warning: Trying to toggle boolean value of unknown resource `Nope'.\n"
            "Warning: Trying to read value from unknown resource `Nope'.\n"
            "Warning: Trying to read value from unknown resource `Nope'.\n"
            "Warning: Trying to save unknown resource 'Nope'\n");
}

TEST_F(ResourcesTest, GrowsPastTheFirstRoomAndKeepsOrder) {
  // Static, because the rows point at these variables and name strings and stay registered after
  // the test body returns.
  static int values[150];
  static resource_row rows[151];
  static std::string names[150];
  for (int i = 0; i < 150; i++) {
    names[i] = "Row" + std::to_string(i);
    rows[i] = resource_int(names[i].c_str(), i, &values[i], [](int) { return 0; });
  }
  rows[150] = RESOURCE_END;
  resource_table_register(rows);
  // The four rows from SetUp plus 150 new ones; Row0 lands at index 4 and Row149 at 153.
  ASSERT_EQ(resource_count(), 154);
  for (int i = 0; i < 150; i++) EXPECT_EQ(resource_find(names[i].c_str()), 4 + i);
}

// A lookup stops at the first Flag row, so the assignment leaves the second row's setter uncalled.
// Applying defaults goes row by row instead: flag returns from 3 to 0 and second becomes 9.
TEST_F(ResourcesTest, TwiceRegisteredNameUsesItsFirstRowButDefaultsVisitBoth) {
  static int second = 0;
  static int second_calls = 0;
  static const resource_row again[] = {
      resource_int("Flag", 9, &second, [](int v) {
        second_calls++;
        second = v;
        return 0;
      }),
      RESOURCE_END,
  };
  resource_table_register(again);
  resource_assign_int("flag", 3);
  EXPECT_EQ(test_settings::flag, 3);
  EXPECT_EQ(second_calls, 0);
  // A refusing setter does not stop the walk.
  test_settings::speed_calls = 0;
  resource_apply_defaults();
  EXPECT_EQ(test_settings::flag, 0);
  EXPECT_EQ(second, 9);
  EXPECT_EQ(test_settings::speed_calls, 1);
}

TEST_F(ResourcesTest, SavedLines) {
  FILE *f = std::tmpfile();
  resource_assign_int("Speed", -0);
  resource_assign_string("PaletteFile", nullptr);
  for (int i = 0; i < resource_count(); i++) resource_save_row(f, i);
  // The stream was just written, and C requires a reposition before reading from it.
  std::rewind(f);
  char buf[256] = {};
  size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  // Integers are saved bare and strings in quotes; a null string leaves nothing after the equals
  // sign, which keeps it apart from an empty quoted one.
  EXPECT_EQ(std::string(buf, n), "Speed=0\nFlag=0\nPaletteFile=\nKernalName=\"kernal\"\n");
}

}  // namespace
