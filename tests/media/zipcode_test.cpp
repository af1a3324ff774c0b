// Zipcode sets: the sector reader, the recogniser and the conversion to a D64
// image, checked against sets written here and against the cbmconvert tools.
#include "media/zipcode.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/zfile.h"
#include "tests/media/zfile_test_support.h"

using trel_test::read_file;
using trel_test::write_file;
using zfile_test::have_program;
using zfile_test::run;
using zfile_test::ZFileTest;

namespace {

constexpr int TRACKS = 35;
// 17 tracks of 21 sectors, 7 of 19, 6 of 18 and 5 of 17 make 683 sectors, and 683 times 256 bytes
// is 174848.
constexpr size_t D64_SIZE = 174848;

int sectors_of(int track) { return track <= 17 ? 21 : track <= 24 ? 19 : track <= 30 ? 18 : 17; }

// Tracks count from 1 and sectors from 0. For track 18, sector 0, the 17 tracks before it give 357
// sectors, so the offset is 91392.
long offset_of(int track, int sector) {
  long offset = 0;
  for (int t = 1; t < track; t++) offset += sectors_of(t) * 256L;
  return offset + sector * 256L;
}

// Takes ints so that values above 127 can be written without a cast; each is cut to its low byte.
std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s.push_back(static_cast<char>(b));
  return s;
}

// One sector record, as run-length encoded as the data allows when rle is set,
// filled when the sector is one value, else raw.
std::string encode_sector(int track, int sector, const uint8_t *data, bool rle) {
  // The top two bits of a record's first byte give the encoding (0 raw, 0x40 filled, 0x80
  // run-length) and the rest the track. A sector of one value becomes a three-byte filled record
  // even when rle is not set.
  bool same = true;
  for (int i = 1; i < 256; i++) same = same && data[i] == data[0];
  if (same) return bytes({0x40 | track, sector, data[0]});
  if (!rle) return bytes({track, sector}) + std::string(reinterpret_cast<const char *>(data), 256);
  // A reader takes every marker byte as the start of a run, so the marker must be a value that the
  // sector does not contain.
  std::array<bool, 256> used{};
  for (int i = 0; i < 256; i++) used[data[i]] = true;
  int marker = 0;
  while (marker < 256 && used[marker]) marker++;
  // All 256 values occur, so none is left for the marker and the sector has to be stored raw.
  if (marker == 256) return encode_sector(track, sector, data, false);
  std::string body;
  for (int i = 0; i < 256;) {
    int run = 1;
    while (i + run < 256 && run < 255 && data[i + run] == data[i]) run++;
    // A run costs three bytes (marker, count, value), so it pays only from four equal bytes on.
    // The count is one byte, which is why the loop above stops at 255.
    if (run >= 4) {
      body += bytes({marker, run, data[i]});
    } else {
      // Moves on by a single byte, so three equal bytes are written as three plain ones.
      run = 1;
      body.push_back(static_cast<char>(data[i]));
    }
    i += run;
  }
  // The body's length must fit in one byte. A sector of 100 zeros and then noise without runs
  // takes 3 + 156 = 159 bytes and fits; 256 bytes without a run do not.
  if (body.size() > 255) return encode_sector(track, sector, data, false);
  return bytes({0x80 | track, sector, static_cast<int>(body.size()), marker}) + body;
}

// A test image: runs, single values and noise, different in every sector.
std::vector<uint8_t> sample_image() {
  std::vector<uint8_t> image(D64_SIZE);
  // A fixed start makes the noise, and so the image, the same on every run.
  uint32_t seed = 12345;
  for (int t = 1; t <= TRACKS; t++) {
    for (int s = 0; s < sectors_of(t); s++) {
      uint8_t *p = image.data() + offset_of(t, s);
      for (int i = 0; i < 256; i++) {
        seed = seed * 1103515245u + 12345u;
        // By the remainder, a sector is one value, 100 zeros followed by noise, or noise
        // throughout, so that every encoding gets used.
        switch ((t + s) % 3) {
          case 0: p[i] = static_cast<uint8_t>(t * 3 + s); break;
          case 1: p[i] = i < 100 ? 0 : static_cast<uint8_t>(seed >> 24); break;
          default: p[i] = static_cast<uint8_t>(seed >> 16); break;
        }
      }
    }
  }
  return image;
}

