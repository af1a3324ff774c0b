// The group code recording of Commodore's 5.25-inch drives: every nybble is a
// 5-bit code with no more than two 0 bits in a row, four bytes pack into five
// GCR bytes, and a sector lies on a track as header, gaps and data block.
//
// gcr.cpp: gcr_encode_table, gcr_decode_table, gcr_encode_group, gcr_decode_group,
//          gcr_encode_sector, gcr_decode_sector
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

constexpr std::size_t GCR_GROUP_BYTES = 4;          // data bytes of a group
constexpr std::size_t GCR_GROUP_CODED_BYTES = 5;    // GCR bytes of a group
constexpr std::size_t GCR_BLOCK_BYTES = 260;        // ID, 256 data bytes, checksum, two 0 bytes
constexpr std::size_t GCR_BLOCK_GROUPS = GCR_BLOCK_BYTES / GCR_GROUP_BYTES;  // 65
constexpr std::size_t GCR_SECTOR_BYTES = 360;       // one sector as it lies on a track

// Where the parts of an encoded sector lie.
constexpr std::size_t GCR_SYNC_BYTES = 5;
constexpr std::size_t GCR_HEADER_OFFSET = 5;        // two groups: the header block
constexpr std::size_t GCR_HEADER_GAP_OFFSET = 15;
constexpr std::size_t GCR_HEADER_GAP_BYTES = 9;
constexpr std::size_t GCR_DATA_SYNC_OFFSET = 24;
constexpr std::size_t GCR_DATA_OFFSET = 29;         // 65 groups: the data block
constexpr std::size_t GCR_TAIL_GAP_OFFSET = 354;
constexpr std::size_t GCR_TAIL_GAP_BYTES = 6;

constexpr uint8_t GCR_SYNC = 0xFF;
constexpr uint8_t GCR_GAP = 0x55;
constexpr uint8_t GCR_HEADER_ID = 0x08;    // first byte of a header block
constexpr uint8_t GCR_DATA_ID = 0x07;      // first byte of a data block
constexpr uint8_t GCR_HEADER_FILL = 0x0F;  // the two bytes behind the disk ID

// Nybble -> 5-bit code, and 5-bit code -> nybble (codes that are not GCR codes give 0).
extern const std::array<uint8_t, 16> gcr_encode_table;
extern const std::array<uint8_t, 32> gcr_decode_table;

// Four bytes into five GCR bytes: eight codes, first the high nybble of the
// first byte, each code most significant bit first.
void gcr_encode_group(std::span<const uint8_t, GCR_GROUP_BYTES> in,
                      std::span<uint8_t, GCR_GROUP_CODED_BYTES> out);
// Five GCR bytes back into four. A code that is not a GCR code decodes to 0;
// 0 when all eight codes were GCR codes, -1 when one was not.
int gcr_decode_group(std::span<const uint8_t, GCR_GROUP_CODED_BYTES> in,
                     std::span<uint8_t, GCR_GROUP_BYTES> out);
// One sector as it lies on a track: header SYNC, header block (ID 0x08, header
// checksum, sector, track, ID byte 2, ID byte 1, 0x0F, 0x0F), gap, data SYNC,
// the block as given (the caller puts ID and checksum into it), gap.
void gcr_encode_sector(std::span<const uint8_t, GCR_BLOCK_BYTES> block,
                       std::span<uint8_t, GCR_SECTOR_BYTES> out, uint8_t track, uint8_t sector,
                       uint8_t id1, uint8_t id2);
// The 65 groups of a data block from position on, reading on from the first
// byte of the track after its last. The block is not checked: block[0] is its
// ID, 1-256 the data, 257 the checksum. 0 when every code was a GCR code, -1
// when one was not; -1 with a zeroed block when position is not on the track.
int gcr_decode_sector(std::span<uint8_t, GCR_BLOCK_BYTES> block, std::span<const uint8_t> track,
                      std::size_t position);
