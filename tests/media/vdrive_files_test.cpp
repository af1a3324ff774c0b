// The virtual drive's BAM, directory and channels on blank images built
// byte by byte: allocation order and the free count of every layout, the
// directory's growth and its search patterns, the listing's bytes, and
// files written, read, replaced and broken.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/vdrive.h"
#include "support/log_capture.h"
#include "tests/media/vdrive_test_support.h"

using trel_test::LogCapture;
using vdrive_test::blank_image;
using vdrive_test::Drive;
using vdrive_test::layout_1541;
using vdrive_test::layout_1571;
using vdrive_test::layout_1581;
using vdrive_test::sector_at;

namespace {

// Puts a directory entry into slot `slot` of 18/1 of a 1541 image.
void put_entry(std::string &image, int slot, uint8_t type, const std::string &name, int track,
               int sector, int blocks) {
  // A directory sector holds eight entries, so the slot must be 0 to 7; a larger one would land in
  // the next sector of the image.
  uint8_t *e = sector_at(image, DISK_DRIVE_1541, 18, 1) + slot * DIR_ENTRY_SIZE;
  e[DIR_TYPE] = type;
  e[DIR_FIRST_TRACK] = static_cast<uint8_t>(track);
  e[DIR_FIRST_SECTOR] = static_cast<uint8_t>(sector);
  // The pad goes down first and the name over it, so a short name ends at the first pad byte. The
  // name may have at most 16 bytes, because memcpy copies all of it.
  std::memset(e + DIR_NAME, DIR_NAME_PAD, 16);
  std::memcpy(e + DIR_NAME, name.data(), name.size());
  // The block count is stored low byte first: 300 blocks would become 44 and 1.
  e[DIR_BLOCKS_LOW] = static_cast<uint8_t>(blocks & 0xFF);
  e[DIR_BLOCKS_HIGH] = static_cast<uint8_t>(blocks >> 8);
}

// Allocates every block there is from the first on; the tracks in order.
std::vector<int> allocate_all(virtual_drive *drive) {
  // Gets one element per block, not per track, so its size is the number of blocks handed out. The
  // blocks are taken from the drive's own BAM copy, which is used up afterwards.
  std::vector<int> tracks;
  // Both calls share t and s: the first sets them, and the next continues from the block they
  // name, so they must not be changed in between.
  int t = 0, s = 0;
  if (vdrive_alloc_first_block(drive, drive->bam, &t, &s) < 0) return tracks;
  tracks.push_back(t);
  while (vdrive_alloc_next_block(drive, drive->bam, &t, &s) == 0) tracks.push_back(t);
  return tracks;
}

// The search starts on the track below the directory and works down to track 1, then goes on above
// the directory from track 19 up.
TEST(VdriveBam, AllocationOrderOnAnEmpty1541Disk) {
  Drive d;
  ASSERT_EQ(d.attach(blank_image(layout_1541)), 0);
  int t = 0, s = 0;
  ASSERT_EQ(vdrive_alloc_first_block(&d.drive, d.drive.bam, &t, &s), 0);
  EXPECT_EQ(t, 17);
  EXPECT_EQ(s, 0);
  ASSERT_EQ(vdrive_alloc_next_block(&d.drive, d.drive.bam, &t, &s), 0);
  EXPECT_EQ(t, 17);
  EXPECT_EQ(s, 1);
  // A second disk is needed because the first has already given away two blocks and could not
  // reach 664 any more.
  Drive fresh;
  ASSERT_EQ(fresh.attach(blank_image(layout_1541)), 0);
  const std::vector<int> tracks = allocate_all(&fresh.drive);
  ASSERT_EQ(tracks.size(), 664u);
  // Runs of the same track shrink to one element. A track that the allocator left and came back to
  // would show up twice and break the comparison.
  std::vector<int> order;
  for (int track : tracks)
    if (order.empty() || order.back() != track) order.push_back(track);
  std::vector<int> expected;
  // Track 18 is in neither loop, since it is kept for the directory: 683 sectors less its 19 leave
  // the 664 blocks counted above.
  for (int track = 17; track >= 1; track--) expected.push_back(track);
  for (int track = 19; track <= 35; track++) expected.push_back(track);
  EXPECT_EQ(order, expected);
  EXPECT_EQ(vdrive_blocks_free(&fresh.drive), 0);
}

// Checks the free count against what can really be allocated. The numbers leave out the reserved
// tracks: 1366 - 2 * 19 = 1328 on the 1571 and 3200 - 40 = 3160 on the 1581.
TEST(VdriveBam, EveryFreeBlockCanBeAllocatedOnEachLayout) {
  const struct {
    const vdrive_test::blank_layout *layout;
    int free_blocks;
    std::set<int> never;
  } cases[] = {
      {&layout_1541, 664, {18}},
      {&layout_1571, 1328, {18, 53}},
      {&layout_1581, 3160, {40}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.layout->drive_type);
    Drive d;
    ASSERT_EQ(d.attach(blank_image(*c.layout), "x.img"), 0);
    EXPECT_EQ(vdrive_blocks_free(&d.drive), c.free_blocks);
    const std::vector<int> tracks = allocate_all(&d.drive);
    EXPECT_EQ(static_cast<int>(tracks.size()), c.free_blocks);
    for (int t : tracks) EXPECT_EQ(c.never.count(t), 0u) << t;
    EXPECT_EQ(vdrive_blocks_free(&d.drive), 0);
  }
}

TEST(VdriveBam, PlacesOutsideTheLayoutAreNeverTouched) {
  uint8_t bam[VDRIVE_BAM_SIZE];
  // With every bit and count at 0xFF each block looks free, so a refusal can come only from the
  // range check, and a stray write would show as a changed byte.
  std::memset(bam, 0xFF, sizeof bam);
  const struct {
    int type, track, sector;
  } outside[] = {
      {DISK_DRIVE_1541, 0, 0}, {DISK_DRIVE_1541, 43, 0},  {DISK_DRIVE_1541, 1, 21},
      {DISK_DRIVE_1541, 1, -1}, {DISK_DRIVE_1571, 71, 0}, {DISK_DRIVE_1571, 36, 21},
      {DISK_DRIVE_1581, 81, 0}, {DISK_DRIVE_1581, 80, 40}, {DISK_DRIVE_8050, 1, 0},
      {DISK_DRIVE_1541, 255, 255},
  };
  for (const auto &o : outside) {
    // The places lie just past an edge where they can: track 1 of a 1541 has sectors 0 to 20, so
    // 21 is the first one outside. The 8050 entry is refused for its drive type, not for its
    // numbers.
    EXPECT_EQ(bam_allocate_sector(o.type, bam, o.track, o.sector), 0) << o.type << " " << o.track;
    EXPECT_EQ(bam_free_sector(o.type, bam, o.track, o.sector), 0);
  }
  // This has to run before the allocation below, which changes two of these bytes.
  for (uint8_t b : bam) ASSERT_EQ(b, 0xFF);
  // Inside: the bit and the count change together.
  EXPECT_EQ(bam_allocate_sector(DISK_DRIVE_1571, bam, 70, 16), 1);
  // The count of track 70 sits at byte 255 and drops from 255 to 254, which is 0xFE.
  EXPECT_EQ(bam[185 + 70], 0xFE);
  // The bitmap of the second side starts at byte 256 with three bytes a track. Track 70 is the
  // 34th after track 36, and sector 16 is bit 0 of its third byte, so clearing it also gives 0xFE.
  EXPECT_EQ(bam[256 + 3 * 34 + 2], 0xFE);
  // A block that is already taken gives 0 as well, the same answer as a place outside the layout.
  EXPECT_EQ(bam_allocate_sector(DISK_DRIVE_1571, bam, 70, 16), 0);
}

TEST(VdriveDir, PatternsMatchNamesAndTypes) {
  std::string image = blank_image(layout_1541);
  const std::string names[] = {"ABC", "ABCD", "A", "XYZ", "SIXTEEN CHARS!!!"};
  // XYZ is the one SEQ file, so a search by type has exactly one name to find.
  for (int i = 0; i < 5; i++)
    put_entry(image, i, DIR_TYPE_CLOSED | (i == 3 ? FILE_TYPE_SEQ : FILE_TYPE_PRG), names[i], 17, 0, 1);
  Drive d;
  ASSERT_EQ(d.attach(image), 0);
  const struct {
    const char *pattern;
    int type;
    const char *found;
  } cases[] = {
      {"A*", 0, "ABC,ABCD,A,"},
      {"A?C", 0, "ABC,"},
      {"*", 0, "ABC,ABCD,A,XYZ,SIXTEEN CHARS!!!,"},
      {"*", FILE_TYPE_SEQ, "XYZ,"},
      {"SIXTEEN CHARS!!!", 0, "SIXTEEN CHARS!!!,"},
      {"SIXTEEN CHARS!!", 0, ""},
      {"ABCDE", 0, ""},
  };
  for (const auto &c : cases) {
    // The pattern is passed with its length, and type 0 accepts every file type. Without a
    // wildcard the whole name must fit: 15 of the 16 characters find nothing.
    vdrive_dir_find_first(&d.drive, reinterpret_cast<const uint8_t *>(c.pattern),
                          static_cast<int>(std::strlen(c.pattern)), c.type);
    std::string found;
    // The drive itself keeps the position of the search, so a second search on it must not start
    // before this loop has ended.
    while (const uint8_t *e = vdrive_dir_find_next(&d.drive)) {
      // A name of 16 characters has no pad byte behind it, so the loop needs the limit of 16 too.
      for (int i = 0; i < 16 && e[DIR_NAME + i] != DIR_NAME_PAD; i++) found += static_cast<char>(e[DIR_NAME + i]);
      found += ",";
    }
    EXPECT_EQ(found, c.found) << c.pattern;
  }
}

// Track 18 has 19 sectors and sector 0 is the BAM; the other 18 hold 8 entries each, which makes
// 144 files.
TEST(VdriveDir, ADirectoryOf144FilesFillsTrack18) {
  Drive d;
  ASSERT_EQ(d.attach(blank_image(layout_1541)), 0);
  // An empty file still takes one block, so 520 of the 664 blocks are left afterwards. The failure
  // below therefore comes from the full directory, not from a lack of data blocks.
  for (int i = 0; i < 144; i++) ASSERT_EQ(d.save("F" + std::to_string(i), ""), 0) << i;
  for (int s = 1; s <= 18; s++) EXPECT_EQ(bam_sector_is_free(DISK_DRIVE_1541, d.drive.bam, 18, s), 0) << s;
  // Reading the status clears what is pending, so that the next error is reported as itself.
  d.status();
  EXPECT_EQ(d.save("ONE MORE", "x"), VDRIVE_FAILED);
  EXPECT_EQ(d.status(), "72,DISK FULL,00,00\r");
  EXPECT_EQ(d.load("F143"), "");
  EXPECT_EQ(d.load("F0"), "");
}

// The directory chain is bent into a ring of two sectors. Both the listing and the search for a
// free entry must stop when they meet a sector again, or they would never end.
TEST(VdriveDir, ALoopingDirectoryListsEachSectorOnce) {
  std::string image = blank_image(layout_1541);
  uint8_t *first = sector_at(image, DISK_DRIVE_1541, 18, 1);
  first[0] = 18;  // 18/1 -> 18/4 -> 18/1
  first[1] = 4;
  uint8_t *second = sector_at(image, DISK_DRIVE_1541, 18, 4);
  second[0] = 18;
  second[1] = 1;
  // Slot 0 begins with the sector's link bytes. put_entry leaves those two alone, so the ring made
  // above stays in place.
  for (int i = 0; i < 8; i++) put_entry(image, i, DIR_TYPE_CLOSED | FILE_TYPE_PRG, "A" + std::to_string(i), 17, 0, 1);
  Drive d;
  ASSERT_EQ(d.attach(image), 0);
  uint8_t listing[VDRIVE_LISTING_SIZE];
  // The parts are the load address, the header line, eight entry lines, the line with the free
  // blocks and the end mark, 320 bytes together.
  EXPECT_EQ(vdrive_build_listing(&d.drive, "$", 1, 0, listing), 2 + 30 + 8 * 32 + 30 + 2)
      << "the 8 entries of 18/1 and none of the empty 18/4 twice";
  // A null pattern with length -1 looks for an unused entry instead of a name. The eight entries
  // of 18/1 are taken, so the search must move on to 18/4.
  vdrive_dir_find_first(&d.drive, nullptr, -1, 0);
  const uint8_t *free_entry = vdrive_dir_find_next(&d.drive);
  ASSERT_NE(free_entry, nullptr) << "18/4 has free entries";
  EXPECT_EQ(d.drive.dir_cur_sector, 4);
  second[0] = 18;  // now 18/4 full as well: no free entry, and no new sector
  // A type and a name are enough to make an entry count as used. The entries are written straight
  // into 18/4 because put_entry reaches 18/1 alone.
  for (int i = 0; i < 8; i++) {
    uint8_t *e = second + i * DIR_ENTRY_SIZE;
    e[DIR_TYPE] = DIR_TYPE_CLOSED | FILE_TYPE_SEQ;
    std::memset(e + DIR_NAME, 'B', 16);
  }
  // The edits above exist only in the string until the image is attached again.
  ASSERT_EQ(d.attach(image, "full.d64"), 0);
  vdrive_dir_find_first(&d.drive, nullptr, -1, 0);
  EXPECT_EQ(vdrive_dir_find_next(&d.drive), nullptr);
  // Byte 4 * 18 is the free count of track 18. It stays at 19 - 2 = 17, for the BAM and 18/1; the
  // hand-made link to 18/4 never marked that sector as taken.
  EXPECT_EQ(d.drive.bam[4 * 18], 17) << "track 18 gave no block";
}

TEST(VdriveListing, BytesOfTheListing) {
  std::string image = blank_image(layout_1541, "MY DISK", "AB");
  put_entry(image, 0, DIR_TYPE_CLOSED | FILE_TYPE_PRG, "PROG", 17, 0, 5);
  // This entry is locked but lacks the closed flag, so its line below carries both the star before
  // SEQ and the < after it.
  put_entry(image, 1, DIR_TYPE_LOCKED | FILE_TYPE_SEQ, "SIXTEEN CHARS!!!", 17, 1, 120);
  // Type 0 marks an unused entry, which must leave no line in the listing although its name is
  // still there.
  put_entry(image, 2, 0, "GONE", 17, 2, 1);
  Drive d;
  ASSERT_EQ(d.attach(image), 0);
  uint8_t buffer[VDRIVE_LISTING_SIZE];
  const int n = vdrive_build_listing(&d.drive, "$", 1, 0, buffer);
  // The lengths are given explicitly because the text contains zero bytes, at which a plain C
  // string would end. The first two bytes are the load address 0x0401, low byte first.
  std::string expected("\x01\x04", 2);
  expected += std::string("\x01\x01\x00\x00\x12\"MY DISK         \" AB 2A\x00", 30);
  // The block count takes the place of the BASIC line number. The spaces after it shrink as the
  // number grows, three for 5 and one for 120, so that the names line up.
  expected += std::string("\x01\x01\x05\x00   \"PROG\"             PRG  \x00", 32);
  expected += std::string("\x01\x01\x78\x00 \"SIXTEEN CHARS!!!\"*SEQ<   \x00", 32);
  // 0x0298 is 664: put_entry does not touch the BAM, so the disk still counts as empty.
  expected += std::string("\x01\x01\x98\x02", 4) + "BLOCKS FREE." + std::string(13, ' ') +
              std::string("\x00\x00\x00", 3);
  ASSERT_EQ(n, static_cast<int>(expected.size()));
  EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer), static_cast<size_t>(n)), expected);
}

