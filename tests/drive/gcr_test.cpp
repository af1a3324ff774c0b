// The GCR codec: the known group vectors, codes that are not GCR codes, every
// byte value in every place of a group and of a sector, the sector layout
// with its header, and a data block read across the end of its track.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "drive/gcr.h"

namespace {

using group = std::array<uint8_t, GCR_GROUP_BYTES>;
using coded = std::array<uint8_t, GCR_GROUP_CODED_BYTES>;
using block = std::array<uint8_t, GCR_BLOCK_BYTES>;
using sector = std::array<uint8_t, GCR_SECTOR_BYTES>;

// A data block as the drive core builds one: ID, 256 bytes, their checksum, two 0s.
block data_block(uint8_t seed) {
  block b{};
  b[0] = GCR_DATA_ID;
  uint8_t sum = 0;
  for (int i = 0; i < 256; i++) {
    b[1 + i] = static_cast<uint8_t>(i * 7 + seed);
    sum ^= b[1 + i];
  }
  b[257] = sum;
  return b;
}

group decode(const coded &in, int *rc = nullptr) {
  group out{};
  const int r = gcr_decode_group(in, out);
  if (rc) *rc = r;
  return out;
}

TEST(Gcr, KnownGroupsEncodeAndDecode) {
  struct row { group plain; coded gcr; };
  const row rows[] = {
      {{0x00, 0x00, 0x00, 0x00}, {0x52, 0x94, 0xA5, 0x29, 0x4A}},
      {{0xFF, 0xFF, 0xFF, 0xFF}, {0xAD, 0x6B, 0x5A, 0xD6, 0xB5}},
  };
  for (const row &r : rows) {
    coded out{};
    gcr_encode_group(r.plain, out);
    EXPECT_EQ(out, r.gcr);
    int rc = 1;
    EXPECT_EQ(decode(r.gcr, &rc), r.plain);
    EXPECT_EQ(rc, 0);
  }
}

TEST(Gcr, TablesAreInverseAndOtherCodesDecodeToZero) {
  int valid = 0;
  for (int n = 0; n < 16; n++) EXPECT_EQ(gcr_decode_table[gcr_encode_table[n]], n);
  for (int code = 0; code < 32; code++) {
    bool is_code = false;
    for (uint8_t c : gcr_encode_table) is_code = is_code || c == code;
    valid += is_code;
    if (!is_code) {
      EXPECT_EQ(gcr_decode_table[code], 0) << "code " << code;
    }
  }
  EXPECT_EQ(valid, 16);
}

TEST(Gcr, CodeThatIsNoGcrCodeDecodesToZeroAndIsReported) {
  // 0x00 in the first code, 0x1F in the last; the codes between are nybble 0 (0x0A).
  const coded cases[] = {
      {0x02, 0x94, 0xA5, 0x29, 0x4A},  // first code 00000
      {0x52, 0x94, 0xA5, 0x29, 0x5F},  // last code 11111
  };
  for (const coded &c : cases) {
    int rc = 0;
    EXPECT_EQ(decode(c, &rc), (group{0, 0, 0, 0}));
    EXPECT_EQ(rc, -1);
  }
  // A bad code beside good ones: the good nybbles still decode.
  coded c{};
  gcr_encode_group(group{0x12, 0x34, 0x56, 0x78}, c);
  c[4] &= 0xE0;  // last code (nybble 8, 01001) becomes 00000
  int rc = 0;
  EXPECT_EQ(decode(c, &rc), (group{0x12, 0x34, 0x56, 0x70}));
  EXPECT_EQ(rc, -1);
}

TEST(Gcr, EveryByteInEveryPlaceOfAGroupComesBack) {
  for (std::size_t place = 0; place < GCR_GROUP_BYTES; place++) {
    for (int v = 0; v < 256; v++) {
      group in = {0x5A, 0xA5, 0x0F, 0xF0};
      in[place] = static_cast<uint8_t>(v);
      coded c{};
      gcr_encode_group(in, c);
      int rc = 1;
      ASSERT_EQ(decode(c, &rc), in) << "place " << place << " value " << v;
      ASSERT_EQ(rc, 0);
      // No run of three 0 bits inside the group.
      uint64_t bits = 0;
      for (uint8_t b : c) bits = bits << 8 | b;
      for (int shift = 0; shift + 3 <= 40; shift++) ASSERT_NE(bits >> shift & 7, 0u) << v;
    }
  }
}

TEST(Gcr, SectorLayoutAndRoundTrip) {
  // Every byte value lies in every place of the data block over 260 seeds.
  for (int seed = 0; seed < 260; seed++) {
    block in{};
    for (std::size_t i = 0; i < in.size(); i++) in[i] = static_cast<uint8_t>(i + seed);
    sector s{};
    gcr_encode_sector(in, s, 1, 0, 'X', 'Y');
    block out{};
    ASSERT_EQ(gcr_decode_sector(out, s, GCR_DATA_OFFSET), 0);
    ASSERT_EQ(out, in) << "seed " << seed;
  }

  sector s{};
  gcr_encode_sector(data_block(3), s, 35, 16, '0', '1');
  for (std::size_t i = 0; i < GCR_SYNC_BYTES; i++) {
    EXPECT_EQ(s[i], GCR_SYNC);
    EXPECT_EQ(s[GCR_DATA_SYNC_OFFSET + i], GCR_SYNC);
  }
  for (std::size_t i = 0; i < GCR_HEADER_GAP_BYTES; i++)
    EXPECT_EQ(s[GCR_HEADER_GAP_OFFSET + i], GCR_GAP);
  for (std::size_t i = 0; i < GCR_TAIL_GAP_BYTES; i++)
    EXPECT_EQ(s[GCR_TAIL_GAP_OFFSET + i], GCR_GAP);
  EXPECT_EQ(GCR_TAIL_GAP_OFFSET + GCR_TAIL_GAP_BYTES, GCR_SECTOR_BYTES);
}

TEST(Gcr, HeaderOfTrack18Sector0WithIdAB) {
  sector s{};
  gcr_encode_sector(data_block(0), s, 18, 0, 'A', 'B');
  coded c1{}, c2{};
  std::copy_n(s.begin() + GCR_HEADER_OFFSET, c1.size(), c1.begin());
  std::copy_n(s.begin() + GCR_HEADER_OFFSET + GCR_GROUP_CODED_BYTES, c2.size(), c2.begin());
  EXPECT_EQ(decode(c1), (group{0x08, 0x11, 0x00, 0x12}));
  EXPECT_EQ(decode(c2), (group{0x42, 0x41, 0x0F, 0x0F}));
}

TEST(Gcr, DataBlockReadAcrossTheEndOfTheTrack) {
  const block in = data_block(9);
  sector s{};
  gcr_encode_sector(in, s, 1, 0, 'A', 'B');
  // The data block starts 100 bytes before the end of a 7692-byte track.
  std::vector<uint8_t> track(7692, GCR_GAP);
  const std::size_t start = track.size() - 100;
  const std::size_t data_bytes = GCR_BLOCK_GROUPS * GCR_GROUP_CODED_BYTES;
  for (std::size_t i = 0; i < data_bytes; i++)
    track[(start + i) % track.size()] = s[GCR_DATA_OFFSET + i];
  block out{};
  EXPECT_EQ(gcr_decode_sector(out, track, start), 0);
  EXPECT_EQ(out, in);

  // A track shorter than the block is read round more than once, never past its end.
  const std::vector<uint8_t> tiny = {0x52, 0x94, 0xA5, 0x29, 0x4A, 0x52, 0x94};
  EXPECT_EQ(gcr_decode_sector(out, tiny, 0), -1) << "groups that straddle the seam are no GCR";
  EXPECT_EQ(gcr_decode_sector(out, tiny, tiny.size()), -1);
  EXPECT_EQ(out, block{}) << "a position off the track gives nothing";
}

TEST(Gcr, CorruptSectorIsReported) {
  const block in = data_block(1);
  sector s{};
  gcr_encode_sector(in, s, 17, 5, 'A', 'B');
  s[GCR_DATA_OFFSET + 200] = 0x00;  // the first code of group 40 becomes 00000
  block out{};
  EXPECT_EQ(gcr_decode_sector(out, s, GCR_DATA_OFFSET), -1);
  EXPECT_EQ(out[0], GCR_DATA_ID) << "the rest still decodes";
  EXPECT_NE(out, in);
}

}  // namespace
