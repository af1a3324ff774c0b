// G64 images in a drive: tracks, lengths and speed maps loaded from files
// made here, malformed files refused, tracks written back (appended when the
// file has none) and refused where the file has no place for them.
#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drive/g64_rig.h"

using trel_test::read_file;

namespace {

using namespace g64_test;

TEST_F(G64Test, LoadsTracksLengthsAndSpeeds) {
  struct Case {
    const char *what;
    int half_tracks, loaded;
  } cases[] = {{"84 entries", 84, 42}, {"70 entries", 70, 35}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<track> tracks = numbered_tracks(c.loaded);
    tracks[2].speed = 4;  // track 3 by its speed map: zones 0, 1, 2, 3 over and over
    tracks[2].speed_map.assign((tracks[2].bytes.size() + 3) / 4, 0xE4);
    tracks[9].bytes.clear();  // track 10 not in the file
    bind(g64_file(tracks, c.half_tracks));
    drive_units[D].gcr_data[50][0] = 0x12;  // past the 42 tracks of an image: left alone
    ASSERT_EQ(drive_read_g64_tracks(D), 0);
    const drive_unit &u = drive_units[D];
    for (int t = 1; t <= 42; t++) {
      SCOPED_TRACE(t);
      if (t > c.loaded || t == 10) {
        EXPECT_EQ(u.track_sizes[t - 1], DRIVE_G64_EMPTY_TRACK_SIZE);
        EXPECT_EQ(std::vector<uint8_t>(u.gcr_data[t - 1], u.gcr_data[t - 1] + SLOT_BYTES),
                  std::vector<uint8_t>(SLOT_BYTES, 0xFF));
        EXPECT_EQ(u.zone_map[t - 1][0], 0);
        continue;
      }
      EXPECT_EQ(slot(t), tracks[t - 1].bytes);
      if (t == 3) {
        for (int i = 0; i < 8; i++) EXPECT_EQ(u.zone_map[2][i], i % 4);
      } else {
        EXPECT_EQ(u.zone_map[t - 1][0], t % 4);
        EXPECT_EQ(u.zone_map[t - 1][SLOT_BYTES - 1], t % 4);  // the whole map
      }
    }
    EXPECT_EQ(u.gcr_data[50][0], 0x12);
    // The head's track (18) and its size follow the image.
    EXPECT_EQ(u.track_data, u.gcr_data[17]);
    EXPECT_EQ(u.track_size, u.track_sizes[17]);
  }
}

// With an odd number of entries the speed table begins right behind them:
// a reader that took it at twice the full tracks would read the last offset.
TEST_F(G64Test, OddEntryCountDoesNotShiftTheSpeedTable) {
  std::vector<track> tracks = numbered_tracks(41);
  tracks[0].speed = 3;
  std::string file = g64_file(tracks, 83);
  g64_test::put32(file, G64_TRACK_TABLE + 4 * 82, 2);  // the 83rd entry, where 12 + 8 x 41 points
  bind(file);
  ASSERT_EQ(drive_read_g64_tracks(D), 0);
  EXPECT_EQ(drive_units[D].zone_map[0][0], 3);
  EXPECT_EQ(drive_units[D].track_sizes[41], DRIVE_G64_EMPTY_TRACK_SIZE);  // track 42 is not the image's
}

TEST_F(G64Test, MalformedFilesAreRefused) {
  const std::vector<track> good = numbered_tracks(35);
  const std::string base = g64_file(good, 70);
  const size_t track1 = get32(base, G64_TRACK_TABLE);
  const size_t speeds = G64_TRACK_TABLE + 4 * 70;
  std::vector<track> short_track = good;
  short_track[4].bytes.resize(4999);
  std::vector<track> long_track = good;
  long_track[4].bytes.resize(7929);
  std::string past_end = base;
  g64_test::put32(past_end, G64_TRACK_TABLE + 8 * 2, static_cast<uint32_t>(base.size() + 100));
  std::string length_only = base;
  g64_test::put32(length_only, G64_TRACK_TABLE + 8 * 2, static_cast<uint32_t>(base.size() - 1));
  std::string map_past_end = base;
  g64_test::put32(map_past_end, speeds + 8 * 3, static_cast<uint32_t>(base.size() + 5));
  struct Case {
    const char *what;
    std::string file;
    const char *message;
  } cases[] = {
      {"track of 4999 bytes", g64_file(short_track, 70), "Track field length 4999 is not supported."},
      {"track of 7929 bytes", g64_file(long_track, 70), "Track field length 7929 is not supported."},
      {"track offset past the end", past_end, "Could not read GCR disk image."},
      {"one byte of the length", length_only, "Could not read GCR disk image."},
      {"track cut short", base.substr(0, track1 + 2 + 100), "Could not read GCR disk image."},
      {"speed map past the end", map_past_end, "Could not read GCR disk image."},
      {"tables cut short", base.substr(0, G64_TRACK_TABLE + 100), "Could not read GCR disk image."},
      {"header only", base.substr(0, G64_TRACK_TABLE), "Could not read GCR disk image."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    bind(c.file);
    const size_t before = log_.text().size();
    EXPECT_EQ(drive_read_g64_tracks(D), -1);
    EXPECT_EQ(log_since(before), std::string("Drive 8: Error: ") + c.message + "\n");
  }
}

TEST_F(G64Test, SavedTrackLoadsBack) {
  std::vector<track> tracks = numbered_tracks(35);
  bind(g64_file(tracks, 70));
  ASSERT_EQ(drive_read_g64_tracks(D), 0);
  const std::string before = read_file(path());
  const std::vector<uint8_t> changed = pattern(tracks[4].bytes.size(), 99);
  std::copy(changed.begin(), changed.end(), drive_units[D].gcr_data[4]);
  ASSERT_EQ(drive_save_g64_track(5, D), 0);
  const std::string after = read_file(path());
  ASSERT_EQ(after.size(), before.size());
  const size_t at = get32(after, G64_TRACK_TABLE + 8 * 4);
  EXPECT_EQ(after.substr(at + 2, changed.size()), std::string(changed.begin(), changed.end()));
  EXPECT_EQ(after.substr(at + 2 + changed.size(), SLOT_BYTES - changed.size()),
            std::string(SLOT_BYTES - changed.size(), '\0'));  // behind the length: zero
  EXPECT_EQ(after.substr(0, at), before.substr(0, at));      // nothing else changed
  EXPECT_EQ(after.substr(at + 2 + SLOT_BYTES), before.substr(at + 2 + SLOT_BYTES));
  std::memset(drive_units[D].gcr_data[4], 0, SLOT_BYTES);
  ASSERT_EQ(drive_read_g64_tracks(D), 0);
  EXPECT_EQ(slot(5), changed);
}

TEST_F(G64Test, TrackMissingFromTheFileIsAppended) {
  std::vector<track> tracks = numbered_tracks(35);
  tracks[9].bytes.clear();
  bind(g64_file(tracks, 70));
  ASSERT_EQ(drive_read_g64_tracks(D), 0);
  const size_t old_size = read_file(path()).size();
  const std::vector<uint8_t> bytes = pattern(6000, 10);
  std::copy(bytes.begin(), bytes.end(), drive_units[D].gcr_data[9]);
  drive_units[D].track_sizes[9] = 6000;
  ASSERT_EQ(drive_save_g64_track(10, D), 0);
  const std::string file = read_file(path());
  EXPECT_EQ(file.size(), old_size + 2 + SLOT_BYTES);
  EXPECT_EQ(get32(file, G64_TRACK_TABLE + 8 * 9), old_size);
  std::memset(drive_units[D].gcr_data[9], 0, SLOT_BYTES);
  ASSERT_EQ(drive_read_g64_tracks(D), 0);
  EXPECT_EQ(slot(10), bytes);
}

// Track 0, a track past 42 and one past a 35-track table (a 1571's second
// side) have no entry in the file; a file that cannot be written says so.
// Each failure returns -1, so the caller keeps the track dirty.
TEST_F(G64Test, SaveRefusals) {
  bind(g64_file(numbered_tracks(35), 70));
  ASSERT_EQ(drive_read_g64_tracks(D), 0);
  const std::string before = read_file(path());
  for (int t : {0, 36, 43, 70}) {
    SCOPED_TRACE(t);
    const size_t from = log_.text().size();
    EXPECT_EQ(drive_save_g64_track(t, D), -1);
    EXPECT_EQ(log_since(from), "Drive 8: Error: Track " + std::to_string(t) +
                                   " has no place in the GCR disk image.\n");
  }
  EXPECT_EQ(read_file(path()), before);
  bind(before, O_RDONLY);
  ASSERT_EQ(drive_read_g64_tracks(D), 0);
  const size_t from = log_.text().size();
  EXPECT_EQ(drive_save_g64_track(5, D), -1);
  EXPECT_EQ(log_since(from), "Drive 8: Error: Could not write GCR disk image.\n");
  drive_units[D].image = nullptr;
  EXPECT_EQ(drive_save_g64_track(5, D), -1);
}

// Speed information stays as the file has it; the bytes are written all the same.
TEST_F(G64Test, SpeedZonesAreNotRewritten) {
  std::vector<track> tracks = numbered_tracks(35);
  tracks[2].speed = 4;
  tracks[2].speed_map.assign((tracks[2].bytes.size() + 3) / 4, 0x00);
  bind(g64_file(tracks, 70));
  ASSERT_EQ(drive_read_g64_tracks(D), 0);
  struct Case {
    int track;
    const char *message;
  } cases[] = {{3, "Adding new speed zones is not supported yet."},
               {4, "Saving different speed zones is not supported yet."}};
  drive_units[D].zone_map[3][100] = 1;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.track);
    drive_units[D].gcr_data[c.track - 1][0] = 0x42;
    const size_t from = log_.text().size();
    EXPECT_EQ(drive_save_g64_track(c.track, D), 0);
    EXPECT_EQ(log_since(from), std::string("Drive 8: Error: ") + c.message + "\n");
    const std::string file = read_file(path());
    EXPECT_EQ(file[get32(file, G64_TRACK_TABLE + 8 * (c.track - 1)) + 2], '\x42');
  }
  const std::string file = read_file(path());
  EXPECT_GT(get32(file, G64_TRACK_TABLE + 4 * 70 + 8 * 2), 3u);  // still the map
  EXPECT_EQ(get32(file, G64_TRACK_TABLE + 4 * 70 + 8 * 3), 0u);
}