TEST(VdriveFiles, SavedFilesReadBackAndTakeBlocksInOrder) {
  Drive d;
  ASSERT_EQ(d.attach(blank_image(layout_1541)), 0);
  std::string data(600, '\0');
  // Steps of 13 run through all 256 byte values before they repeat, so the 254-byte blocks differ
  // from one another and a swapped or repeated block would be noticed.
  for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<char>(i * 13);
  ASSERT_EQ(d.save("BIG", data), 0);
  ASSERT_EQ(d.save("EMPTY", ""), 0);
  EXPECT_EQ(d.load("BIG"), data);
  EXPECT_EQ(d.last_status, VDRIVE_EOF);
  EXPECT_EQ(d.load("EMPTY"), "");
  const std::string image = trel_test::read_file(d.file("disk.d64"));
  std::string copy = image;
  const uint8_t *first = sector_at(copy, DISK_DRIVE_1541, 17, 0);
  EXPECT_EQ(first[0], 17);
  EXPECT_EQ(first[1], 1);
  const uint8_t *last = sector_at(copy, DISK_DRIVE_1541, 17, 2);
  EXPECT_EQ(last[0], 0);
  // In the last block the second byte is the index of the last byte in use. 600 bytes leave 92 for
  // the third block, which fill bytes 2 to 93.
  EXPECT_EQ(last[1], 600 - 2 * 254 + 1);
  const uint8_t *empty = sector_at(copy, DISK_DRIVE_1541, 17, 3);
  // Index 1 lies before the first data byte, so the block holds no data.
  EXPECT_EQ(empty[0], 0);
  EXPECT_EQ(empty[1], 1);
  const uint8_t *dir = sector_at(copy, DISK_DRIVE_1541, 18, 1);
  EXPECT_EQ(dir[DIR_TYPE], DIR_TYPE_CLOSED | FILE_TYPE_PRG);
  EXPECT_EQ(dir[DIR_BLOCKS_LOW], 3);
  EXPECT_EQ(dir[DIR_ENTRY_SIZE + DIR_BLOCKS_LOW], 1);
  // Three blocks for BIG and one for EMPTY: 664 - 4.
  EXPECT_EQ(vdrive_blocks_free(&d.drive), 660);
  // The BAM on the image says the same as the copy.
  EXPECT_EQ(std::memcmp(sector_at(copy, DISK_DRIVE_1541, 18, 0), d.drive.bam, 256), 0);
}

