// Directory listings of disk images made by cc1541 (skipped when it is not
// installed), of T64 images the test writes, and of broken directory chains.
#include "media/listing.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/tempdir.h"
#include "zfile_test_support.h"

namespace {

// 17 tracks of 21 sectors and sector 0 of track 18 come before it: 358 * 256 = 91648.
constexpr size_t D64_DIR_SECTOR_OFFSET = (17 * 21 + 1) * 256;  // track 18, sector 1

// This has to be a macro used directly in the test body, because GTEST_SKIP returns from the
// function it stands in. The do-while makes it a single statement.
#define REQUIRE_CC1541()                                                              \
  do {                                                                                \
    if (!zfile_test::have_program("cc1541")) GTEST_SKIP() << "cc1541 is not installed"; \
  } while (0)

// Each test gets a fresh object and with it a directory of its own, so the image names can repeat
// between tests.
struct ListingTest : ::testing::Test {
  trel_test::TempDir dir;

  // A file of `size` bytes for cc1541 to write.
  std::string payload(const std::string &name, size_t size) {
    // The contents are irrelevant to a listing; the size alone decides the block count.
    const std::string path = dir.file(name);
    trel_test::write_file(path, std::string(size, '\x01'));
    return path;
  }

  // Runs cc1541 with the arguments on the image; the image's path.
  std::string make_image(const std::string &name, std::vector<std::string> args) {
    const std::string image = dir.file(name);
    // The argument list is taken by value, so the program name can go in front and the image path
    // at the end without touching the caller's list.
    args.insert(args.begin(), "cc1541");
    args.push_back(image);
    // A failed run is recorded but does not stop the test here: the fatal ASSERT form cannot be
    // used in a function that returns a value.
    EXPECT_EQ(zfile_test::run(args), 0);
    return image;
  }

