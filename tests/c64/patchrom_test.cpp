// The Kernal ROM patcher: the revision text, its messages, applying a table,
// and the refusal of a revision whose records this build does not carry.
#include "c64/patchrom.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "c64/c64rom.h"
#include "cpu_test_support.h"

namespace {

// Test records with a byte per column that names the column.
const uint8_t one[4][1] = {{0xA0}, {0xA3}, {0xA7}, {0xAD}};
// Rows are the target revisions in the order 0, 3, 67, 4064, and each row holds the record's bytes
// in address order.
const uint8_t two[4][2] = {{0xB0, 0xC0}, {0xB3, 0xC3}, {0xB7, 0xC7}, {0xBD, 0xCD}};
// This record rewrites the revision byte itself: $43 is 67, and $64, or 100, is what the 4064
// column stores.
const uint8_t rev[4][1] = {{0x00}, {0x03}, {0x43}, {0x64}};
// The first field is the number of bytes per column, and a count of 0 ends the table.
const kernal_patch_record test_table[] = {
    {1, 0xE000, {one[0], one[1], one[2], one[3]}},
    {2, 0xE010, {two[0], two[1], two[2], two[3]}},
    {1, 0xFF80, {rev[0], rev[1], rev[2], rev[3]}},
    {0, 0, {nullptr, nullptr, nullptr, nullptr}},
};

class Patcher : public testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < C64_KERNAL_SIZE; i++) c64_kernal_image[i] = static_cast<uint8_t>(i * 7);
    // Every test starts from revision 3, so asking for "3" is the case with nothing to do.
    c64_kernal_image[0xFF80 - 0xE000] = 3;
    std::memcpy(before_, c64_kernal_image, sizeof before_);
  }
  bool unchanged() const { return std::memcmp(before_, c64_kernal_image, sizeof before_) == 0; }
  uint8_t before_[C64_KERNAL_SIZE];
};

TEST_F(Patcher, RevisionTexts) {
  // Null and empty text mean no request. Numbers are decimal with leading zeros allowed, so "64"
  // is not the stored $64, and it is refused as a revision without a column.
  struct {
    const char *text;
    int rc;
    const char *message;  // the whole log, nullptr for none
  } cases[] = {
      {nullptr, 0, ""},
      {"", 0, ""},
      {"3", 0, "Warning: ROM not patched: Already revision #3.\n"},
      {"003", 0, "Warning: ROM not patched: Already revision #3.\n"},
      {"0x43", -1, "Error: Invalid ROM revision `0x43'.\n"},
      {"s x", -1, "Error: Invalid ROM revision `s x'.\n"},
      {"-3", -1, "Error: Invalid ROM revision `-3'.\n"},
      {"5", -1, "Error: Cannot patch ROM to revision #5.\n"},
      {"64", -1, "Error: Cannot patch ROM to revision #64.\n"},
  };
  for (const auto &c : cases) {
    LogCapture log;
    EXPECT_EQ(kernal_patch_apply(test_table, c.text), c.rc) << (c.text ? c.text : "null");
    EXPECT_EQ(log.text(), c.message);
    EXPECT_TRUE(unchanged());
  }
}

TEST_F(Patcher, SxAnd67SelectTheSameColumn) {
  for (const char *text : {"SX", "sx", "Sx", "67"}) {
    // Needed on each pass: the previous one leaves 67 in place, and the patcher would then report
    // that nothing is to be done.
    c64_kernal_image[0xFF80 - 0xE000] = 3;
    ASSERT_EQ(kernal_patch_apply(test_table, text), 0) << text;
    EXPECT_EQ(c64mem_rom_peek(0xE000), 0xA7) << text;
    // The second byte of the two-byte record, which shows that the column is followed beyond its
    // first byte.
    EXPECT_EQ(c64mem_rom_peek(0xE011), 0xC7);
    EXPECT_EQ(c64mem_rom_peek(0xFF80), 0x43);
  }
}

TEST_F(Patcher, AppliesEveryRecordAndLogsIt) {
  LogCapture log;
  ASSERT_EQ(kernal_patch_apply(test_table, "4064"), 0);
  EXPECT_EQ(log.text(),
            "Installing ROM patch for revision #4064:\n"
            "E000 (1 byte)\n"
            "E010 (2 bytes)\n"
            "FF80 (1 byte)\n"
            "Patch installed.\n");
  EXPECT_EQ(c64mem_rom_peek(0xE000), 0xAD);
  EXPECT_EQ(c64mem_rom_peek(0xE010), 0xBD);
  EXPECT_EQ(c64mem_rom_peek(0xE011), 0xCD);
  EXPECT_EQ(c64mem_rom_peek(0xE012), before_[0x12]) << "nothing past the record";
  EXPECT_EQ(c64mem_rom_peek(0xFF80), 0x64);
  // 4064 is not the stored byte 100, so it patches again; 100 is.
  EXPECT_EQ(kernal_patch_apply(test_table, "4064"), 0);
  // A fresh capture, so the messages of the second 4064 run are not part of the comparison.
  LogCapture again;
  EXPECT_EQ(kernal_patch_apply(test_table, "100"), 0);
  EXPECT_EQ(again.text(), "Warning: ROM not patched: Already revision #100.\n");
}

// The records whose bytes are the revisions' own firmware are not carried, so
// every revision is refused whole, before anything is written.
TEST_F(Patcher, IncompleteTableIsRefusedWithoutWriting) {
  // Each record counts as two words plus four columns of its bytes. With 19 records that is 1 + 38
  // + 4 * 166 = 703, so a dropped record or a changed length alters the total.
  int records = 0, words = 1;
  for (const kernal_patch_record *r = kernal_patch_records; r->count > 0; r++) {
    records++;
    words += 2 + 4 * r->count;
    EXPECT_GE(r->address, 0xE000);
  }
  EXPECT_EQ(records, 19);
  EXPECT_EQ(words, 703);
  for (const char *text : {"0", "67", "sx", "100", "4064"}) {
    LogCapture log;
    EXPECT_EQ(kernal_patch_to_revision(text), -1) << text;
    // atoi would turn "sx" into 0, while the message gives the number it stands for. "4064" is
    // reported as typed, not as 100.
    const int number = std::strcmp(text, "sx") == 0 ? 67 : std::atoi(text);
    EXPECT_EQ(log.text(), "Error: Cannot patch ROM to revision #" + std::to_string(number) + ".\n");
    EXPECT_TRUE(unchanged()) << text;
  }
  LogCapture log;
  // The comparison with the image's own revision comes before the refusal, so this request
  // succeeds even with the incomplete table.
  EXPECT_EQ(kernal_patch_to_revision("3"), 0);
  EXPECT_EQ(log.text(), "Warning: ROM not patched: Already revision #3.\n");
}

}  // namespace