TEST(VdriveFiles, ExistingNamesAndReplacing) {
  Drive d;
  ASSERT_EQ(d.attach(blank_image(layout_1541)), 0);
  ASSERT_EQ(d.save("X", "old"), 0);
  // Takes the pending status away, so that the failing save below can report its own.
  d.status();
  EXPECT_EQ(d.save("X", "new"), VDRIVE_FAILED);
  EXPECT_EQ(d.status(), "63,FILE EXISTS,00,00\r");
  EXPECT_EQ(d.load("X"), "old");
  ASSERT_EQ(d.save("@0:X", "new"), 0);
  EXPECT_EQ(d.load("X"), "new");
  EXPECT_EQ(vdrive_blocks_free(&d.drive), 663) << "the old file's block is free again";
  EXPECT_EQ(d.load("NOT THERE"), "<not opened>");
  EXPECT_EQ(d.status(), "62,FILE NOT FOUND,00,00\r");
}

// The data before a bad link is still delivered, and the status then names the place the link
// pointed to, not the block that held it.
TEST(VdriveFiles, BrokenAndLoopingChainsEndWithStatus66) {
  std::string image = blank_image(layout_1541);
  put_entry(image, 0, DIR_TYPE_CLOSED | FILE_TYPE_PRG, "BROKEN", 17, 0, 1);
  put_entry(image, 1, DIR_TYPE_CLOSED | FILE_TYPE_PRG, "LOOP", 16, 0, 1);
  put_entry(image, 2, DIR_TYPE_CLOSED | FILE_TYPE_PRG, "ONE BYTE", 15, 0, 1);
  put_entry(image, 3, DIR_TYPE_CLOSED | FILE_TYPE_PRG, "NOWHERE", 99, 0, 1);
  uint8_t *b = sector_at(image, DISK_DRIVE_1541, 17, 0);
  b[0] = 36;  // no track 36 on a 35-track image
  b[1] = 0;
  b = sector_at(image, DISK_DRIVE_1541, 16, 0);
  b[0] = 16;  // links to itself
  b[1] = 0;
  b = sector_at(image, DISK_DRIVE_1541, 15, 0);
  // The last byte in use is byte 2, so the file is the single byte behind the link.
  b[0] = 0;
  b[1] = 2;
  b[2] = 'Q';
  Drive d;
  ASSERT_EQ(d.attach(image), 0);
  d.status();
  EXPECT_EQ(d.load("BROKEN").size(), 254u);
  EXPECT_EQ(d.last_status, VDRIVE_READ_ERROR) << "the reader learns that the file broke off";
  EXPECT_EQ(d.status(), "66,ILLEGAL TRACK OR SECTOR,36,00\r");
  EXPECT_EQ(d.load("LOOP").size(), 254u) << "the block once";
  EXPECT_EQ(d.status(), "66,ILLEGAL TRACK OR SECTOR,16,00\r");
  EXPECT_EQ(d.load("ONE BYTE"), "Q");
  ASSERT_EQ(d.open("ONE BYTE", 0), 0);
  d.read_all(0);
  uint8_t byte = 0;
  EXPECT_EQ(vdrive_read(&d.drive, &byte, 0), VDRIVE_EOF) << "past the end it stays at the end";
  EXPECT_EQ(byte, VDRIVE_EOF_BYTE);
  vdrive_close(&d.drive, 0);
  // Here the very first block does not exist, so the open fails already. BROKEN opens and fails
  // later, while it is read.
  EXPECT_EQ(d.open("NOWHERE", 0), VDRIVE_FAILED);
  EXPECT_EQ(d.status(), "66,ILLEGAL TRACK OR SECTOR,99,00\r");
}

