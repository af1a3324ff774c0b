// Disk images: recognition by header and size, geometry, sector access, the
// error bytes, and images made by an outside disk-image tool.
#include "media/diskimage.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/util.h"
#include "support/log_capture.h"
#include "support/tempdir.h"
#include "tests/media/zfile_test_support.h"

using trel_test::LogCapture;
using trel_test::read_file;
using trel_test::TempDir;
using trel_test::write_file;
using zfile_test::have_program;

namespace {

// A 35-track image is 683 blocks of 256 bytes: 683 * 256 = 174848.
constexpr size_t SIZE_D64 = 174848;

// A descriptor closed at the end of the scope.
class Fd {
 public:
  // Takes ownership of the descriptor. A failed open may be handed in as it is, because the
  // destructor skips negative values.
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  // A copy would close the same number twice, and the second close could hit a descriptor opened
  // in between.
  Fd(const Fd &) = delete;
  Fd &operator=(const Fd &) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The search resumes one character after each hit, so overlapping occurrences count separately:
// "aa" is found twice in "aaa".
int count_of(const std::string &text, const std::string &part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

// Builds a bare header with zeros in the fields not set here. Numbers are stored as single bytes,
// so a type code of 255 arrives in the file as 0xff.
std::string k4m_header(int type_code, int tracks, int second_side = 0, int error_info = 0,
                       const std::string &name = "") {
  std::string h(DISK_HEADER_SIZE, '\0');
  std::memcpy(h.data(), K4M_MAGIC, sizeof K4M_MAGIC);
  h[K4M_VERSION_MAJOR] = 1;
  h[K4M_VERSION_MINOR] = 2;
  h[K4M_TYPE_CODE] = static_cast<char>(type_code);
  h[K4M_TRACKS] = static_cast<char>(tracks);
  h[K4M_SECOND_SIDE] = static_cast<char>(second_side);
  h[K4M_ERROR_INFO] = static_cast<char>(error_info);
  // Replaces as many characters as it inserts, which keeps the header at DISK_HEADER_SIZE. The
  // name has to fit between K4M_DISK_NAME and the end of the header, or the string would grow and
  // shift the sectors behind it.
  h.replace(K4M_DISK_NAME, name.size(), name);
  return h;
}

// Lays out the signature in bytes 0 to 7, the version in byte 8, the number of half tracks in byte
// 9 and the track size, low byte first, in bytes 10 and 11. A size of 7928 (0x1ef8) is stored as
// f8 1e.
std::string g64_header(int version, int half_tracks, int track_size) {
  std::string h = "GCR-1541";
  h += static_cast<char>(version);
  h += static_cast<char>(half_tracks);
  h += static_cast<char>(track_size & 0xff);
  h += static_cast<char>(track_size >> 8);
  h.resize(1000, '\0');  // no plain image has this size
  return h;
}

// Fills a sector with bytes that rise by 7 modulo 256. As 7 is odd, each byte value occurs exactly
// once in the 256 bytes, so data that is shifted or cut short does not compare equal. Seed 3 gives
// 3, 10, 17 and so on.
std::vector<uint8_t> pattern(int seed) {
  std::vector<uint8_t> b(DISK_SECTOR_SIZE);
  for (int i = 0; i < DISK_SECTOR_SIZE; i++) b[i] = static_cast<uint8_t>(i * 7 + seed);
  return b;
}

// What a plain image's description holds besides its version.
struct plain_description {
  // The tables below fill these by position: {1, 35, 1, 0, 1, 0, 0} is type code 1, 35 tracks, one
  // side, no error bytes, and the D64 flag set.
  int type_code, tracks, sides, error_info;
  int d64, d71, d81;
};

// Uses EXPECT rather than ASSERT, so one run reports every field that differs. It also demands
// that the GCR flag is clear, which holds for all plain images.
void expect_description(const disk_image_file &d, const plain_description &e) {
  EXPECT_EQ(d.type_code, e.type_code);
  EXPECT_EQ(d.tracks, e.tracks);
  EXPECT_EQ(d.sides, e.sides);
  EXPECT_EQ(d.error_info, e.error_info);
  EXPECT_EQ(d.is_d64, e.d64);
  EXPECT_EQ(d.is_d71, e.d71);
  EXPECT_EQ(d.is_d81, e.d81);
  EXPECT_EQ(d.is_gcr, 0);
}

class DiskImageTest : public ::testing::Test {
 protected:
  // Writes data to a new file and opens it for reading and writing.
  int make(const std::string &name, const std::string &data) {
    // The caller owns the returned descriptor and normally wraps it in an Fd at once.
    write_file(dir_.file(name), data);
    return open(dir_.file(name).c_str(), O_RDWR);
  }
  TempDir dir_;
  // Collects everything logged since the test began. Tests that check several calls therefore
  // remember the text before a call and compare only what was added.
  LogCapture log_;
};

TEST_F(DiskImageTest, PlainImagesAreRecognisedBySizeAndBlockCount) {
  // The accepted sizes are blocks * 256, plus one byte per block if error bytes follow: 683 * 256
  // + 683 = 175531 and 768 * 256 + 768 = 197376. The last two sizes match no plain image; 64 bytes
  // is just enough for a header, so that file fails on its content and not on the header read.
  struct Case {
    size_t size;
    int result;
    plain_description expected;
    int letter;
  } cases[] = {
      {174848, 0, {1, 35, 1, 0, 1, 0, 0}, 'A'},
      {175531, 0, {1, 35, 1, 1, 1, 0, 0}, 'A'},
      {196608, 0, {1, 40, 1, 0, 1, 0, 0}, 'A'},
      {197376, 0, {1, 40, 1, 1, 1, 0, 0}, 'A'},
      {349696, 0, {5, 70, 2, 0, 0, 1, 0}, 'A'},
      {819200, 0, {8, 80, 2, 0, 0, 0, 1}, 'D'},
      {175000, -9, {}, 0},  // tried as a G64
      {64, -9, {}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.size);
    Fd fd(make("image", std::string(c.size, '\x5a')));
    disk_image_file d;
    // Prefilled with a value no field should have, so a field that identification leaves unset
    // shows up as a mismatch.
    std::memset(&d, 0x7f, sizeof d);
    ASSERT_EQ(disk_image_identify(fd.get(), &d), c.result);
    if (c.result < 0) continue;
    expect_description(d, c.expected);
    EXPECT_EQ(d.format_letter, c.letter);
    EXPECT_EQ(d.version_major, 1);
    EXPECT_EQ(d.version_minor, 2);
    EXPECT_STREQ(d.disk_name, "");  // the file's first bytes are no header
  }
}

TEST_F(DiskImageTest, UnreadableHeaderAndNoDescriptor) {
  // One byte less than the 64-byte header. A short read and a missing descriptor give the same
  // result, -7, and the same message, hence the count of two.
  Fd fd(make("short", std::string(63, '\0')));
  disk_image_file d;
  EXPECT_EQ(disk_image_identify(fd.get(), &d), -7);
  EXPECT_EQ(disk_image_identify(-1, &d), -7);
  EXPECT_EQ(count_of(log_.text(), "VDrive: Error: Cannot read image header.\n"), 2) << log_.text();
}

// The files consist of the header alone, so the outcome rests on the header fields and not on the
// sectors behind them.
TEST_F(DiskImageTest, K4mHeaders) {
  // The rows sit on both sides of the track limits: 42 for type 1, 80 for type 8, 77 for type 32,
  // 154 for type 49. Type 1 with 0 tracks is accepted and described as 35 tracks. Types 7 and 255
  // are refused although 35 tracks would suit a 1541.
  struct Case {
    int type_code, tracks, second_side;
    int result, described_tracks, sides, letter;
  } cases[] = {
      {1, 0, 0, 0, 35, 1, 'A'},     {1, 42, 0, 0, 42, 1, 'A'},   {1, 43, 0, -9, 0, 0, 0},
      {24, 40, 0, 0, 40, 1, 'A'},   {7, 35, 0, -9, 0, 0, 0},     {5, 70, 1, 0, 70, 2, 'A'},
      {6, 71, 1, -9, 0, 0, 0},      {8, 80, 1, 0, 80, 2, 'D'},   {8, 81, 1, -9, 0, 0, 0},
      {32, 77, 0, 0, 77, 1, 'A'},   {32, 78, 0, -9, 0, 0, 0},    {49, 154, 1, 0, 154, 2, 'A'},
      {33, 155, 1, -9, 0, 0, 0},    {255, 35, 0, -9, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type_code << " tracks " << c.tracks);
    Fd fd(make("image.k4m", k4m_header(c.type_code, c.tracks, c.second_side, 1, "DISK NAME")));
    disk_image_file d;
    ASSERT_EQ(disk_image_identify(fd.get(), &d), c.result);
    if (c.result < 0) continue;
    EXPECT_EQ(d.type_code, c.type_code);
    EXPECT_EQ(d.tracks, c.described_tracks);
    // In the accepted rows the number of sides is the second-side byte plus one.
    EXPECT_EQ(d.sides, c.sides);
    EXPECT_EQ(d.format_letter, c.letter);
    EXPECT_EQ(d.error_info, 1);
    // These flags mark plain and GCR images. They stay clear here even for type 1, whose plain
    // counterpart sets is_d64.
    EXPECT_EQ(d.is_d64 | d.is_d71 | d.is_d81 | d.is_gcr, 0);
    EXPECT_STREQ(d.disk_name, "DISK NAME");
  }
}

TEST_F(DiskImageTest, K4mHeaderFieldsAreTakenAsTheyAre) {
  std::string h = k4m_header(1, 35);
  h[K4M_VERSION_MAJOR] = 3;  // versions are judged by the virtual drive, not here
  h[K4M_VERSION_MINOR] = 9;
  // Fills the name field and the rest of the header, leaving no terminating zero in the file. The
  // description must supply its own after DISK_NAME_LENGTH characters, or the string compared
  // below would run on.
  for (int i = K4M_DISK_NAME; i < DISK_HEADER_SIZE; i++) h[i] = 'N';
  Fd fd(make("image.k4m", h));
  disk_image_file d;
  ASSERT_EQ(disk_image_identify(fd.get(), &d), 0);
  EXPECT_EQ(d.version_major, 3);
  EXPECT_EQ(d.version_minor, 9);
  EXPECT_EQ(std::string(d.disk_name), std::string(DISK_NAME_LENGTH, 'N'));
}

TEST(DiskImageGeometry, DriveTypeOfEveryTypeCode) {
  // Starts below zero and runs past the range of a byte, so codes that no header byte can hold are
  // covered too.
  for (int code = -1; code < 300; code++) {
    int expected = -1;
    // Also matches -1; the last condition of the loop body puts that back to -1, so it has to stay
    // after this one.
    if (code <= 4 || code == 16 || code == 17 || code == 24) expected = DISK_DRIVE_1541;
    if (code == 5 || code == 6) expected = DISK_DRIVE_1571;
    if (code == 8) expected = DISK_DRIVE_1581;
    if (code == 32) expected = DISK_DRIVE_8050;
    if (code == 33 || code == 34 || code == 48 || code == 49) expected = DISK_DRIVE_8250;
    if (code < 0) expected = -1;
    EXPECT_EQ(disk_image_drive_type(code), expected) << code;
  }
}

TEST(DiskImageGeometry, BlockNumbers) {
  // The 1541 rows follow from its zones: 17 tracks of 21 sectors put 18/0 at block 357, then 7 *
  // 19, 6 * 18 and 5 * 17 blocks bring 36/0 to 683. The second side of a 1571 starts again with 21
  // sectors, so 53/0 is 683 + 17 * 21 = 1040. An 8250 repeats the 8050 layout from track 78, block
  // 2083. Sectors count from 0 and tracks from 1, and a bad address or drive type gives -1.
  struct Case {
    int drive_type, track, sector, block;
  } cases[] = {
      {1541, 1, 0, 0},      {1541, 18, 0, 357},   {1541, 18, 18, 375},  {1541, 18, 19, -1},
      {1541, 17, 20, 356},  {1541, 17, 21, -1},   {1541, 36, 0, 683},   {1541, 42, 16, 801},
      {1541, 43, 0, -1},    {1541, 0, 0, -1},     {1541, 1, -1, -1},    {1571, 35, 16, 682},
      {1571, 36, 0, 683},   {1571, 53, 0, 1040},  {1571, 70, 16, 1365}, {1571, 71, 0, -1},
      {1581, 40, 0, 1560},  {1581, 80, 39, 3199}, {1581, 1, 40, -1},    {1581, 81, 0, -1},
      {8050, 40, 0, 1131},  {8050, 39, 28, 1130}, {8050, 39, 29, -1},   {8050, 54, 0, 1509},
      {8050, 65, 0, 1784},  {8050, 77, 22, 2082}, {8050, 77, 23, -1},   {8050, 78, 0, -1},
      {8250, 77, 22, 2082}, {8250, 78, 0, 2083},  {8250, 154, 22, 4165}, {8250, 155, 0, -1},
      {1542, 1, 0, -1},     {0, 1, 0, -1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(disk_image_ts_to_block(c.drive_type, c.track, c.sector), c.block)
        << c.drive_type << " " << c.track << "/" << c.sector;
}

TEST(DiskImageGeometry, BlockCounts) {
  // For a 1541 the track count matters: 40 tracks give 683 + 5 * 17 = 768 blocks, and above 42
  // tracks the result stays at 802. The 1571 and 1581 rows show a fixed total whatever count is
  // passed, such as 3200 for a 1581 with 1 track.
  struct Case {
    int drive_type, tracks, blocks;
  } cases[] = {
      {1541, 35, 683},  {1541, 40, 768},  {1541, 42, 802},  {1541, 50, 802},  {1571, 70, 1366},
      {1571, 80, 1366}, {1581, 80, 3200}, {1581, 1, 3200},  {8050, 77, 2083}, {8250, 154, 4166},
      {1542, 35, -1},   {0, 35, -1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(disk_image_blocks(c.drive_type, c.tracks), c.blocks) << c.drive_type << " " << c.tracks;
}

// Walking every track and sector numbers the blocks 0, 1, 2 ... up to the
// image's block count with every track's sector count.
TEST(DiskImageGeometry, EveryTrackAndSectorInOrder) {
  struct Case {
    int drive_type, tracks;
  } cases[] = {{1541, 42}, {1571, 70}, {1581, 80}, {8050, 77}, {8250, 154}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.drive_type);
    int next = 0;
    for (int t = 1; t <= c.tracks; t++) {
      const int sectors = disk_image_sectors_per_track(c.drive_type, t);
      ASSERT_GT(sectors, 0) << t;
      // ASSERT_EQ evaluates its arguments once, so next advances by exactly one per sector. A gap
      // or an overlap between two tracks fails at the first sector concerned.
      for (int s = 0; s < sectors; s++) ASSERT_EQ(disk_image_ts_to_block(c.drive_type, t, s), next++);
      // Sectors run from 0 to sectors - 1, so the count itself is the first number that must be
      // refused.
      EXPECT_EQ(disk_image_ts_to_block(c.drive_type, t, sectors), -1) << t;
    }
    EXPECT_EQ(disk_image_sectors_per_track(c.drive_type, c.tracks + 1), -1);
    // After the walk next is the number of blocks seen, which ties the per-track counts to the
    // total.
    EXPECT_EQ(next, disk_image_blocks(c.drive_type, c.tracks));
  }
  // Track 36 is the first track of the second side and has 21 sectors again. On a 1541 the same
  // track number belongs to the 17-sector zone.
  EXPECT_EQ(disk_image_sectors_per_track(1571, 36), 21);
  // Likewise the first track of the second side, with the 29 sectors of track 1.
  EXPECT_EQ(disk_image_sectors_per_track(8250, 78), 29);
}

// The plain-image checks count full blocks read from the file, whatever its size.
TEST_F(DiskImageTest, PlainImageBlockCounting) {
  using check_fn = int (*)(int, uint8_t *);
  // A tail shorter than a block does not count: 683 * 256 + 100 is still 35 tracks. The 683 error
  // bytes fill two blocks and 171 bytes, so only 685 * 256 + 171 passes as an image with error
  // bytes; 170 or 172 is refused. With 40 tracks the 768 error bytes fill exactly three blocks,
  // which gives 771. Some sizes in between are refused without a message.
  struct Case {
    const char *format;
    check_fn check;
    size_t size;
    int result, tracks, error_info;
    const char *message;
  } cases[] = {
      {"D64", disk_image_check_d64, 682 * 256 + 255, -1, 0, 0, "VDrive: Cannot read block 682.\n"},
      {"D64", disk_image_check_d64, 683 * 256, 0, 35, 0, nullptr},
      {"D64", disk_image_check_d64, 683 * 256 + 100, 0, 35, 0, nullptr},
      {"D64", disk_image_check_d64, 684 * 256, -1, 0, 0, nullptr},
      {"D64", disk_image_check_d64, 685 * 256 + 171, 0, 35, 1, nullptr},
      {"D64", disk_image_check_d64, 685 * 256 + 170, -1, 0, 0, "VDrive: cannot read block 685.\n"},
      {"D64", disk_image_check_d64, 685 * 256 + 172, -1, 0, 0, "VDrive: cannot read block 685.\n"},
      {"D64", disk_image_check_d64, 685 * 256, -1, 0, 0, "VDrive: cannot read block 685.\n"},
      {"D64", disk_image_check_d64, 768 * 256, 0, 40, 0, nullptr},
      {"D64", disk_image_check_d64, 771 * 256, 0, 40, 1, nullptr},
      {"D64", disk_image_check_d64, 772 * 256, -1, 0, 0, "VDrive: Nice try.\n"},
      {"D71", disk_image_check_d71, 1365 * 256 + 200, -1, 0, 0, "VDrive: Cannot read block 1365.\n"},
      {"D71", disk_image_check_d71, 1366 * 256, 0, 70, 0, nullptr},
      {"D71", disk_image_check_d71, 1367 * 256, -1, 0, 0, nullptr},
      {"D71", disk_image_check_d71, 1373 * 256, -1, 0, 0, "VDrive: Nice try.\n"},
      {"D81", disk_image_check_d81, 3199 * 256, -1, 0, 0, "VDrive: Cannot read block 3199.\n"},
      {"D81", disk_image_check_d81, 3200 * 256, 0, 80, 0, nullptr},
      {"D81", disk_image_check_d81, 3214 * 256, -1, 0, 0, "VDrive: Nice try.\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.format << " " << c.size);
    // The log grows over all cases of the loop, so the length so far marks where this case's
    // messages begin.
    const std::string before = log_.text();
    Fd fd(make("plain", std::string(c.size, '\0')));
    uint8_t header[DISK_HEADER_SIZE];
    // On success the check writes a K4M header into this buffer. The filler shows whether it
    // really sets the name's first byte to zero and does not merely find it so.
    std::memset(header, 0xee, sizeof header);
    ASSERT_EQ(c.check(fd.get(), header), c.result);
    const std::string said = log_.text().substr(before.size());
    EXPECT_EQ(said, c.message ? c.message : "");
    if (c.result < 0) continue;
    EXPECT_EQ(std::memcmp(header, K4M_MAGIC, sizeof K4M_MAGIC), 0);
    EXPECT_EQ(header[K4M_TRACKS], c.tracks);
    EXPECT_EQ(header[K4M_ERROR_INFO], c.error_info);
    EXPECT_EQ(header[K4M_DISK_NAME], 0);
  }
}

TEST_F(DiskImageTest, G64Headers) {
  // Half tracks from 70 to 84 are taken and halved, rounding down, so 71 gives 35 tracks. Each
  // refused row has one wrong field, and since all of them return -9, the message shows which
  // check fired. The size 7692 differs from 7928 in the low byte only and 7928 + 256 in the high
  // byte only, so both bytes must be looked at.
  struct Case {
    int version, half_tracks, track_size;
    int result, tracks;
    const char *message;
  } cases[] = {
      {0, 84, 7928, 0, 42, nullptr},
      {0, 70, 7928, 0, 35, nullptr},
      {0, 71, 7928, 0, 35, nullptr},
      {1, 84, 7928, -9, 0, "VDrive: Import GCR: Wrong GCR image version.\n"},
      {0, 69, 7928, -9, 0, "VDrive: Import GCR: Invalid number of tracks.\n"},
      {0, 85, 7928, -9, 0, "VDrive: Import GCR: Invalid number of tracks.\n"},
      {0, 84, 7692, -9, 0, "VDrive: Import GCR: Invalid track field number.\n"},
      {0, 84, 7928 + 256, -9, 0, "VDrive: Import GCR: Invalid track field number.\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.version << " " << c.half_tracks << " " << c.track_size);
    const std::string before = log_.text();
    Fd fd(make("image.g64", g64_header(c.version, c.half_tracks, c.track_size)));
    disk_image_file d;
    ASSERT_EQ(disk_image_identify(fd.get(), &d), c.result);
    EXPECT_EQ(log_.text().substr(before.size()), c.message ? c.message : "");
    if (c.result < 0) continue;
    EXPECT_EQ(d.is_gcr, 1);
    EXPECT_EQ(d.is_d64 | d.is_d71 | d.is_d81, 0);
    EXPECT_EQ(d.type_code, 1);
    EXPECT_EQ(d.tracks, c.tracks);
    // The description carries 1.2 as for plain images; the version byte in the file is 0.
    EXPECT_EQ(d.version_major, 1);
    EXPECT_EQ(d.version_minor, 2);
  }
  // Without the magic a file of no plain size is refused silently.
  std::string other = g64_header(0, 84, 7928);
  other[0] = 'X';
  const std::string before = log_.text();
  Fd fd(make("other", other));
  disk_image_file d;
  EXPECT_EQ(disk_image_identify(fd.get(), &d), -9);
  EXPECT_EQ(log_.text(), before);
}

TEST_F(DiskImageTest, SectorsGoToTheirBlockInPlainAndHeaderedImages) {
  struct Case {
    const char *name;
    std::string data;
    int plain;
    // Track 18 sector 0 is block 357, at 357 * 256 = 91392. A 64-byte header moves it to 91456.
    size_t offset;  // of track 18 sector 0
  } cases[] = {
      {"plain.d64", std::string(SIZE_D64, '\0'), 1, 91392},
      {"image.k4m", k4m_header(1, 35) + std::string(SIZE_D64, '\0'), 0, 91456},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    {
      Fd fd(make(c.name, c.data));
      const std::vector<uint8_t> out = pattern(3);
      // After the sector come the plain flag, the GCR flag and the unit. With plain set to 0 the
      // header's length is added to the offset.
      ASSERT_EQ(disk_image_write_sector(fd.get(), 1541, out.data(), 18, 0, c.plain, 0, 8), 0);
      // Prefilled so that a read which reports success but delivers nothing cannot pass.
      std::vector<uint8_t> in(DISK_SECTOR_SIZE, 0xee);
      ASSERT_EQ(disk_image_read_sector(fd.get(), 1541, in.data(), 18, 0, c.plain, 0, 8), 0);
      EXPECT_EQ(in, out);
      // 17/20 is block 356, the one directly before 18/0. It must still be zero, which rules out a
      // write that started too early.
      ASSERT_EQ(disk_image_read_sector(fd.get(), 1541, in.data(), 17, 20, c.plain, 0, 8), 0);
      EXPECT_EQ(in, std::vector<uint8_t>(DISK_SECTOR_SIZE, 0));
    }
    // Read back after the inner scope has closed the descriptor, and independently of the sector
    // functions, so a matching error in reading and writing would still show.
    const std::string file = read_file(dir_.file(c.name));
    ASSERT_EQ(file.size(), c.data.size());
    const std::vector<uint8_t> expected = pattern(3);
    EXPECT_EQ(file.compare(c.offset, DISK_SECTOR_SIZE,
                           std::string(expected.begin(), expected.end())), 0);
    // The first byte of pattern(3) is 3, so the first nonzero byte must be exactly where the
    // sector starts. The search skips the header of the K4M image, which holds nonzero bytes
    // itself.
    EXPECT_EQ(file.find_first_not_of('\0', c.plain ? 0 : DISK_HEADER_SIZE), c.offset);
  }
}

// Two kinds of failure are told apart: -1 without a message for an address outside the geometry,
// an unknown drive type or no descriptor, and -2 with a message when the transfer itself fails.
TEST_F(DiskImageTest, AddressesOutsideTheGeometryOrTheFile) {
  Fd fd(make("plain.d64", std::string(SIZE_D64, '\0')));
  std::vector<uint8_t> buf(DISK_SECTOR_SIZE);
  // Track 36 is a track of the 1541 geometry, but lies past the end of a 35-track file.
  EXPECT_EQ(disk_image_read_sector(fd.get(), 1541, buf.data(), 36, 0, 1, 0, 8), -2);
  EXPECT_EQ(count_of(log_.text(), "VDrive: Error: Error reading from disk image.\n"), 1) << log_.text();
  const std::string before = log_.text();
  EXPECT_EQ(disk_image_read_sector(fd.get(), 1541, buf.data(), 18, 19, 1, 0, 8), -1);
  EXPECT_EQ(disk_image_write_sector(fd.get(), 1541, buf.data(), 18, 19, 1, 0, 8), -1);
  EXPECT_EQ(disk_image_read_sector(fd.get(), 1542, buf.data(), 1, 0, 1, 0, 8), -1);
  EXPECT_EQ(disk_image_read_sector(-1, 1541, buf.data(), 18, 0, 1, 0, 8), -1);
  EXPECT_EQ(disk_image_write_sector(-1, 1541, buf.data(), 18, 0, 1, 0, 8), -1);
  // A GCR read on unit 10 gives -2 and a message when there is a file, as G64Routes shows. Here
  // the missing descriptor decides first, silently.
  EXPECT_EQ(disk_image_read_sector(-1, 1541, buf.data(), 18, 0, 1, 1, 10), -1);
  EXPECT_EQ(log_.text(), before);
  // A file that ends inside a sector: the part that is there is delivered, the read fails.
  Fd cut(make("cut.d64", std::string(91392 + 100, '\x11')));
  std::memset(buf.data(), 0, buf.size());
  EXPECT_EQ(disk_image_read_sector(cut.get(), 1541, buf.data(), 18, 0, 1, 0, 8), -2);
  EXPECT_EQ(buf[99], 0x11);
  EXPECT_EQ(buf[100], 0);
}

TEST_F(DiskImageTest, FailingWritesAreErrors) {
  const std::vector<uint8_t> buf = pattern(1);
  write_file(dir_.file("ro.d64"), std::string(SIZE_D64, '\0'));
  struct Case {
    const char *what;
    int fd;
    const char *host_text;
  } cases[] = {
      {"full device", open("/dev/full", O_WRONLY), std::strerror(ENOSPC)},
      {"read-only descriptor", open(dir_.file("ro.d64").c_str(), O_RDONLY), std::strerror(EBADF)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The descriptor was opened while the table was built; from here on its owner is this Fd.
    Fd fd(c.fd);
    ASSERT_GE(fd.get(), 0);
    const std::string before = log_.text();
    EXPECT_EQ(disk_image_write_sector(fd.get(), 1541, buf.data(), 18, 0, 1, 0, 8), -2);
    EXPECT_EQ(log_.text().substr(before.size()),
              std::string("VDrive: Error: Cannot write T:18 S:0: ") + c.host_text + "\n");
  }
}

// A write that transfers only part of the sector (here: the file-size limit
// lies 100 bytes into it) is an error, not a success.
TEST_F(DiskImageTest, ShortWriteIsAnError) {
  constexpr off_t sector_offset = 91392;  // 18/0 of a plain image
  Fd fd(make("plain.d64", std::string(SIZE_D64, '\0')));
  const std::vector<uint8_t> buf = pattern(2);
  // The file-size limit applies to a whole process. Setting it in a child leaves the test
  // program's own writes unrestricted.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Writing at or beyond the limit raises SIGXFSZ, which ends the process by default. When it is
    // ignored, such a write fails with EFBIG and the child lives to report its result.
    std::signal(SIGXFSZ, SIG_IGN);
    // Offset 91392 + 100 = 91492 leaves room for the first 100 of the sector's 256 bytes.
    const rlimit limit = {.rlim_cur = sector_offset + 100, .rlim_max = RLIM_INFINITY};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
    // The exit status carries the verdict: 0 for the expected -2, 1 for any other result, 2 if the
    // limit could not be set. _exit skips destructors and exit handlers, so the child does not
    // clean up the temporary directory the parent still uses.
    _exit(disk_image_write_sector(fd.get(), 1541, buf.data(), 18, 0, 1, 0, 8) == -2 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The line was logged in the child, so the capture has to work across fork for the parent to
  // find it.
  EXPECT_NE(log_.text().find("VDrive: Error: Cannot write T:18 S:0: only 100 of 256 bytes written\n"),
            std::string::npos)
      << log_.text();
  const std::string file = read_file(dir_.file("plain.d64"));
  EXPECT_EQ(static_cast<uint8_t>(file[sector_offset + 99]), buf[99]);  // the part that was written
  // buf[100] is (100 * 7 + 2) mod 256 = 190, so a zero here proves that this byte was not written.
  EXPECT_EQ(file[sector_offset + 100], '\0');
}

TEST_F(DiskImageTest, G64Routes) {
  Fd fd(make("image.g64", g64_header(0, 84, 7928)));
  std::vector<uint8_t> buf(DISK_SECTOR_SIZE);
  // No GCR data outside units 8 and 9: refused, never read as a headered file.
  EXPECT_EQ(disk_image_read_sector(fd.get(), 1541, buf.data(), 1, 0, 0, 1, 10), -2);
  EXPECT_EQ(disk_image_write_sector(fd.get(), 1541, buf.data(), 1, 0, 0, 1, 11), -2);
  EXPECT_EQ(count_of(log_.text(), "VDrive: Error: G64 images can only be used on units 8 and 9.\n"), 2)
      << log_.text();
  // Units 8 and 9 go to the drive's GCR data, which this build does not have.
  EXPECT_EQ(disk_image_read_sector(fd.get(), 1541, buf.data(), 1, 0, 0, 1, 8), -2);
  EXPECT_EQ(disk_image_write_sector(fd.get(), 1541, buf.data(), 1, 0, 0, 1, 9), -2);
  const std::string text = log_.text();
  // Exactly one generic message per direction, which also shows that the two refused calls above
  // did not add any.
  EXPECT_EQ(count_of(text, "VDrive: Error: Error reading from disk image.\n"), 1) << text;
  EXPECT_EQ(count_of(text, "VDrive: Error: Error writing disk image.\n"), 1) << text;
  // The notice may appear once at most, although two calls reach this route.
  EXPECT_LE(count_of(text, "GCR images are not emulated yet."), 1) << text;
  // Neither the refused nor the failed write may have changed the file.
  EXPECT_EQ(read_file(dir_.file("image.g64")), g64_header(0, 84, 7928));
}

TEST_F(DiskImageTest, ErrorBytes) {
  // The error bytes stand behind the sectors, one per block: 683 for 35 tracks and 768 for 40. The
  // K4M row adds a header in front, which shifts sectors and error bytes alike.
  struct Case {
    const char *name;
    std::string header;
    int plain, tracks;
  } cases[] = {
      {"35 tracks", "", 1, 35},
      {"40 tracks", "", 1, 40},
      {"K4M", k4m_header(1, 35, 0, 1), 0, 35},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const size_t blocks = static_cast<size_t>(disk_image_blocks(1541, c.tracks));
    std::string errors(blocks, '\0');
    // Gives values from 20 to 30, none of which equals 1, the value of a cleared buffer. Bytes
    // really read from the file are thus distinguishable from untouched ones.
    for (size_t i = 0; i < blocks; i++) errors[i] = static_cast<char>(20 + i % 11);
    const std::string sectors(blocks * DISK_SECTOR_SIZE, '\x33');
    Fd fd(make("image", c.header + sectors + errors));
    uint8_t *bytes = nullptr;
    // With a null pointer and no flags the call just allocates the buffer: DISK_MAX_BLOCKS bytes,
    // each set to 1. The caller frees it with std::free.
    ASSERT_EQ(disk_image_error_info_io(&bytes, fd.get(), 1541, c.tracks, c.plain, 0), 0);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(bytes), DISK_MAX_BLOCKS),
              std::string(DISK_MAX_BLOCKS, '\1'));
    // Clearing comes before reading: the image's own blocks take the file's values while the first
    // byte behind them is 1. In the opposite order the values read would be lost.
    ASSERT_EQ(disk_image_error_info_io(&bytes, fd.get(), 1541, c.tracks, c.plain,
                                       DISK_ERROR_INFO_CLEAR | DISK_ERROR_INFO_READ), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(bytes), blocks), errors);
    EXPECT_EQ(bytes[blocks], 1);
    // The error bytes never change what a sector read delivers.
    std::vector<uint8_t> sector(DISK_SECTOR_SIZE);
    // 18/0 is block 357 with error byte 20 + 357 % 11 = 25, yet the read succeeds with the normal
    // data.
    ASSERT_EQ(disk_image_read_sector(fd.get(), 1541, sector.data(), 18, 0, c.plain, 0, 8), 0);
    EXPECT_EQ(sector, std::vector<uint8_t>(DISK_SECTOR_SIZE, 0x33));
    bytes[0] = 0x05;
    ASSERT_EQ(disk_image_error_info_io(&bytes, fd.get(), 1541, c.tracks, c.plain, DISK_ERROR_INFO_WRITE), 0);
    errors[0] = 0x05;
    // Comparing the whole file shows that the write went behind the sectors, changed one byte and
    // left the length alone.
    EXPECT_EQ(read_file(dir_.file("image")), c.header + sectors + errors);
    ASSERT_EQ(disk_image_error_info_io(&bytes, fd.get(), 1541, c.tracks, c.plain, DISK_ERROR_INFO_CLEAR), 0);
    EXPECT_EQ(bytes[0], 1);
    std::free(bytes);
  }
}

// All four calls return -2, so the two messages, counted at the end, tell reads from writes. The
// causes are the end of the file, a read-only descriptor, an unknown drive type and a negative
// track count.
TEST_F(DiskImageTest, ErrorBytesThatCannotBeTransferred) {
  write_file(dir_.file("plain.d64"), std::string(SIZE_D64, '\0'));
  Fd rw(open(dir_.file("plain.d64").c_str(), O_RDWR));
  Fd ro(open(dir_.file("plain.d64").c_str(), O_RDONLY));
  uint8_t *bytes = nullptr;
  // An image without error bytes has nothing behind its sectors.
  EXPECT_EQ(disk_image_error_info_io(&bytes, rw.get(), 1541, 35, 1, DISK_ERROR_INFO_READ), -2);
  EXPECT_EQ(disk_image_error_info_io(&bytes, ro.get(), 1541, 35, 1, DISK_ERROR_INFO_WRITE), -2);
  EXPECT_EQ(disk_image_error_info_io(&bytes, rw.get(), 1542, 35, 1, DISK_ERROR_INFO_READ), -2);
  EXPECT_EQ(disk_image_error_info_io(&bytes, rw.get(), 1541, -20, 1, DISK_ERROR_INFO_WRITE), -2);
  const std::string text = log_.text();
  EXPECT_EQ(count_of(text, "VDrive: Error: Floppy image read error.\n"), 2) << text;
  EXPECT_EQ(count_of(text, "VDrive: Error: Floppy image write error.\n"), 2) << text;
  // The last write had a writable descriptor, so the unchanged file shows that a track count of
  // -20 is refused before anything is written.
  EXPECT_EQ(read_file(dir_.file("plain.d64")), std::string(SIZE_D64, '\0'));
  std::free(bytes);
}

// ---- Images made by the outside tool cc1541 ----

// Makes an empty image with cc1541 and the extra options; its path, or "" on failure.
std::string cc1541_image(const TempDir &dir, const std::string &name, std::vector<std::string> options) {
  const std::string path = dir.file(name);
  // The vector was passed by value, so it can be turned into the argument list: program name and
  // -q first, then the options, with the image path last.
  options.insert(options.begin(), {"cc1541", "-q"});
  options.push_back(path);
  std::vector<char *> argv;
  // The pointers lead into the strings of options, so that vector must not change from here until
  // the command has run.
  for (std::string &o : options) argv.push_back(o.data());
  // The argument list ends with a null pointer, as the exec functions expect.
  argv.push_back(nullptr);
  const std::string out = dir.file(name + ".out");
  // Both output paths name the same file, which a caller can print when the tool fails.
  if (command_run_redirected("cc1541", argv.data(), out.c_str(), out.c_str()) != 0) return "";
  return path;
}

TEST_F(DiskImageTest, ImagesMadeByCc1541) {
  if (!have_program("cc1541")) GTEST_SKIP() << "cc1541 not found (tools/setup.sh installs it)";
  // The last four numbers describe the header sector, sector 0 of the directory track. It starts
  // with the sector where the directory begins, 18/1 or on a 1581 40/3, followed by the DOS
  // letter. The disk name is at offset 144, on a 1581 at 4.
  struct Case {
    const char *name;
    std::vector<std::string> options;
    plain_description expected;
    int drive_type, bam_track, dir_sector, dos_letter, name_offset;
  } cases[] = {
      {"a.d64", {}, {1, 35, 1, 0, 1, 0, 0}, 1541, 18, 1, 'A', 144},
      {"b.d64", {"-4"}, {1, 40, 1, 0, 1, 0, 0}, 1541, 18, 1, 'A', 144},
      {"c.d71", {}, {5, 70, 2, 0, 0, 1, 0}, 1571, 18, 1, 'A', 144},
      {"d.d81", {}, {8, 80, 2, 0, 0, 0, 1}, 1581, 40, 3, 'D', 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = cc1541_image(dir_, c.name, c.options);
    ASSERT_FALSE(path.empty()) << read_file(dir_.file(std::string(c.name) + ".out"));
    {
      Fd fd(open(path.c_str(), O_RDWR));
      disk_image_file d;
      ASSERT_EQ(disk_image_identify(fd.get(), &d), 0);
      expect_description(d, c.expected);
      EXPECT_EQ(disk_image_drive_type(d.type_code), c.drive_type);
      // Exactly one of the three flags is set for these images, so their union serves as the plain
      // argument of the sector functions.
      const int plain = d.is_d64 | d.is_d71 | d.is_d81;
      // The header sector of the directory track as the tool wrote it.
      std::vector<uint8_t> bam(DISK_SECTOR_SIZE);
      ASSERT_EQ(disk_image_read_sector(fd.get(), c.drive_type, bam.data(), c.bam_track, 0, plain, 0, 8), 0);
      EXPECT_EQ(bam[0], c.bam_track);
      EXPECT_EQ(bam[1], c.dir_sector);
      EXPECT_EQ(bam[2], c.dos_letter);
      EXPECT_EQ(std::string(reinterpret_cast<char *>(bam.data()) + c.name_offset, 6), "CC1541");
      // The last sector of the last track is the file's last block.
      const int last = disk_image_sectors_per_track(c.drive_type, d.tracks) - 1;
      const std::vector<uint8_t> out = pattern(9);
      ASSERT_EQ(disk_image_write_sector(fd.get(), c.drive_type, out.data(), d.tracks, last, plain, 0, 8), 0);
      std::vector<uint8_t> in(DISK_SECTOR_SIZE);
      ASSERT_EQ(disk_image_read_sector(fd.get(), c.drive_type, in.data(), d.tracks, last, plain, 0, 8), 0);
      EXPECT_EQ(in, out);
      EXPECT_EQ(disk_image_blocks(c.drive_type, d.tracks),
                disk_image_ts_to_block(c.drive_type, d.tracks, last) + 1);
    }
    // The descriptor is closed by now. Since the sector written was the last block, its pattern
    // must be the final 256 bytes of the file, with nothing appended behind it.
    const std::string file = read_file(path);
    const std::vector<uint8_t> out = pattern(9);
    ASSERT_GE(file.size(), static_cast<size_t>(DISK_SECTOR_SIZE));
    EXPECT_EQ(file.substr(file.size() - DISK_SECTOR_SIZE), std::string(out.begin(), out.end()));
  }
}

// Packed copies of the tool's images are recognised through the compressed-file
// layer like the images themselves, and a sector written into a gzip image
// through it is in the packed file once it is closed.
TEST_F(DiskImageTest, PackedImagesThroughTheCompressedFileLayer) {
  for (const char *program : {"cc1541", "gzip", "bzip2"})
    if (!have_program(program)) GTEST_SKIP() << program << " not found (tools/setup.sh installs it)";
  struct Case {
    const char *name;
    std::vector<std::string> options;
    plain_description expected;
  } const cases[] = {
      {"a.d64", {}, {1, 35, 1, 0, 1, 0, 0}},
      {"b.d64", {"-4"}, {1, 40, 1, 0, 1, 0, 0}},
      {"c.d71", {}, {5, 70, 2, 0, 0, 1, 0}},
      {"d.d81", {}, {8, 80, 2, 0, 0, 0, 1}},
  };
  for (const Case &c : cases) {
    const std::string path = cc1541_image(dir_, c.name, c.options);
    ASSERT_FALSE(path.empty());
    for (const char *program : {"gzip", "bzip2"}) {
      SCOPED_TRACE(std::string(c.name) + " packed by " + program);
      const std::string packed = path + (std::string(program) == "gzip" ? ".gz" : ".bz2");
      // With -c the packer writes to standard output, which goes to the packed file, and leaves
      // its input in place for the second packer.
      ASSERT_EQ(zfile_test::run({program, "-c", path}, packed), 0);
      // Not wrapped in an Fd: a descriptor of the compressed-file layer has to be closed with
      // zfile_close, which is what brings written data into the packed file.
      const int fd = zfile_open(packed.c_str(), O_RDONLY, 0);
      ASSERT_GE(fd, 0);
      disk_image_file d;
      // EXPECT lets the loop body go on to zfile_close after a mismatch.
      EXPECT_EQ(disk_image_identify(fd, &d), 0);
      expect_description(d, c.expected);
      EXPECT_EQ(zfile_close(fd), 0);
    }
  }
  // Left over from the first round of the loop above.
  const std::string packed = dir_.file("a.d64.gz");
  const int fd = zfile_open(packed.c_str(), O_RDWR, 0);
  ASSERT_GE(fd, 0);
  const std::vector<uint8_t> out = pattern(3);
  // 17/20 is block 356, at offset 356 * 256 = 91136 of the unpacked image.
  ASSERT_EQ(disk_image_write_sector(fd, DISK_DRIVE_1541, out.data(), 17, 20, 1, 0, 8), 0);
  // Has to come before unpacking, because the packed file holds the new sector only after the
  // close.
  ASSERT_EQ(zfile_close(fd), 0);
  ASSERT_EQ(zfile_test::run({"gzip", "-cd", packed}, dir_.file("unpacked.d64")), 0);
  const std::string image = read_file(dir_.file("unpacked.d64"));
  const int block = disk_image_ts_to_block(DISK_DRIVE_1541, 17, 20);
  ASSERT_EQ(image.size(), 174848u);
  // The rest of the image is not compared here, just its length and this sector.
  EXPECT_EQ(image.substr(block * DISK_SECTOR_SIZE, DISK_SECTOR_SIZE), std::string(out.begin(), out.end()));
}

// The tool writes G64 files with a track field of 7692 bytes; only 7928 is taken.
TEST_F(DiskImageTest, Cc1541G64IsRefusedForItsTrackFieldSize) {
  if (!have_program("cc1541")) GTEST_SKIP() << "cc1541 not found (tools/setup.sh installs it)";
  ASSERT_FALSE(cc1541_image(dir_, "e.d64", {"-g", dir_.file("e.g64")}).empty());
  const std::string g64 = read_file(dir_.file("e.g64"));
  // Bytes 9 to 11 are read below, so at least 12 must be there.
  ASSERT_GE(g64.size(), 12u);
  ASSERT_EQ(g64.substr(0, 8), "GCR-1541");
  Fd fd(open(dir_.file("e.g64").c_str(), O_RDONLY));
  disk_image_file d;
  const std::string before = log_.text();
  // The casts keep bytes from 0x80 up from turning negative where char is signed. The shift binds
  // tighter than the or: 0c 1e gives 0x0c | 0x1e00 = 7692.
  const int track_size = static_cast<uint8_t>(g64[10]) | static_cast<uint8_t>(g64[11]) << 8;
  // The expectation follows the size found in the file, so the test also holds with a tool that
  // writes 7928.
  if (track_size == 7928) {
    EXPECT_EQ(disk_image_identify(fd.get(), &d), 0);
    EXPECT_EQ(d.is_gcr, 1);
    EXPECT_EQ(d.tracks, static_cast<uint8_t>(g64[9]) / 2);
  } else {
    EXPECT_EQ(disk_image_identify(fd.get(), &d), -9);
    EXPECT_EQ(log_.text().substr(before.size()), "VDrive: Import GCR: Invalid track field number.\n");
  }
}

}  // namespace
