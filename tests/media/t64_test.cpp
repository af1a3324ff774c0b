// The T64 reader on images the tests write: header checks, the directory
// walk with and without wrapping, entry sizes and reading an entry's bytes,
// also from a gzip-packed image.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/t64.h"
#include "support/tempdir.h"
#include "zfile_test_support.h"

namespace {

// One directory slot as a test wants it written. Type 0 makes a free slot, and `end` is the
// address after the last byte, so an entry holds `end - start` bytes, counted modulo 65536.
struct entry_spec {
  uint8_t type;
  const char *name;
  uint16_t start, end;
  uint32_t offset;  // 0: right after the directory, entries' data one after the other
};

// Stores the low 16 bits of `v`, low byte first, into a string that must already reach `at + 1`. A
// 32-bit file offset therefore takes two calls, one for each half.
void put16(std::string &s, size_t at, uint32_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// Header and directory; `entries` is the directory size written (0 allowed).
std::string t64_image(const std::vector<entry_spec> &specs, int entries, int used,
                      const char *signature = "C64 tape image file") {
  // The directory gets room for the largest of `entries`, 1 and the number of specs. A header that
  // claims 0 entries with one spec still gives 64 + 32 = 96 bytes, and the loop below never writes
  // past the end.
  const int slots = std::max<int>(entries, 1);
  std::string s(64 + 32 * static_cast<size_t>(std::max<int>(slots, static_cast<int>(specs.size()))), '\0');
  // Copied without its terminator, the rest of the field staying zero. A signature must end before
  // offset 32, where the next header field is written.
  std::memcpy(s.data(), signature, std::strlen(signature));
  put16(s, 32, 0x0100);
  put16(s, 34, static_cast<uint32_t>(entries));
  put16(s, 36, static_cast<uint32_t>(used));
  // File position of the next entry's data. The function writes no data itself: a test appends the
  // bytes to the returned string in the order of the specs.
  uint32_t data = static_cast<uint32_t>(s.size());
  for (size_t i = 0; i < specs.size(); i++) {
    const entry_spec &e = specs[i];
    const size_t at = 64 + 32 * i;
    s[at] = static_cast<char>(e.type);
    s[at + 1] = static_cast<char>(0x82);
    put16(s, at + 2, e.start);
    put16(s, at + 4, e.end);
    const uint32_t offset = e.offset ? e.offset : data;
    put16(s, at + 8, offset & 0xFFFF);
    put16(s, at + 10, offset >> 16);
    // Names are padded with spaces, not zeros, and may be at most 16 characters long, since the
    // copy below has no limit of its own.
    std::memset(s.data() + at + 16, ' ', 16);
    std::memcpy(s.data() + at + 16, e.name, std::strlen(e.name));
    // The cast makes the size wrap as the addresses do: $0100 - $FF00 counts as $0200 bytes, not
    // as a negative number.
    data += static_cast<uint16_t>(e.end - e.start);
  }
  return s;
}

// Since 7 is odd, no value repeats within 256 bytes, so a read that starts at the wrong place or
// skips a byte shows up in the comparison.
std::string bytes(size_t n, int seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; i++) s[i] = static_cast<char>((i * 7 + seed) & 0xFF);
  return s;
}

// Owns at most one open image and the directory its file lives in. TearDown closes whatever
// `image_` holds, so a test that closes the image itself has to null the pointer or it would be
// closed twice.
class T64Test : public ::testing::Test {
 protected:
  void TearDown() override {
    if (image_) tape_image_close(image_);
  }
  // Overwrites both the file and `image_` without closing an earlier image. A second call in the
  // same test needs the first image closed before it.
  tape_image_file *open(const std::string &contents) {
    trel_test::write_file(dir_.file("t.t64"), contents);
    image_ = tape_image_open(dir_.file("t.t64").c_str());
    return image_;
  }
  trel_test::TempDir dir_;
  tape_image_file *image_ = nullptr;
};

TEST_F(T64Test, HeaderChecks) {
  const entry_spec one = {1, "A", 0x0801, 0x0810, 0};
  struct header_case {
    const char *what;
    std::string contents;
    bool accepted;
    int entries;
  };
  // A complete image of 64 + 2 * 32 = 128 bytes to cut from: 106 bytes end inside the second
  // entry, and 63 bytes lack the last one of the header.
  const std::string two = t64_image({one, one}, 2, 2);
  const header_case cases[] = {
      {"plain", t64_image({one}, 1, 1), true, 1},
      {"0 entries read as 1", t64_image({one}, 0, 1), true, 1},
      {"more used than entries", t64_image({one}, 1, 2), false, 0},
      {"short signature, text after it", t64_image({one}, 1, 1, "C64S tape file: anything here"), true, 1},
      {"third signature", t64_image({one}, 1, 1, "C64S tape image file"), true, 1},
      {"unknown signature", t64_image({one}, 1, 1, "C64 tape imago file"), false, 0},
      {"directory cut short", two.substr(0, 64 + 32 + 10), false, 0},
      {"header cut short", two.substr(0, 63), false, 0},
      {"empty file", "", false, 0},
  };
  for (const header_case &c : cases) {
    SCOPED_TRACE(c.what);
    tape_image_file *image = open(c.contents);
    EXPECT_EQ(image != nullptr, c.accepted);
    // A refused image left `image_` null, so there is nothing to close before the next case.
    if (!image) continue;
    EXPECT_EQ(image->header.entries, c.entries);
    // A fresh image has no entry selected; the first search starts from there.
    EXPECT_EQ(image->current, -1);
    EXPECT_STREQ(image->name, dir_.file("t.t64").c_str());
    EXPECT_EQ(tape_image_close(image), 0);
    image_ = nullptr;
  }
  EXPECT_EQ(tape_image_open(dir_.file("missing.t64").c_str()), nullptr);
}

TEST_F(T64Test, NextEntrySkipsFreeEntriesAndWrapsOnce) {
  const std::vector<entry_spec> dir = {
      {1, "A", 0x0801, 0x0802, 0}, {0, "", 0, 0, 0}, {3, "B", 0x0801, 0x0802, 0}, {0, "", 0, 0, 0}};
  // Both programs are one byte long, hence the two bytes appended. The second argument of the
  // search below says whether it may go on from the last slot to the first.
  tape_image_file *image = open(t64_image(dir, 4, 2) + "xy");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(tape_image_next_entry(image, 0), 0);
  EXPECT_EQ(tape_image_next_entry(image, 0), 2);
  EXPECT_EQ(tape_image_next_entry(image, 0), -1);
  EXPECT_EQ(tape_image_next_entry(image, 1), 0);
  EXPECT_EQ(tape_image_current_entry(image), tape_image_entry_at(image, 0));
  // Valid indices are 0 to 3 here. Slot 3 is free, yet seeking to it works: a seek checks the
  // range, not the type.
  EXPECT_EQ(tape_image_entry_at(image, 4), nullptr);
  EXPECT_EQ(tape_image_entry_at(image, -1), nullptr);
  EXPECT_EQ(tape_image_seek_entry(image, 4), -1);
  EXPECT_EQ(tape_image_seek_entry(image, 3), 0);
  EXPECT_EQ(tape_image_rewind(image), 0);
  // Rewinding selects entry 0, unlike opening, which leaves the index at -1.
  EXPECT_EQ(image->current, 0);
  EXPECT_EQ(tape_image_seek_entry(nullptr, 0), -1);
}

TEST_F(T64Test, ADirectoryOfFreeEntriesEndsEvenWithWrap) {
  tape_image_file *image = open(t64_image({{0, "", 0, 0, 0}, {0, "", 0, 0, 0}}, 2, 0));
  ASSERT_NE(image, nullptr);
  // With wrapping allowed and no used slot, a search that only stopped at a match would go round
  // forever. It has to give up after one round.
  EXPECT_EQ(tape_image_next_entry(image, 1), -1);
  EXPECT_EQ(tape_image_current_entry(image), nullptr);
}

TEST_F(T64Test, ReadingAnEntry) {
  const std::vector<entry_spec> dir = {{1, "FIRST", 0x1000, 0x1000 + 200, 0}, {1, "SECOND", 0x2000, 0x2003, 0}};
  tape_image_file *image = open(t64_image(dir, 2, 2) + bytes(200, 1) + "abc");
  ASSERT_NE(image, nullptr);
  uint8_t buffer[300];
  EXPECT_EQ(tape_image_read(image, buffer, 10), -1);  // no current entry
  ASSERT_EQ(tape_image_next_entry(image, 0), 0);
  // Asking for nothing succeeds with 0, while a negative length is an error.
  EXPECT_EQ(tape_image_read(image, buffer, 0), 0);
  EXPECT_EQ(tape_image_read(image, buffer, -1), -1);
  EXPECT_EQ(tape_image_read(image, buffer, 50), 50);
  EXPECT_EQ(tape_image_read(image, buffer + 50, 300), 150);  // only what the entry has left
  EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer), 200), bytes(200, 1));
  // At the end of an entry a read gives -1, not 0, and does not run on into the bytes of the next
  // entry.
  EXPECT_EQ(tape_image_read(image, buffer, 300), -1);
  ASSERT_EQ(tape_image_next_entry(image, 0), 1);
  // Selecting the second entry starts at its first byte. Single bytes and blocks share one
  // position: after the 'a' only 2 of the 3 bytes are left.
  EXPECT_EQ(tape_image_read_byte(image), 'a');
  EXPECT_EQ(tape_image_read(image, buffer, 300), 2);
  EXPECT_EQ(tape_image_read_byte(image), -1);
}