TEST(VdriveFiles, RelativeFilesGetTheirSideSector) {
  Drive d;
  ASSERT_EQ(d.attach(blank_image(layout_1541)), 0);
  d.status();
  EXPECT_EQ(d.open("NOLENGTH,L", 1), VDRIVE_FAILED);
  EXPECT_EQ(d.status(), "30,SYNTAX ERROR,00,00\r");
  // The record length is the code of the character after "L,". A comma has the code 44, so the
  // parser must take it as a length and not as a separator.
  const std::string name = std::string("REL,L,") + ',' + ",W";  // records of 44 bytes
  ASSERT_EQ(d.open(name, 2), 0);
  // 308 bytes fill one block of 254 and 54 bytes of a second. The side sector is allocated after
  // them, at 17/2.
  ASSERT_EQ(d.write_all(std::string(44 * 7, 'r'), 2), 0);
  ASSERT_EQ(vdrive_close(&d.drive, 2), 0);
  std::string image = trel_test::read_file(d.file("disk.d64"));
  const uint8_t *e = sector_at(image, DISK_DRIVE_1541, 18, 1);
  EXPECT_EQ(e[DIR_TYPE], DIR_TYPE_CLOSED | FILE_TYPE_REL);
  EXPECT_EQ(e[DIR_RECORD_LENGTH], 44);
  EXPECT_EQ(e[DIR_BLOCKS_LOW], 3) << "two data blocks and the side sector";
  EXPECT_EQ(e[DIR_FIRST_TRACK], 17);
  EXPECT_EQ(e[DIR_FIRST_SECTOR], 0);
  ASSERT_EQ(e[DIR_SIDE_TRACK], 17);
  ASSERT_EQ(e[DIR_SIDE_SECTOR], 2);
  const uint8_t *side = sector_at(image, DISK_DRIVE_1541, 17, 2);
  // Byte 1 is the last index in use, 19, then come side sector number 0 and record length 44.
  // Bytes 4 and 5 list the side sector itself, and from byte 16 on follow the two data blocks,
  // 17/0 and 17/1.
  const uint8_t expected[] = {0, 19, 0, 44, 17, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 17, 0, 17, 1, 0};
  EXPECT_EQ(std::memcmp(side, expected, sizeof expected), 0);
  EXPECT_EQ(bam_sector_is_free(DISK_DRIVE_1541, d.drive.bam, 17, 2), 0);
  EXPECT_EQ(vdrive_blocks_free(&d.drive), 661);
}