// Insertion loads the tracks whatever the drive's model (the virtual drive
// reads its sectors from them); only a model that takes the image holds it
// as its disk. A file that cannot be loaded refuses the insertion.
TEST_F(G64Test, InsertionLoadsTheTracksForEveryModel) {
  const std::vector<track> tracks = numbered_tracks(35);
  struct Case {
    int type, present;
  } cases[] = {{DRIVE_TYPE_NONE, 0}, {DRIVE_TYPE_1541, 1}, {DRIVE_TYPE_1581, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    bind(g64_file(tracks, 70));
    drive_units[D].gcr_present = 0;
    drive_contexts[D].type = c.type;
    ASSERT_EQ(drive_insert_image(image_.get()), 0);
    EXPECT_EQ(slot(7), tracks[6].bytes);
    EXPECT_EQ(drive_units[D].gcr_present, c.present);
    EXPECT_EQ(drive_units[D].image, image_.get());
  }
  std::vector<track> bad = tracks;
  bad[0].bytes.resize(4000);
  bind(g64_file(bad, 70));
  EXPECT_EQ(drive_insert_image(image_.get()), -1);
  EXPECT_EQ(drive_units[D].image, nullptr);
}

}  // namespace

namespace {

// The file g64_file makes with every track stored right behind the one
// before (2 + its length bytes apart) and a track's speed map right behind
// the track; the header still gives 7928 as the field size.
std::string packed_g64(const std::vector<track> &tracks, int half_tracks) {
  const std::string full = g64_file(tracks, half_tracks);
  const size_t speeds = G64_TRACK_TABLE + 4 * static_cast<size_t>(half_tracks);
  std::string file = full.substr(0, speeds + 4 * static_cast<size_t>(half_tracks));
  for (size_t t = 0; t < tracks.size(); t++) {
    const size_t entry = G64_TRACK_TABLE + 8 * t;
    const uint32_t at = get32(full, entry);
    if (at == 0) continue;
    g64_test::put32(file, entry, static_cast<uint32_t>(file.size()));
    file += full.substr(at, 2 + tracks[t].bytes.size());
    if (tracks[t].speed <= DRIVE_G64_MAX_SPEED_ZONE) continue;
    g64_test::put32(file, speeds + 8 * t, static_cast<uint32_t>(file.size()));
    file.append(tracks[t].speed_map.begin(), tracks[t].speed_map.end());
  }
  return file;
}

}  // namespace

