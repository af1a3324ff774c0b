// The file level of the virtual drive on 8050 and 8250 disks: a disk made
// with the N command (header block 39/0, BAM blocks on track 38, directory
// from 39/1), the free counts the real drives give, and save, load, listing,
// scratch and validate on it, filling a disk to the last block.
#include <gtest/gtest.h>

#include <string>

#include "tests/media/vdrive_test_support.h"

using vdrive_test::Drive;
using vdrive_test::sector_offset;

namespace {

struct ieee_layout {
  int drive_type;
  int type_code;  // of the K4M header
  int tracks;
  int bam_blocks;
  int free_blocks;
  const char *file;
};

constexpr ieee_layout layout_8050 = {DISK_DRIVE_8050, 32, 77, 2, 2052, "a.d80"};
constexpr ieee_layout layout_8250 = {DISK_DRIVE_8250, 33, 154, 4, 4133, "a.d82"};
constexpr int DATA_BYTES_PER_BLOCK = DISK_SECTOR_SIZE - 2;

// An unformatted (all zero) K4M image of the layout.
std::string unformatted(const ieee_layout &l) {
  std::string image(DISK_HEADER_SIZE, '\0');
  std::memcpy(image.data(), K4M_MAGIC, sizeof K4M_MAGIC);
  image[K4M_VERSION_MAJOR] = 1;
  image[K4M_VERSION_MINOR] = 2;
  image[K4M_TYPE_CODE] = static_cast<char>(l.type_code);
  image[K4M_TRACKS] = static_cast<char>(l.tracks);
  image[K4M_SECOND_SIDE] = l.drive_type == DISK_DRIVE_8250;
  image.append(static_cast<size_t>(disk_image_blocks(l.drive_type, l.tracks)) * DISK_SECTOR_SIZE, '\0');
  return image;
}

class IeeeDisk : public Drive {
 public:
  explicit IeeeDisk(const ieee_layout &l) : layout(l) {
    EXPECT_EQ(attach(unformatted(l), l.file), 0);
    status();
    EXPECT_EQ(command("N:IEEE DISK,AB"), "00,OK,00,00\r");
  }
  std::string command(const std::string &text) {
    write_all(text, VDRIVE_COMMAND_CHANNEL);
    vdrive_flush(&drive, VDRIVE_COMMAND_CHANNEL);
    return status();
  }
  // A sector of the image file as it is now.
  std::string sector(int track, int sector) {
    return trel_test::read_file(file(layout.file))
        .substr(DISK_HEADER_SIZE + sector_offset(layout.drive_type, track, sector), DISK_SECTOR_SIZE);
  }
  // The line number of the listing's last line (the free blocks).
  int listed_free() {
    const std::string listing = load("$");
    const size_t at = listing.find("BLOCKS FREE.");
    if (at == std::string::npos || at < 2) return -1;
    return static_cast<uint8_t>(listing[at - 2]) | static_cast<uint8_t>(listing[at - 1]) << 8;
  }
  const ieee_layout &layout;
};

std::string pattern_bytes(size_t n, int seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; i++) s[i] = static_cast<char>((i * 7 + static_cast<size_t>(seed)) & 0xFF);
  return s;
}

TEST(VdriveIeeeDisk, NewDiskHeaderBamAndFreeCount) {
  for (const ieee_layout *l : {&layout_8050, &layout_8250}) {
    SCOPED_TRACE(l->file);
    IeeeDisk d(*l);
    EXPECT_EQ(vdrive_blocks_free(&d.drive), l->free_blocks);
    EXPECT_EQ(d.listed_free(), l->free_blocks);
    const std::string header = d.sector(39, 0);
    EXPECT_EQ(header.substr(0, 4), std::string("\x26\x00\x43\x00", 4));
    EXPECT_EQ(header.substr(6, 27), std::string("IEEE DISK") + std::string(7, '\xa0') + std::string(2, '\xa0') +
                                        "AB" + std::string(1, '\xa0') + "2C" + std::string(4, '\xa0'));
    // The BAM blocks link on to each other and the last to the directory.
    for (int i = 0; i < l->bam_blocks; i++) {
      const std::string bam = d.sector(38, 3 * i);
      const bool last = i + 1 == l->bam_blocks;
      EXPECT_EQ(static_cast<uint8_t>(bam[0]), last ? 39 : 38) << i;
      EXPECT_EQ(static_cast<uint8_t>(bam[1]), last ? 1 : 3 * (i + 1)) << i;
      EXPECT_EQ(bam[2], 'C');
      EXPECT_EQ(static_cast<uint8_t>(bam[4]), 1 + 50 * i);
      EXPECT_EQ(static_cast<uint8_t>(bam[5]), last ? l->tracks + 1 : 51 + 50 * i);
      // The block's first track: a full count and every sector free.
      const int sectors = disk_image_sectors_per_track(l->drive_type, 1 + 50 * i);
      std::string entry(1, static_cast<char>(sectors));
      for (int byte = 0; byte < 4; byte++) {
        const int bits = sectors - 8 * byte;
        entry.push_back(static_cast<char>(bits >= 8 ? 0xFF : bits > 0 ? (1 << bits) - 1 : 0));
      }
      EXPECT_EQ(bam.substr(6, 5), entry) << i;
    }
    // The header line of the listing shows name, id and DOS type.
    const std::string listing = d.load("$");
    EXPECT_NE(listing.find("\x12\"IEEE DISK       \" AB 2C"), std::string::npos);
    EXPECT_EQ(d.sector(39, 1).substr(0, 2), std::string("\x00\xff", 2));
  }
}