TEST(VdriveChannels, BuffersChannelsAndTheRawDirectory) {
  Drive d;
  ASSERT_EQ(d.attach(blank_image(layout_1541)), 0);
  d.status();
  // A buffer channel needs no file and holds one sector, 256 bytes.
  ASSERT_EQ(d.open("#", 3), 0);
  EXPECT_EQ(d.open("#", 3), VDRIVE_FAILED);
  EXPECT_EQ(d.status(), "70,NO CHANNEL,00,00\r");
  EXPECT_EQ(d.write_all(std::string(256, 'b'), 3), 0);
  EXPECT_EQ(vdrive_write(&d.drive, 'b', 3), VDRIVE_FAILED) << "a 257th byte";
  EXPECT_EQ(vdrive_close(&d.drive, 3), 0);
  EXPECT_EQ(d.open("", 2), VDRIVE_NO_NAME);
  EXPECT_EQ(vdrive_read(&d.drive, nullptr, 4), VDRIVE_FAILED);
  EXPECT_EQ(d.status(), "61,FILE NOT OPEN,00,00\r");

  // On channel 2 the directory comes as the raw bytes of its sectors; channel 0 below turns the
  // same name into a BASIC listing.
  ASSERT_EQ(d.open("$", 2), 0);
  const std::string raw = d.read_all(2);
  vdrive_close(&d.drive, 2);
  ASSERT_GE(raw.size(), 254u);
  EXPECT_EQ(static_cast<uint8_t>(raw[0]), 'A') << "the BAM sector first, from its byte 2";

  ASSERT_EQ(d.open("$", 0), 0);
  const std::string listing = d.read_all(0);
  // The last 32 bytes are the 30-byte line with the free blocks and the two bytes that end the
  // listing.
  EXPECT_EQ(listing.substr(listing.size() - 32, 4), std::string("\x01\x01\x98\x02", 4)) << "664";
  vdrive_close(&d.drive, 0);
}

