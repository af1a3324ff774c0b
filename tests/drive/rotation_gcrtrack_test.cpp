// GCR tracks of images made by cc1541: built at insertion so that every
// sector decodes back, the layout of a track, bytes written at the head and
// written back into the image through the header and data-block search, the
// failures of that search, the extend policy of 35-track images, and the
// write-protect sense around insertions and removals.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "rotation_rig.h"
#include "support/log_capture.h"

namespace rotation_test {
namespace {

using trel_test::LogCapture;

// The 256 bytes of a sector as the drive finds them on its GCR track.
bool sector_on_track(int track, int sector, std::array<uint8_t, DISK_SECTOR_SIZE> *out) {
  drive_unit &u = drive_units[0];
  uint8_t *data = u.gcr_data[track - 1];
  const int size = u.track_sizes[track - 1];
  // Both searches return a null pointer when they find nothing, and that becomes false here, so a
  // test can tell a sector that is not on the track from one whose bytes differ.
  const uint8_t *header = drive_scan_for_header(track, sector, 0, data, size);
  if (header == nullptr) return false;
  const uint8_t *block_at = drive_find_data_block(header, data, size);
  if (block_at == nullptr) return false;
  std::array<uint8_t, GCR_BLOCK_BYTES> block;
  // The span covers the whole track and the block's place is passed as an offset into it, because
  // a data block may run past the end of the track and go on at its start.
  gcr_decode_sector(block, std::span<const uint8_t>(data, static_cast<size_t>(size)),
                    static_cast<size_t>(block_at - data));
  if (block[0] != GCR_DATA_ID) return false;
  // Byte 0 of the decoded block is the ID, so the sector's bytes are 1 to 256; the checksum at 257
  // is not compared here.
  std::copy(block.begin() + 1, block.begin() + 1 + DISK_SECTOR_SIZE, out->begin());
  return true;
}

// Fixture for tests that need real images: insert_d64 brings a cc1541 disk through bind and
// insertion, and write_sector_at_head then changes the track through the head, so that the drive's
// own write-back has something to carry into the file.
class GcrTrackTest : public RotationRig {
 protected:
  void SetUp() override {
    // The skip returns before the rig is set up, yet gtest still calls TearDown, so any teardown
    // has to cope with a rig that was never started.
    if (!zfile_test::have_program("cc1541")) GTEST_SKIP() << "cc1541 not found (tools/setup.sh installs it)";
    RotationRig::SetUp();
  }
  // A 35-track D64 with a file bound and inserted into drive 0.
  void insert_d64(std::vector<std::string> options = {}, int flags = O_RDWR, const std::string &name = "disk.d64") {
    const std::string path = make_image(name, options, 40000);
    // A failed ASSERT leaves only this helper; the calling test goes on unless it checks for fatal
    // failures itself.
    ASSERT_FALSE(path.empty());
    ASSERT_TRUE(bind(path, flags));
    ASSERT_EQ(drive_insert_image(&image_), 0);
  }
  // The sector's GCR block replaced on the track under the head, written as
  // the drive's DOS writes it: the data SYNC and block at the head in write
  // mode.
  void write_sector_at_head(int sector, const std::array<uint8_t, DISK_SECTOR_SIZE> &bytes) {
    std::array<uint8_t, GCR_SECTOR_BYTES> coded;
    const int track = unit().half_track / 2;
    // The whole sector is encoded with the track and sector it belongs to, but only its data part
    // is written below; the header already on the track stays as it is.
    gcr_encode_sector(data_block(bytes.data()), coded, static_cast<uint8_t>(track), static_cast<uint8_t>(sector),
                      unit().disk_id[0], unit().disk_id[1]);
    select_zone(drive_track_zone_1541(track));
    // The data SYNC lies 24 bytes into a 360-byte sector, so for sector 3 the head goes to 3 * 360
    // + 24 = 1104. The write then covers 330 bytes: 5 of SYNC and 325 of data block, stopping
    // where the tail gap begins.
    put_head_at(static_cast<int>(GCR_SECTOR_BYTES) * sector + static_cast<int>(GCR_DATA_SYNC_OFFSET));
    write_at_head(coded.data() + GCR_DATA_SYNC_OFFSET, GCR_TAIL_GAP_OFFSET - GCR_DATA_SYNC_OFFSET);
  }
};

TEST_F(GcrTrackTest, EverySectorOfAD64DecodesBackFromItsTrack) {
  insert_d64();
  EXPECT_EQ(unit().gcr_present, 1);
  const auto bam = image_sector(18, 0);
  EXPECT_EQ(unit().disk_id[0], bam[0xA2]);
  EXPECT_EQ(unit().disk_id[1], '7');
  // The loops visit all 683 sectors, so each speed zone and the last sector of each track are
  // covered.
  for (int t = 1; t <= 35; t++) {
    for (int s = 0; s < disk_image_sectors_per_track(DISK_DRIVE_1541, t); s++) {
      std::array<uint8_t, DISK_SECTOR_SIZE> found;
      ASSERT_TRUE(sector_on_track(t, s, &found)) << t << "/" << s;
      ASSERT_EQ(found, image_sector(t, s)) << t << "/" << s;
    }
  }
  // The arrays count tracks from 0: index 0 is track 1, index 34 is track 35, and index 24 is
  // track 25, the first one in zone 1.
  EXPECT_EQ(unit().track_sizes[0], 7692);
  EXPECT_EQ(unit().track_sizes[34], 6250);
  EXPECT_EQ(unit().zone_map[24][0], 1);
}

TEST_F(GcrTrackTest, Track18HoldsNineteenSectorsAt360BytesAndFillerBehind) {
  insert_d64();
  const uint8_t *track = unit().gcr_data[17];
  ASSERT_EQ(unit().track_sizes[17], 7142);
  for (int s = 0; s < 19; s++) {
    SCOPED_TRACE(s);
    // Offsets within a sector: SYNC 0-4, header 5-14, gap 15-23, data SYNC 24-28, data block
    // 29-353 and tail gap 354-359.
    const uint8_t *sec = track + 360 * s;
    for (int i = 0; i < 5; i++) EXPECT_EQ(sec[i], 0xFF);
    std::array<uint8_t, GCR_GROUP_BYTES> header;
    gcr_decode_group(std::span<const uint8_t, GCR_GROUP_CODED_BYTES>(sec + 5, 5), header);
    EXPECT_EQ(header[0], GCR_HEADER_ID);
    EXPECT_EQ(header[2], s);
    EXPECT_EQ(header[3], 18);
    for (int i = 15; i < 24; i++) EXPECT_EQ(sec[i], 0x55);
    for (int i = 24; i < 29; i++) EXPECT_EQ(sec[i], 0xFF);
    for (int i = 354; i < 360; i++) EXPECT_EQ(sec[i], 0x55);
  }
  // The filler runs on to the end of the track's slot, beyond the 7142 bytes that turn under the
  // head.
  EXPECT_EQ(std::count(track + 19 * 360, track + DRIVE_GCR_TRACK_SLOT, 0xFF), DRIVE_GCR_TRACK_SLOT - 19 * 360);
  EXPECT_EQ(7142 - 19 * 360, 302);
  // The head on the first SYNC: the last filler byte precedes it.
  EXPECT_EQ(unit().half_track, 36);
  EXPECT_EQ(drive_detect_sync(&unit()), DRIVE_SYNC_FOUND);
}

TEST_F(GcrTrackTest, A1571TakesA1541ImageOnItsOwnZoneTable) {
  // The type has to be set before the insertion, which sizes the tracks by it; under the 1541
  // table track 36 would get 6250 bytes.
  ctx().type = DRIVE_TYPE_1571;
  insert_d64({"-4"});
  EXPECT_EQ(unit().track_sizes[35], 7692) << "track 36 lies in zone 3 of the 1571 table";
  std::array<uint8_t, DISK_SECTOR_SIZE> found;
  ASSERT_TRUE(sector_on_track(40, 16, &found));
  EXPECT_EQ(found, image_sector(40, 16));
}

TEST_F(GcrTrackTest, BothSidesOfAD71DecodeBack) {
  ctx().type = DRIVE_TYPE_1571;
  const std::string path = make_image("disk.d71", {}, 1000);
  ASSERT_FALSE(path.empty());
  ASSERT_TRUE(bind(path));
  ASSERT_EQ(drive_insert_image(&image_), 0);
  // Tracks 36, 53 and 70 are tracks 1, 18 and 35 of the second side. Apart from the two sector 0
  // rows, each row takes the last sector of its track.
  for (auto [t, s] : {std::pair{1, 0}, {18, 0}, {35, 16}, {36, 20}, {53, 18}, {70, 16}}) {
    std::array<uint8_t, DISK_SECTOR_SIZE> found;
    ASSERT_TRUE(sector_on_track(t, s, &found)) << t << "/" << s;
    EXPECT_EQ(found, image_sector(t, s)) << t << "/" << s;
  }
}

TEST_F(GcrTrackTest, BytesWrittenAtTheHeadReachTheImageWhenTheHeadMoves) {
  insert_d64();
  drive_place_head(2 * 5, &unit());
  // The neighbours of sector 3 are kept to show that the write neither spills over into them nor
  // shifts them when the track goes back.
  const auto old_2 = image_sector(5, 2);
  const auto old_3 = image_sector(5, 3);
  const auto old_4 = image_sector(5, 4);
  write_sector_at_head(3, counting(3));
  EXPECT_EQ(unit().track_dirty, 1);
  EXPECT_EQ(image_sector(5, 3), old_3) << "nothing written yet";
  // The argument counts half tracks, so the head goes from 10 to 12, that is from track 5 to track
  // 6. Track 5 must be written back before the step, since the dirty mark belongs to the track
  // under the head.
  drive_step_head(2, 0);
  EXPECT_EQ(unit().track_dirty, 0);
  EXPECT_EQ(unit().half_track, 12);
  EXPECT_EQ(image_sector(5, 3), counting(3));
  EXPECT_EQ(image_sector(5, 2), old_2);
  EXPECT_EQ(image_sector(5, 4), old_4);
  // Removal writes back the track under the head as well.
  write_sector_at_head(0, counting(60));
  drive_remove_image(&image_);
  EXPECT_EQ(image_sector(6, 0), counting(60));
  EXPECT_EQ(unit().gcr_present, 0);
  // The removal clears the GCR data of all tracks, not just of the one under the head, so nothing
  // of the old disk can be read afterwards.
  EXPECT_EQ(std::count(&unit().gcr_data[0][0], &unit().gcr_data[0][0] + sizeof unit().gcr_data, 0),
            static_cast<long>(sizeof unit().gcr_data));
}

TEST_F(GcrTrackTest, ASectorThatCannotBeFoundKeepsItsOldContents) {
  insert_d64();
  drive_place_head(2 * 7, &unit());
  uint8_t *track = unit().track_data;
  struct row {
    int sector;
    const char *message;
  } const rows[] = {
      {2, "Could not find header of T:7 S:2."},
      {4, "Could not find data block id of T:7 S:4."},
  };
  // Sector 2's header is gone; sector 4's data block has a wrong ID.
  std::memset(track + 360 * 2 + 5, 0x55, 10);
  std::array<uint8_t, GCR_SECTOR_BYTES> coded;
  // The sector gets a valid header and SYNC and only its ID byte is wrong, so the search gets as
  // far as the data block and fails there, not at the header.
  gcr_encode_sector(data_block(counting(4).data(), 0x06), coded, 7, 4, unit().disk_id[0], unit().disk_id[1]);
  std::memcpy(track + 360 * 4, coded.data(), coded.size());
  std::vector<std::array<uint8_t, DISK_SECTOR_SIZE>> before;
  for (int s = 0; s < 21; s++) before.push_back(image_sector(7, s));
  // This good write also marks the track dirty; the direct memory edits above do not, and the
  // flush needs the mark.
  write_sector_at_head(9, counting(9));
  LogCapture log;
  drive_flush_track(0);
  const std::string text = log.text();
  for (const row &r : rows) {
    EXPECT_NE(text.find(r.message), std::string::npos) << text;
    EXPECT_EQ(image_sector(7, r.sector), before[static_cast<size_t>(r.sector)]);
  }
  EXPECT_EQ(image_sector(7, 9), counting(9)) << "the other sectors are still written";
  // The mark is cleared even though two sectors failed, so the same track is not tried again at
  // the next flush.
  EXPECT_EQ(unit().track_dirty, 0);
}

TEST_F(GcrTrackTest, ADataBlockWithoutItsSyncIsReported) {
  insert_d64();
  drive_place_head(2 * 3, &unit());
  uint8_t *track = unit().track_data;
  std::array<uint8_t, GCR_SECTOR_BYTES> first;
  std::memcpy(first.data(), track, first.size());
  // Only sector 0's SYNC and header are left on the track.
  std::memset(track, 0x55, DRIVE_GCR_TRACK_SLOT);
  std::memcpy(track, first.data(), GCR_DATA_SYNC_OFFSET);
  // The track was changed behind the drive's back, so the mark that the flush looks at is set by
  // hand.
  unit().track_dirty = 1;
  LogCapture log;
  drive_flush_track(0);
  const std::string text = log.text();
  EXPECT_NE(text.find("Could not find data sync of T:3 S:0."), std::string::npos) << text;
  // Sector 20 is the last of track 3: its message shows that the search carries on through the
  // whole track after the first failure.
  EXPECT_NE(text.find("Could not find header of T:3 S:20."), std::string::npos) << text;
}

TEST_F(GcrTrackTest, ARefusedWriteIsReported) {
  // The read-only descriptor does not keep the bytes from reaching the track in memory; the
  // refusal shows only when the flush tries to update the image.
  insert_d64({}, O_RDONLY);
  drive_place_head(2 * 2, &unit());
  write_sector_at_head(1, counting(1));
  LogCapture log;
  drive_flush_track(0);
  EXPECT_NE(log.text().find("Could not update T:2 S:1."), std::string::npos) << log.text();
}

// A track past the image's 35: the policy decides whether it grows to 40.
TEST_F(GcrTrackTest, TheExtendPolicyDecidesAboutTracksPastTheImage) {
  // The hook below captures nothing, so the count and the answer live in static storage where it
  // can reach them; both are set anew for each row.
  static int asked = 0;
  static int answer = 0;
  // The answer is what the hook returns and asks is how often it is called over two flushes. The
  // NEVER row answers yes and the ACCESS row answers no, which proves that these policies do not
  // consult the hook.
  struct row {
    int policy, answer;
    bool extended;
    int asks;
  } const rows[] = {
      {DRIVE_EXTEND_NEVER, 1, false, 0},
      {DRIVE_EXTEND_ASK, 0, false, 1},
      {DRIVE_EXTEND_ASK, 1, true, 1},
      {DRIVE_EXTEND_ACCESS, 0, true, 0},
  };
  int n = 0;
  for (const row &r : rows) {
    SCOPED_TRACE(testing::Message() << "policy " << r.policy << " answer " << r.answer);
    asked = 0;
    answer = r.answer;
    drive_disk_hooks.ask_extend_image = [](int) {
      asked++;
      return answer;
    };
    unit().extend_policy = r.policy;
    // Each row gets a file of its own, since an earlier row may already have grown its image to 40
    // tracks.
    insert_d64({}, O_RDWR, "policy" + std::to_string(n++) + ".d64");
    // Track 36 is not in the image: its sectors as the DOS would format them.
    drive_place_head(2 * 36, &unit());
    for (int s = 0; s < 17; s++) {
      std::array<uint8_t, GCR_SECTOR_BYTES> coded;
      gcr_encode_sector(data_block(counting(36 + s).data()), coded, 36, static_cast<uint8_t>(s), unit().disk_id[0],
                        unit().disk_id[1]);
      std::memcpy(unit().track_data + 360 * s, coded.data(), coded.size());
    }
    // Track 36 holds 6250 bytes and its 17 sectors take 6120, which leaves 130 bytes of filler.
    std::memset(unit().track_data + 17 * 360, 0xFF, static_cast<size_t>(unit().track_size) - 17 * 360);
    unit().track_dirty = 1;
    drive_flush_track(0);
    drive_flush_track(0);  // a refusal is not asked again
    EXPECT_EQ(asked, r.asks);
    struct stat st;
    ASSERT_EQ(fstat(image_.image_fd, &st), 0);
    // A 35-track image has 683 sectors of 256 bytes, 174848 in all; five more tracks of 17 sectors
    // make 768 sectors, or 196608 bytes.
    EXPECT_EQ(st.st_size, r.extended ? 196608 : 174848);
    EXPECT_EQ(image_.tracks, r.extended ? 40 : 35);
    // A refused track stays dirty, because its bytes have not reached the image.
    EXPECT_EQ(unit().track_dirty, r.extended ? 0 : 1);
    if (r.extended) {
      EXPECT_EQ(image_.blocks, 768);
      EXPECT_EQ(image_sector(36, 5), counting(41));
      EXPECT_EQ(image_sector(40, 16), (std::array<uint8_t, DISK_SECTOR_SIZE>{}));
    }
    if (r.policy == DRIVE_EXTEND_ASK && !r.extended) {
      // The refusal cleared this flag, which kept the second flush from asking. The new insertion
      // lets the next flush ask once more, so the count goes from 1 to 2.
      EXPECT_EQ(unit().extend_ask, 0);
      ASSERT_EQ(drive_insert_image(&image_), 0) << "an insertion may ask again";
      drive_place_head(2 * 36, &unit());
      unit().track_dirty = 1;
      drive_flush_track(0);
      EXPECT_EQ(asked, 2);
    }
    drive_remove_image(&image_);
  }
}

TEST_F(GcrTrackTest, TracksPast40OfA1541ImageAreNeverWritten) {
  // This policy grows an image without asking, so a track that stays dirty here is held back by
  // the 40-track limit and not by the policy.
  unit().extend_policy = DRIVE_EXTEND_ACCESS;
  insert_d64({"-4"});
  drive_place_head(2 * 41, &unit());
  unit().track_dirty = 1;
  drive_flush_track(0);
  EXPECT_EQ(unit().track_dirty, 1);
  struct stat st;
  ASSERT_EQ(fstat(image_.image_fd, &st), 0);
  EXPECT_EQ(st.st_size, 196608);
}

// The error bytes of a 35-track image lie where track 36 goes; extending
// the image moves them behind track 40.
TEST_F(GcrTrackTest, ExtendingAnImageWithErrorBytesKeepsThem) {
  const std::string path = make_image("errors.d64", {}, 3000);
  ASSERT_FALSE(path.empty());
  std::string errors(683, '\1');
  // Every 37th error byte gets a value from 2 to 10 that changes with its place, so bytes moved by
  // a wrong distance would not compare equal.
  for (size_t i = 0; i < errors.size(); i += 37) errors[i] = static_cast<char>(2 + i % 9);
  // The error bytes must be in the file before it is bound, as binding is what sets error_info.
  trel_test::write_file(path, trel_test::read_file(path) + errors);
  ASSERT_TRUE(bind(path));
  ASSERT_EQ(image_.error_info, 1);
  ASSERT_EQ(drive_insert_image(&image_), 0);
  drive_extend_image_40(0);
  const std::string file = trel_test::read_file(path);
  ASSERT_EQ(file.size(), 196608u + 768);
  EXPECT_EQ(file.substr(196608, 683), errors);
  // The 85 sectors of tracks 36 to 40 get error bytes of their own, all 1, after the 683 old ones.
  EXPECT_EQ(file.substr(196608 + 683), std::string(85, '\1'));
  EXPECT_EQ(file.substr(174848, 256), std::string(256, '\0')) << "track 36 is blank";
}

TEST_F(GcrTrackTest, AnInsertionThatCannotReadTheDiskUnbindsTheImage) {
  trel_test::write_file(dir_.file("empty.d64"), "");
  const int fd = open(dir_.file("empty.d64").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  fds_.push_back(fd);
  // The image is described by hand, without bind(), so that the insertion itself is what meets the
  // empty file.
  image_.unit = 8;
  image_.drive_type = DISK_DRIVE_1541;
  image_.image_fd = fd;
  image_.plain_image = 1;
  image_.tracks = 35;
  EXPECT_EQ(drive_insert_image(&image_), -1);
  // The unit must not keep a pointer to an image whose insertion failed.
  EXPECT_EQ(unit().image, nullptr);
  EXPECT_EQ(unit().gcr_present, 0);
}

TEST_F(GcrTrackTest, AnUnreadableSectorLeavesAGapOfSync) {
  const std::string path = make_image("short.d64", {}, 1000);
  ASSERT_FALSE(path.empty());
  ASSERT_TRUE(bind(path));
  // The file ends inside track 35: its last sectors cannot be read.
  ASSERT_EQ(truncate(path.c_str(), 174848 - 256 * 2), 0);
  LogCapture log;
  ASSERT_EQ(drive_insert_image(&image_), 0);
  EXPECT_NE(log.text().find("Cannot read T:35 S:15 from disk image."), std::string::npos) << log.text();
  EXPECT_NE(log.text().find("Cannot read T:35 S:16 from disk image."), std::string::npos);
  const uint8_t *track = unit().gcr_data[34];
  // The two unread sectors keep their places as 720 bytes of 0xFF, and the insertion still
  // succeeds.
  EXPECT_EQ(std::count(track + 360 * 15, track + 360 * 17, 0xFF), 720);
  std::array<uint8_t, DISK_SECTOR_SIZE> found;
  EXPECT_TRUE(sector_on_track(35, 14, &found));
}

// Removal at T, insertion at T + 100000: the sense reads "protected", then
// "writable"... as a real disk change does, then the image's real state
// (inverted once).
TEST_F(GcrTrackTest, TheWriteSenseFollowsTheDiskChangeTimeline) {
  constexpr uint32_t T = 5000000;
  insert_d64();
  clock_ = T;
  drive_remove_image(&image_);
  clock_ = T + 100000;
  ASSERT_EQ(drive_insert_image(&image_), 0);
  // A set bit means writable, a clear one protected or no disk. The removal holds it set until T +
  // 400000; the insertion at T + 100000 then keeps it clear until T + 900000 and set until T +
  // 1300000, where one reading is inverted before the real state shows.
  struct row {
    uint32_t at;
    int sense;
  } const rows[] = {
      {T + 399999, DRIVE_WRITE_SENSE},
      {T + 400000, 0},
      {T + 100000 + 799999, 0},
      {T + 100000 + 800000, DRIVE_WRITE_SENSE},
      {T + 100000 + 1199999, DRIVE_WRITE_SENSE},
      {T + 100000 + 1200000, 0},  // a writable disk, inverted once
      {T + 100000 + 1200001, DRIVE_WRITE_SENSE},
      {T + 100000 + 1300000, DRIVE_WRITE_SENSE},
  };
  // The rows must stay in rising order, because reading the status changes it: the reading at
  // 1200000 cycles after the insertion uses up the single inversion.
  for (const row &r : rows) {
    clock_ = r.at;
    EXPECT_EQ(drive_read_head_status(&unit()) & DRIVE_WRITE_SENSE, r.sense) << r.at - T;
  }
  // Once the change is over, all three stamps are back at 0; the OR checks them together.
  EXPECT_EQ(unit().attach_clk | unit().detach_clk | unit().reattach_clk, 0u);
  // Removed: no disk reads as protected.
  drive_remove_image(&image_);
  // The removal holds the bit set for 400000 cycles, so the clock has to pass them before the
  // empty drive reads 0.
  clock_ += 400000;
  EXPECT_EQ(drive_read_head_status(&unit()) & DRIVE_WRITE_SENSE, 0);
}

TEST_F(GcrTrackTest, AReadOnlyImageReadsProtectedAfterOneInvertedReading) {
  clock_ = 1000;
  insert_d64({}, O_RDONLY);
  clock_ = 1000 + 1199999;
  EXPECT_EQ(drive_read_head_status(&unit()) & DRIVE_WRITE_SENSE, DRIVE_WRITE_SENSE) << "still inserting";
  clock_ = 1000 + 1200000;
  // The clock does not move between these three readings: the first is the inverted one and reads
  // as writable, and the other two show the protected state.
  EXPECT_EQ(drive_read_head_status(&unit()) & DRIVE_WRITE_SENSE, DRIVE_WRITE_SENSE);
  EXPECT_EQ(drive_read_head_status(&unit()) & DRIVE_WRITE_SENSE, 0);
  EXPECT_EQ(drive_read_head_status(&unit()) & DRIVE_WRITE_SENSE, 0);
}

}  // namespace
}  // namespace rotation_test