// Writes the image as the set 1!name to 4!name in dir, sectors in the order
// 0, 11, 1, 12, ... the packer uses (any order must do).
void write_set(const trel_test::TempDir &dir, const std::string &name,
               const std::vector<uint8_t> &image) {
  // The first track of each member, with the end as a fifth entry: tracks 1-8, 9-16, 17-25 and
  // 26-35.
  const int first[] = {1, 9, 17, 26, TRACKS + 1};
  for (int part = 0; part < 4; part++) {
    // The first member has four header bytes, the other three have two; the records follow
    // directly.
    std::string data = part == 0 ? bytes({0xfe, 0x03, 'a', 'b'}) : bytes({0x00, 0x04});
    for (int t = first[part]; t < first[part + 1]; t++) {
      const int n = sectors_of(t);
      for (int k = 0; k < n; k++) {
        // With 21 sectors the second half starts at 11, so k = 0, 1, 2, 3 gives 0, 11, 1, 12 and k
        // = 20 gives 10. Every sector comes up exactly once, for odd and even n alike.
        const int s = k % 2 == 0 ? k / 2 : (n + 1) / 2 + k / 2;
        // Run-length coding is allowed where track plus sector is even. As the contents go by the
        // remainder of three, each kind of contents is met both with and without it.
        data += encode_sector(t, s, image.data() + offset_of(t, s), (t + s) % 2 == 0);
      }
    }
    write_file(dir.file(std::to_string(part + 1) + "!" + name), data);
  }
}

std::string as_string(const std::vector<uint8_t> &v) { return std::string(v.begin(), v.end()); }

// The guard lies directly behind the sector buffer, so a write past its 256 bytes changes the
// guard instead of going unnoticed.
struct guarded_sector {
  std::array<uint8_t, ZIPCODE_SECTOR_SIZE> data;
  std::array<uint8_t, 16> guard;
};

}  // namespace

TEST(ZipcodeSector, Records) {
  trel_test::TempDir dir;
  const std::string raw(256, 'r');
  struct row {
    const char *what;
    std::string record;
    int track;
    int rc;
    int sector;           // -1: left as it was
    std::string output;   // the start of the buffer afterwards (pre-filled with '.')
  };
  // In the first run-length row, 0x81 is the encoding plus track 1, 2 the sector, 5 the body's
  // length and 0xff the marker: a and b stand for themselves, then ten times c, 12 bytes in all,
  // and the dots after them must be untouched. The row for exactly 256 has 255 + 1 bytes and then
  // a run of length 0, which adds nothing; 255 + 2 in the next two rows is one too many.
  const row rows[] = {
      {"raw", bytes({1, 5}) + raw, 1, 0, 5, raw},
      {"raw with encoding bits clear", bytes({17, 20}) + raw, 17, 0, 20, raw},
      {"raw, short", bytes({1, 5}) + raw.substr(1), 1, 1, 5, ""},
      {"filled", bytes({0x41, 3, 0xaa}), 1, 0, 3, std::string(256, '\xaa')},
      {"filled without its value", bytes({0x41, 3}), 1, 1, 3, ""},
      {"run-length", bytes({0x81, 2, 5, 0xff, 'a', 'b', 0xff, 10, 'c'}), 1, 0, 2,
       "ab" + std::string(10, 'c') + "...."},
      {"run-length, empty", bytes({0x81, 2, 0, 0xff}), 1, 0, 2, "...."},
      {"run-length, exactly 256",
       bytes({0x81, 2, 7, 0xff, 0xff, 255, 'x', 'y', 0xff, 0, 'z'}), 1, 0, 2,
       std::string(255, 'x') + "y"},
      {"run-length past 256 by a run", bytes({0x81, 2, 6, 0xff, 0xff, 255, 'x', 0xff, 2, 'y'}),
       1, 1, 2, ""},
      {"run-length past 256 by a byte", bytes({0x81, 2, 5, 0xff, 0xff, 255, 'x', 'y', 'z'}), 1, 1,
       2, ""},
      {"run-length, input ends", bytes({0x81, 2, 9, 0xff, 'a'}), 1, 1, 2, ""},
      {"run-length, run without its value", bytes({0x81, 2, 3, 0xff, 0xff, 4}), 1, 1, 2, ""},
      {"run-length without a marker", bytes({0x81, 2, 3}), 1, 1, 2, ""},
      {"other track", bytes({2, 7}) + raw, 1, 1, 7, ""},
      {"track only", bytes({1}), 1, 1, -1, ""},
      {"empty", "", 1, 1, -1, ""},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.what);
    const std::string name = dir.file("record");
    write_file(name, r.record);
    const int fd = open(name.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    guarded_sector buf;
    buf.data.fill('.');
    buf.guard.fill('#');
    // No record holds -1, so it shows whether the reader stored a sector number. It does so once
    // the second byte is read, even if the record then fails.
    int sector = -1;
    EXPECT_EQ(zipcode_read_sector(fd, r.track, &sector, buf.data.data()), r.rc);
    close(fd);
    EXPECT_EQ(sector, r.sector);
    // Only as many bytes as the row expects are compared. Failing rows expect none, so what a
    // failed read leaves in the buffer is not laid down.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buf.data.data()), r.output.size()), r.output);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buf.guard.data()), 16), std::string(16, '#'));
  }
}