  // A D64 with a closed PRG, an unclosed SEQ, a locked PRG and a deleted file.
  std::string four_files() {
    // At 254 bytes to a block, 600 bytes take 3 blocks, 300 take 2, 10 take 1 and 762 take exactly
    // 3.
    return make_image("four.d64",
                      {"-n", "test disk", "-i", "ab 2a", "-f", "first", "-w", payload("a", 600), "-T",
                       "SEQ", "-O", "-f", "open seq", "-w", payload("b", 300), "-P", "-f", "locked",
                       "-w", payload("c", 10), "-T", "DEL", "-f", "gone", "-w", payload("d", 254 * 3)});
  }
};

// Copies the text and frees the C string, which belongs to the caller. The listing itself stays
// valid.
std::string text_of(const dir_listing *listing) {
  char *text = dirlist_to_text(listing);
  if (text == nullptr) return "(none)";
  std::string s = text;
  std::free(text);
  return s;
}

// Takes over the listing and frees it, so it must be the last use of the pointer. A null listing
// becomes "(none)", which lets a failed read show up as a plain text difference.
std::string listing_text(dir_listing *listing) {
  std::string s = listing ? text_of(listing) : "(none)";
  dirlist_free(listing);
  return s;
}

TEST_F(ListingTest, D64WithOpenLockedAndDeletedFiles) {
  REQUIRE_CC1541();
  dir_listing *listing = dirlist_read_disk_image(four_files().c_str());
  ASSERT_NE(listing, nullptr);
  // The fields keep the upper-case form of the disk's characters; the conversion to text is what
  // turns them into lower case.
  EXPECT_STREQ(listing->disk_id, "AB 2A");
  ASSERT_NE(listing->first, nullptr);
  EXPECT_STREQ(listing->first->type_text, " PRG ");
  // The star marks the file that was never closed, and the "<" on the next entry marks the locked
  // one.
  EXPECT_STREQ(listing->first->next->type_text, "*SEQ ");
  EXPECT_STREQ(listing->first->next->next->type_text, " PRG<");
  EXPECT_EQ(listing->first->next->prev, listing->first);
  // 664 blocks besides the directory track, 3 + 2 + 1 + 3 used.
  EXPECT_EQ(listing->blocks_free, 664 - 9);
  // The entries are gone after this call, so the checks on single fields have to come before it.
  EXPECT_EQ(listing_text(listing),
            "0 \"test disk       \" ab 2a\n"
            "3     \"first\"             prg \n"
            "2     \"open seq\"         *seq \n"
            "1     \"locked\"            prg<\n"
            "3     \"gone\"              del \n"
            "655 BLOCKS FREE.\n");
}

// Tracks 36-40 hold nothing a save could use: the free count leaves them out.
TEST_F(ListingTest, FortyTrackD64CountsOnlyTheTracksASaveCanUse) {
  REQUIRE_CC1541();
  // 254 bytes fill exactly one block, leaving 664 - 1 = 663. Counting the five extra tracks of 17
  // sectors would add 85 to that.
  const std::string image = make_image("forty.d64", {"-4", "-n", "forty", "-f", "one", "-w", payload("a", 254)});
  EXPECT_EQ(listing_text(dirlist_read_disk_image(image.c_str())),
            "0 \"forty           \" 00 2a\n"
            "1     \"one\"               prg \n"
            "663 BLOCKS FREE.\n");
}

TEST_F(ListingTest, D81) {
  REQUIRE_CC1541();
  // 2000 bytes need 8 blocks, since 7 hold only 1778. An empty D81 has 3160 free, so 3152 remain.
  const std::string image =
      make_image("disk.d81", {"-n", "eighty one", "-i", "81 3d", "-f", "prog", "-w", payload("a", 2000)});
  EXPECT_EQ(listing_text(dirlist_read_disk_image(image.c_str())),
            "0 \"eighty one      \" 81 3d\n"
            "8     \"prog\"              prg \n"
            "3152 BLOCKS FREE.\n");
}

// The free count is the one the BAM stores; cc1541 leaves the counts of the
// second side in 18/0 at zero, so only the first side's free blocks show.
TEST_F(ListingTest, D71CountsTheStoredFreeBlocks) {
  REQUIRE_CC1541();
  // The file takes 3 of the first side's 664 blocks, which gives the 661 below.
  const std::string image = make_image("disk.d71", {"-n", "two sides", "-f", "prog", "-w", payload("a", 600)});
  EXPECT_EQ(listing_text(dirlist_read_disk_image(image.c_str())),
            "0 \"two sides       \" 00 2a\n"
            "3     \"prog\"              prg \n"
            "661 BLOCKS FREE.\n");
}

TEST_F(ListingTest, EmptyImageAndGzipPackedImage) {
  REQUIRE_CC1541();
  const std::string image = make_image("empty.d64", {"-n", "blank"});
  const std::string expected = "0 \"blank           \" 00 2a\n(Empty image.)\n664 BLOCKS FREE.\n";
  EXPECT_EQ(listing_text(dirlist_read_disk_image(image.c_str())), expected);
  // The plain image has already been checked by now; only the packed half is skipped.
  if (!zfile_test::have_program("gzip")) GTEST_SKIP() << "gzip is not installed";
  // gzip replaces the image with a file of the same name plus ".gz", so the next read can only
  // come from the packed one.
  ASSERT_EQ(zfile_test::run({"gzip", image}), 0);
  EXPECT_EQ(listing_text(dirlist_read_disk_image((image + ".gz").c_str())), expected);
  // Reading the packed image must not leave a compressed file open in the zfile layer.
  EXPECT_EQ(zfile_open_count(), 0);
}

// Directory chains that come back to a sector already read give no listing.
TEST_F(ListingTest, LoopingDirectoryChainGivesNone) {
  REQUIRE_CC1541();
  struct chain_case {
    const char *what;
    uint8_t track, sector;  // the link written into 18/1
  } cases[] = {{"to itself", 18, 1}, {"to the BAM sector and on", 18, 0}, {"outside the disk", 50, 0}};
  // Every case starts from the same intact image, so the link is the one thing that differs.
  const std::string original = trel_test::read_file(four_files());
  for (const chain_case &c : cases) {
    std::string data = original;
    // The first two bytes of a directory sector name the track and sector of the next one.
    data[D64_DIR_SECTOR_OFFSET] = static_cast<char>(c.track);
    data[D64_DIR_SECTOR_OFFSET + 1] = static_cast<char>(c.sector);
    const std::string path = dir.file("loop.d64");
    trel_test::write_file(path, data);
    EXPECT_EQ(dirlist_read_disk_image(path.c_str()), nullptr) << c.what;
  }
}

TEST_F(ListingTest, RefusesFilesThatAreNoDiskImage) {
  const std::string path = dir.file("short.d64");
  // 1000 zero bytes are far too few for a D64 and carry no T64 signature, so the same file serves
  // the disk and the tape reader.
  trel_test::write_file(path, std::string(1000, '\0'));
  EXPECT_EQ(dirlist_read_disk_image(path.c_str()), nullptr);
  EXPECT_EQ(dirlist_read_disk_image(dir.file("missing.d64").c_str()), nullptr);
  EXPECT_EQ(dirlist_read_tape_image(path.c_str()), nullptr);
}

// Stores the low byte first, as the 6502 does: 0x0801 becomes 01 08.
void put16(std::string &s, size_t at, unsigned v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}

TEST_F(ListingTest, T64ListsUsedEntriesAsPrograms) {
  // Tape entries are sized from their addresses and rounded down to whole blocks: 1116 bytes list
  // as 4, and 253 bytes as 0. The entry marked unused must not appear.
  struct entry {
    uint8_t used;
    const char *name;
    unsigned start, end;
  } entries[] = {{1, "GAME", 0x0801, 0x0801 + 254 * 4 + 100}, {0, "FREE", 0x1000, 0x2000},
                 {1, "TINY", 0xC000, 0xC000 + 253}};
  // A 64-byte header and three directory entries of 32 bytes; the file data starts right behind
  // them at 160.
  std::string s(64 + 32 * 3, '\0');
  std::memcpy(s.data(), "C64 tape image file", 19);
  put16(s, 32, 0x0100);
  // Room for three entries, two of them in use.
  put16(s, 34, 3);
  put16(s, 36, 2);
  // The name field is 24 characters wide, but the listing shows only the first 16, so "EXTRA" must
  // be missing from it.
  std::memcpy(s.data() + 40, "MY TAPE         EXTRA   ", 24);
  size_t data = s.size();
  for (size_t i = 0; i < 3; i++) {
    const size_t at = 64 + 32 * i;
    s[at] = static_cast<char>(entries[i].used);
    s[at + 1] = static_cast<char>(0x82);
    put16(s, at + 2, entries[i].start);
    put16(s, at + 4, entries[i].end);
    // The offset fits in 16 bits here, and the upper bytes of its field are already zero. The
    // three offsets come to 160, 1276 and 5372.
    put16(s, at + 8, static_cast<unsigned>(data));
    // Names are padded with spaces, not shifted spaces, which is why the listing keeps the padding
    // inside the quotes.
    std::string name = std::string(entries[i].name) + std::string(16 - std::strlen(entries[i].name), ' ');
    std::memcpy(s.data() + at + 16, name.data(), 16);
    data += entries[i].end - entries[i].start;
  }
  s.resize(data, '\x55');
  const std::string path = dir.file("tape.t64");
  trel_test::write_file(path, s);
  dir_listing *listing = dirlist_read_tape_image(path.c_str());
  ASSERT_NE(listing, nullptr);
  // A tape has no free count; -1 also leaves the BLOCKS FREE line out of the text.
  EXPECT_EQ(listing->blocks_free, -1);
  EXPECT_STREQ(listing->disk_id, "");
  EXPECT_EQ(listing_text(listing),
            "0 \"my tape         \" \n"
            "4     \"game            \"  prg \n"
            "0     \"tiny            \"  prg \n");
}

// The starting state is a valid listing too: it turns into text with an empty title and can be
// freed like one read from an image.
TEST(ListingText, NewListingIsEmptyWithoutFreeBlocks) {
  dir_listing *listing = dirlist_new();
  EXPECT_EQ(listing->blocks_free, -1);
  EXPECT_EQ(listing->first, nullptr);
  EXPECT_EQ(listing_text(listing), "0 \"\" \n(Empty image.)\n");
}

}  // namespace