TEST(VdriveChannels, CommandChannelCollectsAndAnswers) {
  LogCapture log;
  Drive d;
  d.status();
  // The bytes are merely collected here; the command runs at the flush.
  ASSERT_EQ(d.write_all("X\r", VDRIVE_COMMAND_CHANNEL), 0);
  vdrive_flush(&d.drive, VDRIVE_COMMAND_CHANNEL);
  EXPECT_EQ(d.status(), "31,SNERR INVALID COMMAND,00,00\r");
  EXPECT_NE(log.text().find("Wrong command `X'."), std::string::npos) << log.text();
  EXPECT_EQ(d.write_all(std::string(256, 'y'), VDRIVE_COMMAND_CHANNEL), 0);
  EXPECT_EQ(vdrive_write(&d.drive, 'y', VDRIVE_COMMAND_CHANNEL), VDRIVE_FAILED);
  // Without an image, data channels are not ready; buffers still open.
  EXPECT_EQ(d.open("FILE", 2), VDRIVE_FAILED);
  // The flush empties the full command buffer, and the status read after it removes any older
  // error, so the next open is seen with its own.
  vdrive_flush(&d.drive, VDRIVE_COMMAND_CHANNEL);
  d.status();
  EXPECT_EQ(d.open("FILE", 2), VDRIVE_FAILED);
  EXPECT_EQ(d.status(), "74,DRIVE NOT READY,18,00\r");
  EXPECT_EQ(d.open("#", 2), 0);
}

