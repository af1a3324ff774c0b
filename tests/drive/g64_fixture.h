// G64 files made by tests: the header and both tables around tracks given
// as GCR bytes, and the tracks of a 1541 sector image (a D64) encoded as a
// drive writes them (sector s 360 bytes into its track, 0xFF behind the last).
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "drive/gcr.h"
#include "media/diskimage.h"

namespace g64_test {

constexpr int SLOT = G64_TRACK_FIELD_SIZE;

// One full track of a G64 file; empty bytes: no track (offset 0).
struct track {
  std::vector<uint8_t> bytes;
  uint32_t speed = 0;           // 0-3, or 4 and up: the speed map below is written
  std::vector<uint8_t> speed_map;
};

inline void put32(std::string &file, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) file[at + i] = static_cast<char>(v >> (8 * i));
}

// A G64 file of half_tracks entries with the full tracks (track 1 first) and
// the odd half-track entries 0. Speed maps go behind the tracks.
inline std::string g64_file(const std::vector<track> &tracks, int half_tracks = 84) {
  std::string file = std::string("GCR-1541") + '\0' + static_cast<char>(half_tracks) +
                     static_cast<char>(SLOT & 0xFF) + static_cast<char>(SLOT >> 8);
  const size_t offsets = G64_TRACK_TABLE;
  const size_t speeds = offsets + 4 * static_cast<size_t>(half_tracks);
  file.resize(speeds + 4 * static_cast<size_t>(half_tracks), '\0');
  for (size_t t = 0; t < tracks.size(); t++) {
    const track &tr = tracks[t];
    if (tr.bytes.empty()) continue;
    put32(file, offsets + 8 * t, static_cast<uint32_t>(file.size()));
    std::string field(2 + SLOT, '\0');
    field[0] = static_cast<char>(tr.bytes.size() & 0xFF);
    field[1] = static_cast<char>(tr.bytes.size() >> 8);
    for (size_t i = 0; i < tr.bytes.size() && i < static_cast<size_t>(SLOT); i++)
      field[2 + i] = static_cast<char>(tr.bytes[i]);
    file += field;
    put32(file, speeds + 8 * t, tr.speed);
  }
  for (size_t t = 0; t < tracks.size(); t++) {
    const track &tr = tracks[t];
    if (tr.bytes.empty() || tr.speed <= 3) continue;
    put32(file, speeds + 8 * t, static_cast<uint32_t>(file.size()));
    file.append(tr.speed_map.begin(), tr.speed_map.end());
  }
  return file;
}

// Sectors of a 1541 track and the track size of its zone.
inline int sectors_1541(int t) { return t <= 17 ? 21 : t <= 24 ? 19 : t <= 30 ? 18 : 17; }
inline int zone_size_1541(int t) { return t <= 17 ? 7692 : t <= 24 ? 7142 : t <= 30 ? 6666 : 6250; }

// The block number of a 1541 track and sector.
inline size_t block_1541(int t, int s) {
  size_t block = 0;
  for (int i = 1; i < t; i++) block += static_cast<size_t>(sectors_1541(i));
  return block + static_cast<size_t>(s);
}

// The GCR tracks of a D64 (35 or 40 tracks), with the disk ID of its BAM.
inline std::vector<track> tracks_of_d64(const std::string &d64, int tracks) {
  const size_t bam = block_1541(18, 0) * DISK_SECTOR_SIZE;
  const uint8_t id1 = static_cast<uint8_t>(d64[bam + 162]);
  const uint8_t id2 = static_cast<uint8_t>(d64[bam + 163]);
  std::vector<track> out;
  for (int t = 1; t <= tracks; t++) {
    track tr;
    tr.bytes.assign(static_cast<size_t>(zone_size_1541(t)), GCR_SYNC);
    tr.speed = t <= 17 ? 3 : t <= 24 ? 2 : t <= 30 ? 1 : 0;
    for (int s = 0; s < sectors_1541(t); s++) {
      uint8_t block[GCR_BLOCK_BYTES] = {};
      block[0] = GCR_DATA_ID;
      const size_t at = block_1541(t, s) * DISK_SECTOR_SIZE;
      for (int i = 0; i < DISK_SECTOR_SIZE; i++) {
        block[1 + i] = static_cast<uint8_t>(d64[at + static_cast<size_t>(i)]);
        block[257] ^= block[1 + i];
      }
      gcr_encode_sector(block, std::span<uint8_t, GCR_SECTOR_BYTES>(tr.bytes.data() + 360 * s, GCR_SECTOR_BYTES),
                        static_cast<uint8_t>(t), static_cast<uint8_t>(s), id1, id2);
    }
    out.push_back(std::move(tr));
  }
  return out;
}

// The sector of a D64 as a string of 256 bytes.
inline std::string d64_sector(const std::string &d64, int t, int s) {
  return d64.substr(block_1541(t, s) * DISK_SECTOR_SIZE, DISK_SECTOR_SIZE);
}

}  // namespace g64_test