// An entry whose data lies beyond the end of the file reads nothing.
TEST_F(T64Test, EntriesOutsideTheFileAndWrappingSizes) {
  // FAR claims 16 bytes that end at $80000000, one past the largest signed 32-bit offset. WRAP
  // ends below its start.
  const std::vector<entry_spec> dir = {{1, "FAR", 0x1000, 0x1010, 0x7FFFFFF0u}, {1, "WRAP", 0xFF00, 0x0100, 0}};
  tape_image_file *image = open(t64_image(dir, 2, 2));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(tape_image_entry_size(tape_image_entry_at(image, 1)), 0x200u);
  ASSERT_EQ(tape_image_next_entry(image, 0), 0);
  uint8_t buffer[16];
  // The entry still has 16 bytes by its directory size, so the result is 0 for nothing read, not
  // the -1 of a finished entry. The single-byte read has no such distinction and gives -1.
  EXPECT_EQ(tape_image_read(image, buffer, 16), 0);
  EXPECT_EQ(tape_image_read_byte(image), -1);
}

TEST_F(T64Test, ImageWithoutFile) {
  // Kept out of `image_` and released with `tape_image_free`, as no file was ever opened for it.
  tape_image_file *image = tape_image_new();
  EXPECT_EQ(image->current, -1);
  EXPECT_EQ(tape_image_next_entry(image, 1), -1);
  uint8_t b;
  EXPECT_EQ(tape_image_read(image, &b, 1), -1);
  tape_image_free(image);
}

TEST_F(T64Test, OpensAGzipPackedImage) {
  if (!zfile_test::have_program("gzip")) GTEST_SKIP() << "gzip not found";
  const std::vector<entry_spec> dir = {{1, "PACKED", 0x0801, 0x0805, 0}};
  trel_test::write_file(dir_.file("p.t64"), t64_image(dir, 1, 1) + "WXYZ");
  // gzip replaces p.t64 by p.t64.gz, so the plain image is gone and the bytes below can only come
  // from the packed one.
  ASSERT_EQ(zfile_test::run({"gzip", "-f", dir_.file("p.t64")}), 0);
  // Stored straight in `image_`, because `open` would write a new file; TearDown still closes it.
  image_ = tape_image_open(dir_.file("p.t64.gz").c_str());
  ASSERT_NE(image_, nullptr);
  ASSERT_EQ(tape_image_next_entry(image_, 0), 0);
  uint8_t buffer[4];
  ASSERT_EQ(tape_image_read(image_, buffer, 4), 4);
  EXPECT_EQ(std::memcmp(buffer, "WXYZ", 4), 0);
}

}  // namespace