TEST(ZipcodeSet, Recogniser) {
  trel_test::TempDir dir;
  // Builds a first member from filled records of track 1; the record at index bad_track_at, if
  // given, is put on track 2 instead.
  auto start = [](std::vector<int> sectors, int bad_track_at = -1) {
    std::string data = bytes({0xfe, 0x03, '6', '4'});
    for (size_t i = 0; i < sectors.size(); i++)
      data += bytes({0x40 | (static_cast<int>(i) == bad_track_at ? 2 : 1), sectors[i], 0});
    return data;
  };
  std::vector<int> ok;
  for (int s = 0; s < 20; s++) ok.push_back(s);
  std::vector<int> with_20 = ok;
  // Track 1 has sectors 0 to 20, so 20 is still valid in place of 3, while 21 below is the first
  // number out of range.
  with_20[3] = 20;
  std::vector<int> with_21 = ok;
  with_21[19] = 21;
  std::vector<int> repeated = ok;
  // Sector 2 now stands at both index 2 and index 10, and sector 10 is missing; the number of
  // records is still 20.
  repeated[10] = 2;
  struct row {
    const char *what;
    std::string data;
    int zipcode;
  };
  const row rows[] = {
      {"sectors 0-19", start(ok), 1},
      {"sector 20", start(with_20), 1},
      {"sector 21", start(with_21), 0},
      {"a sector twice", start(repeated), 0},
      {"19 records", start(std::vector<int>(ok.begin(), ok.end() - 1)), 0},
      {"a record of track 2", start(ok, 7), 0},
      {"header only", bytes({0xfe, 0x03, '6', '4'}), 0},
      {"short header", bytes({0xfe, 0x03}), 0},
  };
  for (const row &r : rows) {
    write_file(dir.file("1!x"), r.data);
    EXPECT_EQ(zipcode_check_file(dir.file("1!x").c_str()), r.zipcode) << r.what;
  }
  EXPECT_EQ(zipcode_check_file(dir.file("1!missing").c_str()), 0);
}

