// Palette files: reading along the search path, the refusals with their
// messages (the palette left as it was), and writing and reading back.
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/log.h"
#include "core/palette.h"
#include "core/sysfile.h"
#include "support/tempdir.h"
#include "vicii/vicii_draw.h"

using trel_test::read_file;
using trel_test::TempDir;
using trel_test::write_file;

namespace {

// Builds n valid entries with comment and blank lines among them, and with hex digits in both
// cases, all of which the reader must cope with. Entry 2 becomes "1e FD 02 2". A 17th entry is
// valid too, "f0 EF 10 0", so a file with it can be refused for its count alone.
std::string sixteen_lines(int n = 16) {
  std::string s = "# comment\n\n";
  for (int i = 0; i < n; i++) {
    char line[64];
    std::snprintf(line, sizeof line, "%02x %02X %02X %X\n# between\n", i * 15, 255 - i, i, i & 15);
    s += line;
  }
  return s;
}

class PaletteTest : public ::testing::Test {
 protected:
  TempDir dir_;
  // A temporary stream that takes the log during a test, so that messages can be read back.
  FILE *log_ = nullptr;
  // Owned by the fixture, made anew for each test and deleted in TearDown.
  colour_palette *p_ = nullptr;

  void SetUp() override {
    system_file_path_set(dir_.path().c_str());
    log_ = std::tmpfile();
    log_use_stream(log_);
    p_ = palette_new(16, vicii_palette_names);
    // A pattern unlike any entry the tests write, which untouched() later looks for.
    for (int i = 0; i < 16; i++) palette_put_entry(p_, i, 1, 2, 3, 4);
  }
  void TearDown() override {
    // The log is pointed elsewhere before its stream is closed, or a later message would go to a
    // closed file.
    log_use_stream(stderr);
    std::fclose(log_);
    palette_delete(p_);
  }
  // Returns everything logged since SetUp, not just the latest message. The flush makes buffered
  // text readable, and reading through to the end leaves the position where further messages are
  // appended.
  std::string log_text() {
    std::fflush(log_);
    std::rewind(log_);
    std::string s;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, log_)) > 0) s.append(buf, n);
    return s;
  }
  // True while each entry still has the values from SetUp, so it makes sense only in tests that
  // have not stored entries of their own.
  bool untouched() {
    for (int i = 0; i < 16; i++) {
      const palette_entry &e = p_->entries[i];
      if (e.red != 1 || e.green != 2 || e.blue != 3 || e.dither != 4) return false;
    }
    return true;
  }
};

TEST_F(PaletteTest, ReadsSixteenEntriesFoundWithTheExtension) {
  write_file(dir_.file("mine.tpl"), sixteen_lines());
  ASSERT_EQ(palette_read_file("mine", p_), 0);
  EXPECT_EQ(p_->entries[2].red, 30);
  EXPECT_EQ(p_->entries[2].green, 0xFD);
  EXPECT_EQ(p_->entries[15].blue, 15);
  EXPECT_EQ(p_->entries[15].dither, 15);
  // The names come from the table given to palette_new; the file has none, and reading it must
  // leave them in place.
  EXPECT_STREQ(p_->entries[10].name, "Light Red");
  EXPECT_NE(log_text().find("Loading palette `" + dir_.file("mine.tpl") + "'."), std::string::npos);
}

TEST_F(PaletteTest, RefusalsKeepThePalette) {
  struct row {
    const char *name;
    std::string text;
    const char *message;
  } rows[] = {
      {"many", sixteen_lines(17), "many: too many entries."},
      {"few", sixteen_lines(15), "few: too few entries."},
      {"three", "# c\nFF FF FF\n", "three, 2: number expected."},
      {"word", "red 00 00 0\n", "word, 1: number expected."},
      {"big", "\n100 00 00 0\n", "big, 2: invalid value."},
      {"dither", "00 00 00 10\n", "dither, 1: invalid value."},
      {"negative", "-1 00 00 0\n", "negative, 1: invalid value."},
      {"huge", "10000000000000000FF 00 00 0\n", "huge, 1: invalid value."},
      {"garbage", "00 00 00 0 # black\n", "garbage, 1: garbage at end of line."},
      {"empty", "", "empty: too few entries."},
  };
  for (const row &r : rows) {
    write_file(dir_.file(std::string(r.name) + ".tpl"), r.text);
    EXPECT_EQ(palette_read_file(r.name, p_), -1) << r.name;
    // The log still holds the messages of earlier rows. Each expected text starts with its own
    // file's name, so an older message cannot satisfy a later row.
    EXPECT_NE(log_text().find(r.message), std::string::npos) << r.name << "\n" << log_text();
    EXPECT_TRUE(untouched()) << r.name;
  }
  EXPECT_EQ(palette_read_file("missing", p_), -1);
  EXPECT_TRUE(untouched());
}