TEST(VdriveChannels, FileNames) {
  const struct {
    const char *text;
    int result;
    const char *name;
    int access, type;
  } cases[] = {
      {"PROG", 0, "PROG", ACCESS_READ, 0},
      {"0:PROG,S,W", 0, "PROG", ACCESS_WRITE, FILE_TYPE_SEQ},
      {"@0:DATA,SEQ,APPEND", 0, "DATA", ACCESS_APPEND, FILE_TYPE_SEQ},
      {"DATA,P,A", 2, "DATA", ACCESS_READ, FILE_TYPE_PRG},
      {"$", 0, "", ACCESS_READ, 0},
      {"$0:A*", 0, "A*", ACCESS_READ, 0},
      {"X,Q", 2, "X", ACCESS_READ, 0},
      {"X,", 2, "X", ACCESS_READ, 0},
      {"", 2, "", ACCESS_READ, 0},
  };
  for (const auto &c : cases) {
    // The buffer is zeroed so that the comparison below finds an end of string behind the name.
    char name[64] = {};
    // Length and type start at -1, a value no row expects, so a parser that leaves them unset is
    // noticed.
    int length = -1, access = ACCESS_READ, type = -1, record = 0;
    EXPECT_EQ(vdrive_parse_name(c.text, static_cast<int>(std::strlen(c.text)), name, &length, &access,
                                &type, &record),
              c.result)
        << c.text;
    // A refused name is judged by its result alone; the other columns of such a row are not
    // compared.
    if (c.result != 0) continue;
    EXPECT_STREQ(name, c.name) << c.text;
    EXPECT_EQ(length, static_cast<int>(std::strlen(c.name)));
    EXPECT_EQ(access, c.access) << c.text;
    EXPECT_EQ(type, c.type) << c.text;
  }
}

}  // namespace
