// The PETSCII code name tables and the conversion rules over all codes.
#include "core/charset.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The expected names, written out here apart from the converter's own tables:
// control code (or a graphic's low five bits) -> name.
const std::map<int, std::string> kControlNames = {
    {5, "wht"},   {8, "dish"}, {9, "ensh"},  {10, "\n"},   {12, "\f"},   {13, "\n"},
    {14, "swlc"}, {17, "down"}, {18, "rvon"}, {19, "home"}, {20, "del"}, {27, "esc"},
    {28, "red"},  {29, "rght"}, {30, "grn"},  {31, "blu"}};

// Keys are the whole codes 128 to 159, while the table under test holds these names at 32 to 63,
// so code 147 is looked for at index 51. Codes left out here, such as 128 and 143, are expected to
// have an empty name.
const std::map<int, std::string> kHighControlNames = {
    {129, "orng"}, {133, "F1"},   {134, "F3"},   {135, "F5"},   {136, "F7"},   {137, "F2"},
    {138, "F4"},   {139, "F6"},   {140, "F8"},   {141, "sret"}, {142, "swuc"}, {144, "blk"},
    {145, "up"},   {146, "rvof"}, {147, "clr"},  {148, "inst"}, {149, "brn"},  {150, "lred"},
    {151, "gry1"}, {152, "gry2"}, {153, "lgrn"}, {154, "lblu"}, {155, "gry3"}, {156, "pur"},
    {157, "left"}, {158, "yel"},  {159, "cyn"}};

// Indexed by a graphic code's low five bits, so 0xA1 and 0xE1 share entry 1. Entry 0 is compared
// only with the name table itself, since no code that the graphic text test looks up here has all
// five bits clear.
const char *const kGraphicNames[32] = {
    "SHIFT-SPACE", "CBM-K", "CBM-I", "CBM-T",     "CBM-@",       "CBM-G", "CBM-+", "CBM-M",
    "CBM-POUND",   "SHIFT-POUND", "CBM-N", "CBM-Q", "CBM-D",     "CBM-Z", "CBM-S", "CBM-P",
    "CBM-A",       "CBM-E", "CBM-R", "CBM-W",     "CBM-H",       "CBM-J", "CBM-L", "CBM-Y",
    "CBM-U",       "CBM-O", "SHIFT-@", "CBM-F",   "CBM-C",       "CBM-X", "CBM-V", "CBM-B"};

// A code missing from the map gives an empty string, which the name test expects in the table and
// the control text test takes as a cue for the hex form.
std::string name_or_empty(const std::map<int, std::string> &m, int code) {
  auto it = m.find(code);
  return it == m.end() ? "" : it->second;
}

// A rule over a range of codes.
enum class Rule { Same, Const, Xor20, Minus128, Or40, Or80 };
// Both ends belong to the range, so a row for a single code has lo equal to hi. Rules other than
// Const ignore value, and their rows put 0 there.
struct Row {
  int lo, hi;
  Rule rule;
  int value;  // for Const
};

// Gives the expected result for one code: 65 becomes 97 under Xor20, 193 becomes 65 under
// Minus128, and 13 becomes 77 under Or40.
int apply(const Row &r, int c) {
  switch (r.rule) {
    case Rule::Same: return c;
    case Rule::Const: return r.value;
    case Rule::Xor20: return c ^ 0x20;
    case Rule::Minus128: return c - 128;
    case Rule::Or40: return c | 0x40;
    case Rule::Or80: return c | 0x80;
  }
  // Reached only by a value outside the enum. As -1 is also the mark of an empty slot, expand
  // would report such a code as not covered.
  return -1;
}

// Expands rows that must cover 0 to 255 exactly once into a 256-entry table.
std::vector<int> expand(const std::vector<Row> &rows) {
  // No row yields -1, so it can mark the codes that no row has reached yet.
  std::vector<int> table(256, -1);
  for (const Row &r : rows)
    for (int c = r.lo; c <= r.hi; c++) {
      // An overlap is reported without ending the test; the later row then overwrites the slot.
      EXPECT_EQ(table[c], -1) << "code " << c << " covered twice";
      table[c] = apply(r, c);
    }
  for (int c = 0; c < 256; c++) EXPECT_NE(table[c], -1) << "code " << c << " not covered";
  return table;
}

