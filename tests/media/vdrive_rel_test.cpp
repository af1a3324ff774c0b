// Relative files written through the virtual drive: the record lengths the
// open takes, and a file of more than 120 data blocks with its chain of side
// sectors, each listing every side sector and its share of the data blocks,
// and the directory entry counting both.
#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/vdrive.h"
#include "tests/media/vdrive_test_support.h"

using vdrive_test::blank_image;
using vdrive_test::Drive;
using vdrive_test::layout_1541;
using vdrive_test::sector_at;

namespace {

constexpr int SIDE_POINTERS = 120;  // data blocks one side sector lists
constexpr int SIDE_LIST = 4;
constexpr int SIDE_DATA = 16;
constexpr int SIDE_SECTORS_MAX = 6;

struct block_place {
  int track, sector;
  bool operator==(const block_place &) const = default;
};

void PrintTo(const block_place &b, std::ostream *os) { *os << b.track << "/" << b.sector; }

// The name that opens REL for writing with records of that length (a byte
// of its own after "L,").
std::string rel_name(int record_length) {
  return std::string("REL,L,") + static_cast<char>(record_length) + ",W";
}

// The blocks of a chain on the image, from its first block to a link of 0
// (at most limit blocks).
std::vector<block_place> chain(std::string &image, int track, int sector, size_t limit) {
  std::vector<block_place> blocks;
  while (track != 0 && blocks.size() < limit) {
    blocks.push_back({track, sector});
    const uint8_t *b = sector_at(image, DISK_DRIVE_1541, track, sector);
    track = b[0];
    sector = b[1];
  }
  return blocks;
}

TEST(VdriveRel, RecordLengthsAtTheOpen) {
  const struct {
    int record_length;
    int result;
    const char *status;
  } cases[] = {
      {0, VDRIVE_FAILED, "30,SYNTAX ERROR,00,00\r"},
      {1, VDRIVE_OK, "00,OK,00,00\r"},
      {254, VDRIVE_OK, "00,OK,00,00\r"},
      {255, VDRIVE_FAILED, "30,SYNTAX ERROR,00,00\r"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.record_length);
    Drive d;
    ASSERT_EQ(d.attach(blank_image(layout_1541)), 0);
    d.status();
    EXPECT_EQ(d.open(rel_name(c.record_length), 2), c.result);
    EXPECT_EQ(d.status(), c.status);
    if (c.result != VDRIVE_OK) {
      EXPECT_EQ(d.drive.channels[2].mode, CHANNEL_FREE);
      EXPECT_EQ(vdrive_blocks_free(&d.drive), 664) << "nothing taken";
      continue;
    }
    ASSERT_EQ(d.write_all(std::string(static_cast<size_t>(c.record_length), 'r'), 2), 0);
    ASSERT_EQ(vdrive_close(&d.drive, 2), VDRIVE_OK);
    std::string image = trel_test::read_file(d.file("disk.d64"));
    const uint8_t *e = sector_at(image, DISK_DRIVE_1541, 18, 1);
    EXPECT_EQ(e[DIR_RECORD_LENGTH], c.record_length);
    const uint8_t *side = sector_at(image, DISK_DRIVE_1541, e[DIR_SIDE_TRACK], e[DIR_SIDE_SECTOR]);
    EXPECT_EQ(side[3], c.record_length) << "the side sector carries the length too";
  }
}

TEST(VdriveRel, MoreThan120DataBlocksMakeAChainOfSideSectors) {
  const struct {
    int data_blocks, side_sectors;
  } cases[] = {{120, 1}, {121, 2}, {130, 2}, {240, 2}, {241, 3}, {600, 5}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.data_blocks);
    Drive d;
    ASSERT_EQ(d.attach(blank_image(layout_1541)), 0);
    ASSERT_EQ(d.open(rel_name(254), 2), VDRIVE_OK);
    // One record of 254 bytes fills one data block.
    ASSERT_EQ(d.write_all(std::string(static_cast<size_t>(c.data_blocks) * 254, 'r'), 2), 0);
    ASSERT_EQ(vdrive_close(&d.drive, 2), VDRIVE_OK);
    std::string image = trel_test::read_file(d.file("disk.d64"));
    const uint8_t *e = sector_at(image, DISK_DRIVE_1541, 18, 1);
    ASSERT_EQ(e[DIR_TYPE], DIR_TYPE_CLOSED | FILE_TYPE_REL);
    EXPECT_EQ(e[DIR_BLOCKS_LOW] | (e[DIR_BLOCKS_HIGH] << 8), c.data_blocks + c.side_sectors)
        << "the data blocks and the side sectors";

    const std::vector<block_place> data = chain(image, e[DIR_FIRST_TRACK], e[DIR_FIRST_SECTOR], 1000);
    ASSERT_EQ(data.size(), static_cast<size_t>(c.data_blocks));
    const std::vector<block_place> sides = chain(image, e[DIR_SIDE_TRACK], e[DIR_SIDE_SECTOR], SIDE_SECTORS_MAX + 1);
    ASSERT_EQ(sides.size(), static_cast<size_t>(c.side_sectors)) << "the side sectors link one to the next";
    for (size_t i = 0; i < sides.size(); i++) {
      SCOPED_TRACE(i);
      const uint8_t *side = sector_at(image, DISK_DRIVE_1541, sides[i].track, sides[i].sector);
      const size_t first = i * SIDE_POINTERS;
      const size_t listed = std::min<size_t>(SIDE_POINTERS, data.size() - first);
      if (i + 1 < sides.size()) {
        EXPECT_EQ((block_place{side[0], side[1]}), sides[i + 1]);
      } else {
        EXPECT_EQ(side[0], 0);
        EXPECT_EQ(side[1], SIDE_DATA + 2 * listed - 1) << "the last side sector's last byte";
      }
      EXPECT_EQ(side[2], i) << "its number";
      EXPECT_EQ(side[3], 254) << "the record length";
      for (size_t j = 0; j < SIDE_SECTORS_MAX; j++) {
        const block_place place = {side[SIDE_LIST + 2 * j], side[SIDE_LIST + 2 * j + 1]};
        const block_place expected = j < sides.size() ? sides[j] : block_place{0, 0};
        EXPECT_EQ(place, expected) << "side list entry " << j;
      }
      for (size_t j = 0; j < SIDE_POINTERS; j++) {
        const block_place place = {side[SIDE_DATA + 2 * j], side[SIDE_DATA + 2 * j + 1]};
        const block_place expected = j < listed ? data[first + j] : block_place{0, 0};
        EXPECT_EQ(place, expected) << "data entry " << j;
      }
      EXPECT_EQ(bam_sector_is_free(DISK_DRIVE_1541, d.drive.bam, sides[i].track, sides[i].sector), 0);
    }
    const int free_blocks = 664 - c.data_blocks - c.side_sectors;
    EXPECT_EQ(vdrive_blocks_free(&d.drive), free_blocks);
    // Validate follows both chains and comes to the same count.
    EXPECT_EQ(d.command("V"), "00,OK,00,00\r");
    EXPECT_EQ(d.free_blocks(), free_blocks);
  }
}

}  // namespace