TEST_F(ZFileTest, ZipcodeSetIsReadAsItsDiskImage) {
  const std::vector<uint8_t> image = sample_image();
  write_set(dir_, "game", image);
  const std::string out = dir_.file("out.d64");
  // Any member can stand for the set: the conversion finds the other three by changing the digit
  // before the "!".
  for (const char *member : {"1!game", "3!game"}) {
    ASSERT_EQ(zipcode_convert(dir_.file(member).c_str(), out.c_str()), 0) << member;
    EXPECT_TRUE(read_file(out) == as_string(image)) << member;
  }

  FILE *f = zfile_fopen(dir_.file("1!game").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // One byte more than an image, so that an image that is too long shows up in the count that
  // fread returns.
  std::string data(D64_SIZE + 1, '\0');
  EXPECT_EQ(std::fread(data.data(), 1, data.size(), f), D64_SIZE);
  data.resize(D64_SIZE);
  EXPECT_TRUE(data == as_string(image));
  EXPECT_EQ(zfile_open_count(), 1);
  EXPECT_EQ(zfile_fclose(f), 0);
  EXPECT_TRUE(temp_files().empty());
}

TEST_F(ZFileTest, DamagedZipcodeSetIsOpenedAsItIs) {
  const std::vector<uint8_t> image = sample_image();
  write_set(dir_, "game", image);
  const std::string first = read_file(dir_.file("1!game"));
  const std::string last = read_file(dir_.file("4!game"));
  // Each row damages only the fourth member, starting from its saved original. The damage of one
  // row therefore does not carry over into the next, even after the file has been removed.
  struct row {
    const char *what;
    void (*damage)(const trel_test::TempDir &dir, const std::string &last);
    const char *message;
  };
  // Cutting three bytes shortens the last record, track 35 sector 8, which is raw because 35 + 8
  // is odd. In the last row track 26 is the fourth member's first, and its sector 0 comes twice
  // after the two header bytes.
  const row rows[] = {
      {"a member missing",
       [](const trel_test::TempDir &dir, const std::string &) {
         std::remove(dir.file("4!game").c_str());
       },
       "Cannot open zipcode file"},
      {"a member cut short",
       [](const trel_test::TempDir &dir, const std::string &l) {
         write_file(dir.file("4!game"), l.substr(0, l.size() - 3));
       },
       "is damaged"},
      {"a sector twice",
       [](const trel_test::TempDir &dir, const std::string &l) {
         // The last track's first record again in place of its second.
         std::string d = l.substr(0, 2) + bytes({0x40 | 26, 0, 0, 0x40 | 26, 0, 0});
         write_file(dir.file("4!game"), d);
       },
       "is damaged"},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(r.what);
    r.damage(dir_, last);
    FILE *f = zfile_fopen(dir_.file("1!game").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // The fallback must give the first member's own bytes, not a partly converted image; the spare
    // byte reveals anything longer.
    std::string data(first.size() + 1, '\0');
    data.resize(std::fread(data.data(), 1, data.size(), f));
    EXPECT_TRUE(data == first);
    EXPECT_EQ(zfile_open_count(), 0);
    EXPECT_EQ(zfile_fclose(f), 0);
    EXPECT_TRUE(temp_files().empty());
    EXPECT_NE(log_.text().find(r.message), std::string::npos);
  }
  // Neither name belongs to a set: the first has no digit and "!", the second has a digit beyond
  // 4.
  EXPECT_EQ(zipcode_convert(dir_.file("game").c_str(), dir_.file("out").c_str()), -1);
  EXPECT_EQ(zipcode_convert(dir_.file("5!game").c_str(), dir_.file("out").c_str()), -1);
}

// A disk with a few files on it, packed by disk2zip: our conversion gives the
// disk back byte for byte, as zip2disk does.
TEST_F(ZFileTest, ZipcodeSetFromTheOutsidePackerConvertsBack) {
  for (const char *tool : {"cc1541", "disk2zip", "zip2disk"})
    if (!have_program(tool)) GTEST_SKIP() << tool << " is not installed (package cbmconvert or cc1541)";
  // Noise, text and long runs give the outside packer sectors of very different kinds, so the
  // conversion is not tested only on records that this file's own encoder writes.
  std::string noise, text, runs;
  uint32_t seed = 99;
  for (int i = 0; i < 7000; i++) {
    seed = seed * 1103515245u + 12345u;
    noise.push_back(static_cast<char>(seed >> 24));
  }
  for (int i = 0; i < 600; i++) text += "LINE " + std::to_string(i) + "\n";
  runs = std::string(3000, '\0') + std::string(2000, '\x55') + "end";
  write_file(dir_.file("noise.prg"), noise);
  write_file(dir_.file("text.prg"), text);
  write_file(dir_.file("runs.prg"), runs);
  const std::string disk = dir_.file("disk.d64");
  ASSERT_EQ(run({"cc1541", "-n", "ZIPCODE TEST", "-i", "zt", "-f", "noise", "-w",
                 dir_.file("noise.prg"), "-f", "text", "-w", dir_.file("text.prg"), "-T", "SEQ",
                 "-f", "runs", "-w", dir_.file("runs.prg"), disk}),
            0);
  // A 35-track image and nothing more; any other size could not be compared with the conversion's
  // output.
  ASSERT_EQ(read_file(disk).size(), D64_SIZE);
  ASSERT_EQ(run({"disk2zip", disk, dir_.file("set")}), 0);
  ASSERT_EQ(run({"zip2disk", dir_.file("set"), dir_.file("theirs.d64")}), 0);
  // First makes sure that the outside tools agree between themselves, so that a difference found
  // below lies in the conversion and not in the set.
  ASSERT_TRUE(read_file(dir_.file("theirs.d64")) == read_file(disk));

  ASSERT_EQ(zipcode_check_file(dir_.file("1!set").c_str()), 1);
  ASSERT_EQ(zipcode_convert(dir_.file("1!set").c_str(), dir_.file("ours.d64").c_str()), 0);
  EXPECT_TRUE(read_file(dir_.file("ours.d64")) == read_file(disk));

  FILE *f = zfile_fopen(dir_.file("1!set").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::string data(D64_SIZE + 1, '\0');
  data.resize(std::fread(data.data(), 1, data.size(), f));
  EXPECT_TRUE(data == read_file(disk));
  EXPECT_EQ(zfile_fclose(f), 0);
}