// PETSCII to ASCII without shown controls.
const std::vector<Row> kToAscii = {
    {0, 9, Rule::Const, '.'},     {10, 10, Rule::Const, 10},   {11, 12, Rule::Const, '.'},
    {13, 13, Rule::Const, 10},    {14, 31, Rule::Const, '.'},  {32, 63, Rule::Same, 0},
    {64, 64, Rule::Same, 0},      {65, 95, Rule::Xor20, 0},    {96, 96, Rule::Same, 0},
    {97, 127, Rule::Xor20, 0},    {128, 159, Rule::Const, '.'}, {160, 160, Rule::Const, ' '},
    {161, 191, Rule::Const, '.'}, {192, 223, Rule::Minus128, 0}, {224, 224, Rule::Const, ' '},
    {225, 254, Rule::Const, '.'}, {255, 255, Rule::Const, '~'}};

// PETSCII to ASCII with control codes shown as letters.
const std::vector<Row> kToAsciiShown = {
    {0, 0, Rule::Const, '.'},     {1, 31, Rule::Or40, 0},      {32, 63, Rule::Same, 0},
    {64, 64, Rule::Same, 0},      {65, 95, Rule::Xor20, 0},    {96, 96, Rule::Same, 0},
    {97, 127, Rule::Xor20, 0},    {128, 159, Rule::Const, '.'}, {160, 160, Rule::Const, ' '},
    {161, 191, Rule::Const, '.'}, {192, 223, Rule::Minus128, 0}, {224, 224, Rule::Const, ' '},
    {225, 254, Rule::Const, '.'}, {255, 255, Rule::Const, '~'}};

// 'A' goes to 65 | 0x80 = 193, 'a' to 97 ^ 0x20 = 65 and '~' to 255, and kToAscii takes these
// three back. Not every code returns: 96 becomes 64, which stays 64 on the way back.
const std::vector<Row> kToPetscii = {
    {0, 64, Rule::Same, 0},        {65, 90, Rule::Or80, 0}, {91, 125, Rule::Xor20, 0},
    {126, 126, Rule::Const, 255},  {127, 255, Rule::Same, 0}};

}  // namespace

TEST(CharsetNames, EveryEntryOfTheNameTable) {
  // The table is three runs of 32: codes 0 to 31, codes 128 to 159, then the graphic names. An
  // unnamed code needs an empty string there, not a null pointer, because std::string cannot be
  // built from null.
  for (int i = 0; i < 32; i++)
    EXPECT_EQ(std::string(petscii_code_names[i]), name_or_empty(kControlNames, i)) << i;
  for (int i = 0; i < 32; i++)
    EXPECT_EQ(std::string(petscii_code_names[32 + i]), name_or_empty(kHighControlNames, 128 + i))
        << 128 + i;
  for (int i = 0; i < 32; i++)
    EXPECT_EQ(std::string(petscii_code_names[64 + i]), kGraphicNames[i]) << i;
}

TEST(CharsetConvert, PetsciiToAsciiOverAllCodes) {
  std::vector<int> plain = expand(kToAscii);
  std::vector<int> shown = expand(kToAsciiShown);
  for (int c = 0; c < 256; c++) {
    EXPECT_EQ(petscii_char_to_ascii(static_cast<uint8_t>(c), 0), plain[c]) << "code " << c;
    EXPECT_EQ(petscii_char_to_ascii(static_cast<uint8_t>(c), 1), shown[c]) << "code " << c;
  }
  // Worked by hand, apart from the Row rules: 13 | 0x40 = 77. With the flag set, both line-end
  // codes turn into letters instead of a newline.
  EXPECT_EQ(petscii_char_to_ascii(13, 1), 'M');
  EXPECT_EQ(petscii_char_to_ascii(10, 1), 'J');
}

TEST(CharsetConvert, AsciiToPetsciiOverAllCodes) {
  std::vector<int> table = expand(kToPetscii);
  for (int c = 0; c < 256; c++)
    EXPECT_EQ(ascii_char_to_petscii(static_cast<uint8_t>(c)), table[c]) << "code " << c;
}

