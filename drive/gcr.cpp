// The GCR code tables, group packing and the sector layout on a track.
#include "drive/gcr.h"

#include <algorithm>

namespace {

// Converts between plain bytes and GCR at two levels. The group functions turn four bytes into
// five and back through a 40-bit accumulator, and the sector functions repeat them over 65 groups.
// Encoding puts SYNC, header and gaps around the block at fixed offsets; decoding takes only the
// data block, from a byte position that may wrap past the track's end. Nothing here keeps state
// beyond the constant tables.
constexpr int CODE_BITS = 5;
constexpr uint32_t CODE_MASK = 0x1F;
constexpr int CODES_PER_GROUP = 8;

// Entries no code points to stay 0, the same value code 0x0A gives for nybble 0, so this table
// alone cannot reveal a bad code; VALID_CODES does that.
constexpr std::array<uint8_t, 32> invert(const std::array<uint8_t, 16> &codes) {
  std::array<uint8_t, 32> nybbles{};
  for (std::size_t n = 0; n < codes.size(); n++) nybbles[codes[n]] = static_cast<uint8_t>(n);
  return nybbles;
}

// Bit c set: code c is a GCR code.
constexpr uint32_t valid_codes(const std::array<uint8_t, 16> &codes) {
  uint32_t mask = 0;
  for (uint8_t code : codes) mask |= 1u << code;
  return mask;
}

constexpr std::array<uint8_t, 16> ENCODE = {
    0x0A, 0x0B, 0x12, 0x13, 0x0E, 0x0F, 0x16, 0x17,
    0x09, 0x19, 0x1A, 0x1B, 0x0D, 0x1D, 0x1E, 0x15,
};
constexpr uint32_t VALID_CODES = valid_codes(ENCODE);

}  // namespace

const std::array<uint8_t, 16> gcr_encode_table = ENCODE;
const std::array<uint8_t, 32> gcr_decode_table = invert(ENCODE);

void gcr_encode_group(std::span<const uint8_t, GCR_GROUP_BYTES> in,
                      std::span<uint8_t, GCR_GROUP_CODED_BYTES> out) {
  // Eight 5-bit codes fill exactly 40 bits. A first byte of 0x08 gives codes 0x0A and 0x09, bits
  // 01010 01001, so the first GCR byte is 0x52.
  uint64_t bits = 0;
  for (uint8_t b : in) {
    bits = bits << CODE_BITS | gcr_encode_table[b >> 4];
    bits = bits << CODE_BITS | gcr_encode_table[b & 0x0F];
  }
  for (std::size_t i = 0; i < GCR_GROUP_CODED_BYTES; i++)
    out[i] = static_cast<uint8_t>(bits >> (8 * (GCR_GROUP_CODED_BYTES - 1 - i)));
}

int gcr_decode_group(std::span<const uint8_t, GCR_GROUP_CODED_BYTES> in,
                     std::span<uint8_t, GCR_GROUP_BYTES> out) {
  uint64_t bits = 0;
  for (uint8_t b : in) bits = bits << 8 | b;
  bool valid = true;
  uint8_t nybbles[CODES_PER_GROUP];
  for (int i = 0; i < CODES_PER_GROUP; i++) {
    const int shift = CODE_BITS * (CODES_PER_GROUP - 1 - i);
    const uint32_t code = static_cast<uint32_t>(bits >> shift) & CODE_MASK;
    // A bad code only clears the flag; decoding goes on, so out is completely written even when
    // the result is -1.
    valid = valid && (VALID_CODES >> code & 1) != 0;
    nybbles[i] = gcr_decode_table[code];
  }
  for (std::size_t i = 0; i < GCR_GROUP_BYTES; i++)
    out[i] = static_cast<uint8_t>(nybbles[2 * i] << 4 | nybbles[2 * i + 1]);
  return valid ? 0 : -1;
}

void gcr_encode_sector(std::span<const uint8_t, GCR_BLOCK_BYTES> block,
                       std::span<uint8_t, GCR_SECTOR_BYTES> out, uint8_t track, uint8_t sector,
                       uint8_t id1, uint8_t id2) {
  const auto fill = [&out](std::size_t offset, std::size_t count, uint8_t value) {
    std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(offset), count, value);
  };
  const auto group_at = [&out](std::size_t offset) {
    return out.subspan(offset).first<GCR_GROUP_CODED_BYTES>();
  };
  // SYNC and gap bytes go in raw. Encoded data never holds more than eight 1 bits in a row, so
  // these 40 stay distinct from it.
  fill(0, GCR_SYNC_BYTES, GCR_SYNC);
  // Track 18, sector 0 with ID bytes 0x41 and 0x42 gives 0x12 ^ 0x00 ^ 0x41 ^ 0x42 = 0x11.
  const uint8_t checksum = static_cast<uint8_t>(track ^ sector ^ id1 ^ id2);
  const std::array<uint8_t, GCR_GROUP_BYTES> header1 = {GCR_HEADER_ID, checksum, sector, track};
  const std::array<uint8_t, GCR_GROUP_BYTES> header2 = {id2, id1, GCR_HEADER_FILL, GCR_HEADER_FILL};
  gcr_encode_group(header1, group_at(GCR_HEADER_OFFSET));
  gcr_encode_group(header2, group_at(GCR_HEADER_OFFSET + GCR_GROUP_CODED_BYTES));
  fill(GCR_HEADER_GAP_OFFSET, GCR_HEADER_GAP_BYTES, GCR_GAP);
  fill(GCR_DATA_SYNC_OFFSET, GCR_SYNC_BYTES, GCR_SYNC);
  for (std::size_t g = 0; g < GCR_BLOCK_GROUPS; g++)
    gcr_encode_group(block.subspan(g * GCR_GROUP_BYTES).first<GCR_GROUP_BYTES>(),
                     group_at(GCR_DATA_OFFSET + g * GCR_GROUP_CODED_BYTES));
  fill(GCR_TAIL_GAP_OFFSET, GCR_TAIL_GAP_BYTES, GCR_GAP);
}

int gcr_decode_sector(std::span<uint8_t, GCR_BLOCK_BYTES> block, std::span<const uint8_t> track,
                      std::size_t position) {
  // An empty track also ends here, before any byte is indexed.
  if (position >= track.size()) {
    std::fill(block.begin(), block.end(), 0);
    return -1;
  }
  int rc = 0;
  std::array<uint8_t, GCR_GROUP_CODED_BYTES> group;
  for (std::size_t g = 0; g < GCR_BLOCK_GROUPS; g++) {
    for (uint8_t &b : group) {
      b = track[position];
      // From position 6000 on a 6250-byte track, 250 bytes come from the end and the other 75 from
      // the start.
      if (++position == track.size()) position = 0;
    }
    if (gcr_decode_group(group, block.subspan(g * GCR_GROUP_BYTES).first<GCR_GROUP_BYTES>()) < 0)
      rc = -1;
  }
  return rc;
}