TEST_F(PaletteTest, LongLinesAndBinaryStayInBounds) {
  std::string junk(5000, 'A');
  junk += "\n";
  // The length is given because the bytes start with a zero; without it the string would end there
  // and be empty.
  junk += std::string("\0\xff\x01\n", 4);
  write_file(dir_.file("junk.tpl"), junk);
  EXPECT_EQ(palette_read_file("junk", p_), -1);
  EXPECT_TRUE(untouched());
}

TEST_F(PaletteTest, ALongCommentIsOneLine) {
  // If the comment were cut at some buffer size, its remainder would start with "c", a hex digit,
  // and be taken for a broken entry.
  write_file(dir_.file("remark.tpl"), "# " + std::string(3000, 'c') + "\n" + sixteen_lines());
  EXPECT_EQ(palette_read_file("remark", p_), 0) << log_text();
  EXPECT_EQ(p_->entries[15].blue, 15);
}

TEST_F(PaletteTest, AnEndlessStreamIsRefused) {
  // The device delivers zeros without end and without a line break. The reader has to look at what
  // the link leads to and refuse before it reads any of it.
  std::filesystem::create_symlink("/dev/zero", dir_.file("zero.tpl"));
  EXPECT_EQ(palette_read_file("zero", p_), -1);
  EXPECT_NE(log_text().find("Cannot read palette `" + dir_.file("zero.tpl") + "': not a regular file."),
            std::string::npos)
      << log_text();
  EXPECT_TRUE(untouched());
}

TEST_F(PaletteTest, WrittenFileReadsBack) {
  // Gives the entries different values in all four components, with the full range from 0 to 255
  // in red and 15 to 0 in dither.
  for (int i = 0; i < 16; i++)
    palette_put_entry(p_, i, static_cast<uint8_t>(i * 17), static_cast<uint8_t>(255 - i),
                      static_cast<uint8_t>(i * 3), static_cast<uint8_t>(15 - i));
  ASSERT_EQ(palette_write_file(dir_.file("out.tpl").c_str(), p_), 0);
  const std::string text = read_file(dir_.file("out.tpl"));
  // Searching backwards from position 0 can match just at the start, so this tests for a prefix.
  // It fixes the header and the first entry, whose name is written as a comment above its numbers.
  EXPECT_EQ(text.rfind("#\n# TREL Palette file\n#\n# Syntax:\n# Red Green Blue Dither\n#\n\n# Black\n00 FF 00 F\n\n", 0), 0u)
      << text;
  // A second palette without names: the reader must not need them, and values left over in the
  // first one cannot hide a failed read.
  colour_palette *q = palette_new(16, nullptr);
  ASSERT_EQ(palette_read_file(dir_.file("out.tpl").c_str(), q), 0);
  for (int i = 0; i < 16; i++) {
    EXPECT_EQ(q->entries[i].red, p_->entries[i].red);
    EXPECT_EQ(q->entries[i].green, p_->entries[i].green);
    EXPECT_EQ(q->entries[i].blue, p_->entries[i].blue);
    EXPECT_EQ(q->entries[i].dither, p_->entries[i].dither);
  }
  palette_delete(q);
  // A palette of 16 takes the indices 0 to 15; the first one past each end is refused, as is a
  // null palette.
  EXPECT_EQ(palette_put_entry(p_, 16, 0, 0, 0, 0), -1);
  EXPECT_EQ(palette_put_entry(p_, -1, 0, 0, 0, 0), -1);
  EXPECT_EQ(palette_put_entry(nullptr, 0, 0, 0, 0, 0), -1);
}

TEST_F(PaletteTest, ShippedDefaultPaletteLoads) {
  const std::string shipped = std::string(TREL_SOURCE_DIR) + "/data/C64/default.tpl";
  EXPECT_EQ(palette_read_file(shipped.c_str(), p_), 0) << log_text();
  // The sum is 0 only if all three components are, so entry 0 has to be pure black.
  EXPECT_EQ(p_->entries[0].red + p_->entries[0].green + p_->entries[0].blue, 0);
  EXPECT_EQ(p_->entries[1].red, 255);
}

}  // namespace