TEST(CharsetConvert, Strings) {
  char lower[] = "hello";
  // Mode 0 goes from ASCII to PETSCII and rewrites the array in place: 'h' is 0x68 ^ 0x20 = 0x48,
  // and 'H' below is 0x48 | 0x80 = 0xC8.
  petscii_convert_string(lower, 0);
  EXPECT_EQ(std::string(lower), "\x48\x45\x4C\x4C\x4F");
  char upper[] = "HELLO";
  petscii_convert_string(upper, 0);
  EXPECT_EQ(std::string(upper), "\xC8\xC5\xCC\xCC\xCF");

  char hi[] = "\x48\x49\x0D";
  // Mode 1 goes the other way and turns 0x0D into a newline; mode 2 shows it as the letter 'M'
  // instead.
  petscii_convert_string(hi, 1);
  EXPECT_EQ(std::string(hi), "hi\n");
  char hi2[] = "\x48\x49\x0D";
  petscii_convert_string(hi2, 2);
  EXPECT_EQ(std::string(hi2), "hiM");

  char same[] = "HeLLo";
  // A mode outside 0 to 2 must leave the text alone, which is why the same array can serve for -1
  // as well.
  petscii_convert_string(same, 3);
  EXPECT_EQ(std::string(same), "HeLLo");
  petscii_convert_string(same, -1);
  EXPECT_EQ(std::string(same), "HeLLo");

  EXPECT_EQ(petscii_char_to_ascii(0xC1, 0), 0x41);
  EXPECT_EQ(petscii_char_to_ascii(0x41, 0), 0x61);
  for (int c = 0x80; c <= 0x9F; c++) EXPECT_EQ(petscii_char_to_ascii(c, 0), '.');
}

TEST(CharsetText, ControlTextOverAllCodes) {
  char expect[32];
  for (int c = 0; c < 256; c++) {
    const char *t = petscii_control_text(0, static_cast<uint8_t>(c));
    // With 1 as the first argument only codes 10, 12 and 13 have a text; the others must give
    // null.
    const char *only = petscii_control_text(1, static_cast<uint8_t>(c));
    // These codes, like 12 below, give the bare character even with 0 as the first argument. They
    // have to skip the general case, which would expect their names in brackets.
    if (c == 10 || c == 13) {
      EXPECT_STREQ(petscii_control_text(0, static_cast<uint8_t>(c)), "\n");
      EXPECT_STREQ(only, "\n");
      continue;
    }
    if (c == 12) {
      EXPECT_STREQ(petscii_control_text(0, 12), "\f");
      EXPECT_STREQ(only, "\f");
      continue;
    }
    EXPECT_EQ(only, nullptr) << c;
    t = petscii_control_text(0, static_cast<uint8_t>(c));
    std::string name;
    // Codes outside the two control ranges keep an empty name and so expect the hex form, as 65
    // does with "($41)".
    if (c < 32) name = name_or_empty(kControlNames, c);
    else if (c >= 128 && c < 160) name = name_or_empty(kHighControlNames, c);
    if (!name.empty()) std::snprintf(expect, sizeof expect, "(%s)", name.c_str());
    else std::snprintf(expect, sizeof expect, "($%02x)", c);
    ASSERT_NE(t, nullptr) << c;
    EXPECT_STREQ(t, expect) << "code " << c;
  }
  EXPECT_STREQ(petscii_control_text(0, 0x93), "(clr)");
  EXPECT_STREQ(petscii_control_text(0, 0x41), "($41)");
  EXPECT_STREQ(petscii_control_text(0, 0x01), "($01)");
  EXPECT_STREQ(petscii_control_text(0, 0xFF), "($ff)");
}

TEST(CharsetText, GraphicTextOverAllCodes) {
  for (int c = 0; c < 256; c++) {
    const char *t = petscii_graphic_text(static_cast<uint8_t>(c));
    if (c == 96) {
      EXPECT_STREQ(t, "(SHIFT-*)");
    } else if (c == 124) {
      EXPECT_STREQ(t, "(CBM--)");
    } else if (c == 127) {
      EXPECT_STREQ(t, "(CBM-*)");
    } else if ((c >= 161 && c <= 191) || (c >= 225 && c <= 254)) {
      // Has to stop the test on null, since the next line builds a std::string from t.
      ASSERT_NE(t, nullptr) << c;
      // For example, 0xE9 is 233, and 233 & 31 = 9 picks SHIFT-POUND.
      EXPECT_EQ(std::string(t), std::string("(") + kGraphicNames[c & 31] + ")") << c;
    } else {
      // Besides the low codes this covers 160, 192 to 224 and 255, which have no graphic text
      // although they lie next to ranges that do.
      EXPECT_EQ(t, nullptr) << "code " << c;
    }
  }
  EXPECT_STREQ(petscii_graphic_text(0xA1), "(CBM-K)");
  EXPECT_STREQ(petscii_graphic_text(0xE9), "(SHIFT-POUND)");
}

TEST(CharsetText, SlashToUnderscore) {
  char t[] = "a/b//c";
  slash_to_underscore(t);
  EXPECT_STREQ(t, "a_b__c");
}
