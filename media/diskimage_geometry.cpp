// Drive types of the image type codes, sectors per track, block counts and
// the block number of a track and sector.
#include <algorithm>
#include <array>
#include <span>

#include "media/diskimage.h"

namespace {

struct type_code_row {
  int type_code;
  int drive_type;
};

constexpr type_code_row type_code_rows[] = {
    {0, DISK_DRIVE_1541},  {1, DISK_DRIVE_1541},  {2, DISK_DRIVE_1541},  {3, DISK_DRIVE_1541},
    {4, DISK_DRIVE_1541},  {16, DISK_DRIVE_1541}, {17, DISK_DRIVE_1541}, {24, DISK_DRIVE_1541},
    {5, DISK_DRIVE_1571},  {6, DISK_DRIVE_1571},  {8, DISK_DRIVE_1581},  {32, DISK_DRIVE_8050},
    {33, DISK_DRIVE_8250}, {34, DISK_DRIVE_8250}, {48, DISK_DRIVE_8250}, {49, DISK_DRIVE_8250},
};

// A speed zone: tracks up to last_track have this many sectors.
struct zone_row {
  int last_track;
  int sectors;
};

constexpr std::array<zone_row, 4> zones_1541 = {{{17, 21}, {24, 19}, {30, 18}, {42, 17}}};
constexpr std::array<zone_row, 4> zones_8050 = {{{39, 29}, {53, 27}, {64, 25}, {77, 23}}};

constexpr std::array<zone_row, 1> zones_1581 = {{{80, 40}}};

// A drive type's tracks: one side of speed zones, or two alike, the second
// starting at track side_tracks + 1 and block side_blocks.
struct geometry_row {
  int drive_type;
  std::span<const zone_row> zones;
  int sides;
  int side_tracks;
  int side_blocks;
};

constexpr geometry_row geometry_rows[] = {
    {.drive_type = DISK_DRIVE_1541, .zones = zones_1541, .sides = 1, .side_tracks = 0, .side_blocks = 0},
    {.drive_type = DISK_DRIVE_1571, .zones = zones_1541, .sides = 2, .side_tracks = 35, .side_blocks = 683},
    {.drive_type = DISK_DRIVE_1581, .zones = zones_1581, .sides = 1, .side_tracks = 0, .side_blocks = 0},
    {.drive_type = DISK_DRIVE_8050, .zones = zones_8050, .sides = 1, .side_tracks = 0, .side_blocks = 0},
    {.drive_type = DISK_DRIVE_8250, .zones = zones_8050, .sides = 2, .side_tracks = 77, .side_blocks = 2083},
};

const geometry_row *geometry_of(int drive_type) {
  for (const geometry_row &row : geometry_rows)
    if (row.drive_type == drive_type) return &row;
  return nullptr;
}

// Blocks of an image: 17 blocks per track up to a limit plus a constant, or a fixed count.
struct block_count_row {
  int drive_type;
  int per_track;
  int max_tracks;
  int base;
};

constexpr block_count_row block_count_rows[] = {
    {.drive_type = DISK_DRIVE_1541, .per_track = 17, .max_tracks = 42, .base = 88},
    {.drive_type = DISK_DRIVE_1571, .per_track = 17, .max_tracks = 70, .base = 176},
    {.drive_type = DISK_DRIVE_1581, .per_track = 0, .max_tracks = 0, .base = 3200},
    {.drive_type = DISK_DRIVE_8050, .per_track = 0, .max_tracks = 0, .base = 2083},
    {.drive_type = DISK_DRIVE_8250, .per_track = 0, .max_tracks = 0, .base = 4166},
};

int zone_sectors(std::span<const zone_row> zones, int track) {
  if (track < 1) return -1;
  for (const zone_row &z : zones)
    if (track <= z.last_track) return z.sectors;
  return -1;
}

// Sum of the sectors of tracks 1 to track-1, plus sector; -1 outside.
int zone_block(std::span<const zone_row> zones, int track, int sector) {
  const int count = zone_sectors(zones, track);
  if (count < 0 || sector < 0 || sector >= count) return -1;
  int block = sector;
  for (int t = 1; t < track; t++) block += zone_sectors(zones, t);
  return block;
}

// The side a track lies on: its track number on that side (-1 when beyond
// the last side) and the first block of the side.
int track_on_side(const geometry_row &g, int track, int *first_block) {
  *first_block = 0;
  if (g.sides < 2 || track <= g.side_tracks) return track;
  if (track > 2 * g.side_tracks) return -1;
  *first_block = g.side_blocks;
  return track - g.side_tracks;
}

}  // namespace

int disk_image_drive_type(int type_code) {
  for (const type_code_row &row : type_code_rows)
    if (row.type_code == type_code) return row.drive_type;
  return -1;
}

int disk_image_sectors_per_track(int drive_type, int track) {
  const geometry_row *g = geometry_of(drive_type);
  if (!g) return -1;
  int first_block;
  return zone_sectors(g->zones, track_on_side(*g, track, &first_block));
}

int disk_image_blocks(int drive_type, int tracks) {
  for (const block_count_row &row : block_count_rows)
    if (row.drive_type == drive_type) return row.per_track * std::min(tracks, row.max_tracks) + row.base;
  return -1;
}

int disk_image_ts_to_block(int drive_type, int track, int sector) {
  const geometry_row *g = geometry_of(drive_type);
  if (!g) return -1;
  int first_block;
  const int block = zone_block(g->zones, track_on_side(*g, track, &first_block), sector);
  return block < 0 ? -1 : first_block + block;
}