TEST(VdriveIeeeDisk, SaveLoadListScratchValidate) {
  for (const ieee_layout *l : {&layout_8050, &layout_8250}) {
    SCOPED_TRACE(l->file);
    IeeeDisk d(*l);
    const std::string a = pattern_bytes(40 * DATA_BYTES_PER_BLOCK + 10, 1), b = pattern_bytes(3, 2);
    ASSERT_EQ(d.save("PROGRAM A", a), 0);
    ASSERT_EQ(d.save("B,S", b), 0);
    EXPECT_EQ(d.load("PROGRAM A"), a);
    EXPECT_EQ(d.load("B"), b);
    EXPECT_EQ(vdrive_blocks_free(&d.drive), l->free_blocks - 42);
    // The first file starts next to the directory track.
    const uint8_t *e = vdrive_dir_find_file(&d.drive, "PROGRAM A", 9);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e[DIR_FIRST_TRACK], 38);
    EXPECT_EQ(e[DIR_FIRST_SECTOR], 1);
    const std::string listing = d.load("$");
    EXPECT_NE(listing.find(std::string("\x29\x00", 2) + "  \"PROGRAM A\"" + std::string(8, ' ') + "PRG "),
              std::string::npos);
    EXPECT_NE(listing.find(std::string("\x01\x00", 2) + "   \"B\"" + std::string(16, ' ') + "SEQ "),
              std::string::npos);
    EXPECT_EQ(d.listed_free(), l->free_blocks - 42);
    // Validate keeps both files; a block freed by mistake comes back.
    ASSERT_EQ(bam_free_sector(l->drive_type, d.drive.bam, 38, 1), 1);
    ASSERT_EQ(vdrive_bam_write(&d.drive), 0);
    EXPECT_EQ(d.command("V"), "00,OK,00,00\r");
    EXPECT_EQ(vdrive_blocks_free(&d.drive), l->free_blocks - 42);
    EXPECT_EQ(d.command("S:PROGRAM*"), "01,FILES SCRATCHED,01,00\r");
    EXPECT_EQ(vdrive_blocks_free(&d.drive), l->free_blocks - 1);
    EXPECT_EQ(d.load("PROGRAM A"), "<not opened>");
    EXPECT_EQ(d.load("B"), b);
    // A fresh attach reads the BAM back from the image.
    ASSERT_EQ(vdrive_attach_image(&d.drive, d.file(l->file).c_str()), 0);
    EXPECT_EQ(vdrive_blocks_free(&d.drive), l->free_blocks - 1);
  }
}

TEST(VdriveIeeeDisk, AFileFillsTheWholeDisk) {
  for (const ieee_layout *l : {&layout_8050, &layout_8250}) {
    SCOPED_TRACE(l->file);
    IeeeDisk d(*l);
    const std::string all = pattern_bytes(static_cast<size_t>(l->free_blocks) * DATA_BYTES_PER_BLOCK, 3);
    ASSERT_EQ(d.save("ALL", all), 0);
    EXPECT_EQ(vdrive_blocks_free(&d.drive), 0);
    EXPECT_EQ(d.save("MORE", "x"), VDRIVE_FAILED);
    EXPECT_EQ(d.status(), "72,DISK FULL,00,00\r");
    // Validate walks the file over every track (a block on the directory
    // track or in the BAM would fail it) and keeps the count.
    EXPECT_EQ(d.command("V"), "00,OK,00,00\r");
    EXPECT_EQ(vdrive_blocks_free(&d.drive), 0);
    ASSERT_EQ(d.open("ALL", 0), 0);
    const std::string loaded = d.read_all(0, all.size() + 1);
    vdrive_close(&d.drive, 0);
    EXPECT_EQ(loaded.size(), all.size());
    EXPECT_TRUE(loaded == all) << "the file's bytes differ";
    EXPECT_EQ(d.command("S:ALL"), "01,FILES SCRATCHED,01,00\r");
    EXPECT_EQ(vdrive_blocks_free(&d.drive), l->free_blocks);
  }
}

}  // namespace