// In a file whose tracks lie closer than a full field apart, a saved track
// never runs into the next track or speed map: it is written in its place
// when it fits there and moved to the end of the file when it grew. Every
// other track loads back as it was.
TEST_F(G64Test, SavedTrackOfAPackedFileLeavesTheOthersWhole) {
  struct Case {
    const char *what;
    int track;
    int grow;  // bytes the saved track is longer than the stored one
    bool moves;
  } cases[] = {
      {"track 19 as long as before", 19, 0, false},
      {"track 3, its speed map behind it", 3, 0, false},
      {"the last track, at the end of the file", 35, 0, false},
      {"track 19 grown by 100 bytes", 19, 100, true},
      {"track 3 grown into its speed map", 3, 1, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<track> tracks = numbered_tracks(35);
    tracks[2].speed = 4;
    tracks[2].speed_map.assign((tracks[2].bytes.size() + 3) / 4, 0xE4);
    bind(packed_g64(tracks, 70));
    ASSERT_EQ(drive_read_g64_tracks(D), 0);
    const std::string before = read_file(path());
    const size_t entry = G64_TRACK_TABLE + 8 * static_cast<size_t>(c.track - 1);
    const size_t old_at = get32(before, entry);
    const size_t length = tracks[c.track - 1].bytes.size() + static_cast<size_t>(c.grow);
    const std::vector<uint8_t> changed = pattern(length, 77);
    std::copy(changed.begin(), changed.end(), drive_units[D].gcr_data[c.track - 1]);
    drive_units[D].track_sizes[c.track - 1] = static_cast<int>(length);
    ASSERT_EQ(drive_save_g64_track(c.track, D), 0);
    const std::string after = read_file(path());
    const size_t at = get32(after, entry);
    if (c.moves) {
      EXPECT_EQ(at, before.size());
      EXPECT_EQ(after.size(), before.size() + 2 + SLOT_BYTES);
      EXPECT_TRUE(after.substr(entry + 4, before.size() - entry - 4) == before.substr(entry + 4));
    } else {
      EXPECT_EQ(at, old_at);
      EXPECT_EQ(after.size(), before.size());
      EXPECT_TRUE(after.substr(at + 2 + length) == before.substr(at + 2 + length));
    }
    EXPECT_TRUE(after.substr(0, entry) == before.substr(0, entry));
    // Every track, the speed map of track 3 included, loads back.
    for (int t = 1; t <= 35; t++) std::memset(drive_units[D].gcr_data[t - 1], 0, SLOT_BYTES);
    ASSERT_EQ(drive_read_g64_tracks(D), 0) << log_.text();
    for (int t = 1; t <= 35; t++) {
      SCOPED_TRACE(t);
      EXPECT_TRUE(slot(t) == (t == c.track ? changed : tracks[t - 1].bytes));
    }
    for (int i = 0; i < 8; i++) EXPECT_EQ(drive_units[D].zone_map[2][i], i % 4);
  }
}
