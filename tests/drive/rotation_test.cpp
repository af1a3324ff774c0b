// The turning disk: rotation tables per zone and clock rate, the fraction
// carry, the byte rate under a polling processor, SYNC detection, the mode
// change at a byte boundary, the write-protect sense around disk changes and
// the head's clamps.
#include <algorithm>
#include <cstring>

#include "rotation_rig.h"

namespace rotation_test {
namespace {

// For n cycles the tables hold the whole bits passed and the rest in 65536ths, rounded down. Zone
// 3 at 1 MHz: 4095 x 0.307692 = 1259.99874 bits, so whole is 1259 and frac 65453. Zone 2 after 7
// cycles stays just short of 2 bits, hence 1 and 65535.
TEST_F(RotationRig, TablesGiveTheBitsOfEachZoneAtBothClockRates) {
  struct row {
    int mode, zone, cycles;
    uint32_t whole, frac;
  } const rows[] = {
      {DRIVE_ROT_1MHZ, 3, 4095, 1259, 65453}, {DRIVE_ROT_1MHZ, 0, 1, 0, 16384},
      {DRIVE_ROT_1MHZ, 1, 4095, 1092, 89},    {DRIVE_ROT_1MHZ, 2, 7, 1, 65535},
      {DRIVE_ROT_1MHZ, 0, 0, 0, 0},           {DRIVE_ROT_2MHZ, 3, 4095, 629, 65494},
      {DRIVE_ROT_2MHZ, 0, 64, 8, 0},          {DRIVE_ROT_2MHZ, 1, 3, 0, 26214},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(testing::Message() << "mode " << r.mode << " zone " << r.zone << " n " << r.cycles);
    // Both clock rates share the unit's one set of tables, so each row rebuilds them for its own
    // mode before looking.
    drive_build_rotation_tables(r.mode, 0);
    EXPECT_EQ(unit().rot_tables[r.zone][r.cycles].whole, r.whole);
    EXPECT_EQ(unit().rot_tables[r.zone][r.cycles].frac, r.frac);
  }
}

TEST_F(RotationRig, RestartingTheRotationDropsCarriedBitsButKeepsTheZone) {
  select_zone(2);
  unit().rot_frac = 1234;
  unit().bit_count = 5;
  drive_restart_rotation(DRIVE_ROT_2MHZ, 0);
  EXPECT_EQ(unit().rot_frac, 0u);
  EXPECT_EQ(unit().bit_count, 0u);
  EXPECT_EQ(unit().rot_table, unit().rot_tables[2]);
  // 64 cycles are 8 bits at 2 MHz but would be 16 at 1 MHz, so this entry shows that the restart
  // also rebuilt the tables for the new rate.
  EXPECT_EQ(unit().rot_tables[0][64].whole, 8u);
}

// A long pause is converted in steps of 4095 cycles whose fractions carry.
TEST_F(RotationRig, ALongPauseCarriesTheFractionsOfItsSteps) {
  select_zone(3);
  put_head_at(0);
  clock_ = 10 * 4095;
  drive_spin_disk(&unit());
  // 10 x 1259 bits and 9 carries out of 10 x 65453.
  EXPECT_EQ(unit().head_offset, 12599 / 8);
  // 12599 bits are 1574 bytes and 7 bits. That is less than the 7142 bytes of the track, so no
  // wrap disturbs the figures.
  EXPECT_EQ(unit().bit_count, 12599u % 8);
  EXPECT_EQ(unit().byte_bit_pos, 12599u % 8);
  // The ten fractions add up to 654530; the nine carries take 589824 of that into whole bits and
  // leave 64706.
  EXPECT_EQ(unit().rot_frac, 10u * 65453 - 9 * 65536);
  EXPECT_EQ(unit().rot_last_clk, clock_);
}

TEST_F(RotationRig, LessThanAByteLeavesTheMeasureWhereItWas) {
  put_head_at(10);
  clock_ = 31;  // 7.75 bits in zone 0
  drive_spin_disk(&unit());
  EXPECT_EQ(unit().head_offset, 10);
  // Only byte_bit_pos follows the disk between byte boundaries. The 7 bits are not kept in
  // bit_count, so the start of the measure has to stay at 0: moving it here would lose them, and
  // the call at clock 32 would not complete the byte.
  EXPECT_EQ(unit().rot_last_clk, 0u);
  EXPECT_EQ(unit().bit_count, 0u);
  EXPECT_EQ(unit().byte_bit_pos, 7u);
  clock_ = 32;
  drive_spin_disk(&unit());
  EXPECT_EQ(unit().head_offset, 11);
  EXPECT_EQ(unit().rot_last_clk, 32u);
}

// Polled every cycle, the head passes a byte every 8 bits at the zone's rate
// and raises byte-ready for each; polled sparsely or at once, it passes the
// same number of bytes in the same time.
TEST_F(RotationRig, BytesPassAtTheZoneRateHoweverOftenTheDiskIsPolled) {
  constexpr double bits_per_second[DRIVE_ROT_ZONES] = {250000, 266667, 285714, 307692};
  constexpr uint32_t span = 100000;
  motor_on();
  for (int zone = 0; zone < DRIVE_ROT_ZONES; zone++) {
    for (int mode : {DRIVE_ROT_1MHZ, DRIVE_ROT_2MHZ}) {
      SCOPED_TRACE(testing::Message() << "zone " << zone << " mode " << mode);
      drive_restart_rotation(mode, 0);
      select_zone(zone);
      const uint32_t expected = cycles_per_byte[zone] * (mode == DRIVE_ROT_2MHZ ? 2 : 1);
      // The clock is set before put_head_at, which takes the current clock as the start of the
      // measure.
      clock_ = 1000;
      put_head_at(0);
      uint32_t last = clock_, bytes = 0;
      for (uint32_t i = 0; i < span; i++) {
        clock_++;
        // Cleared before every turn, so that a set flag belongs to this cycle and to no earlier
        // one.
        ctx().byte_ready = 0;
        drive_spin_disk(&unit());
        if (!ctx().byte_ready) continue;
        const uint32_t interval = clock_ - last;
        // A byte may take one cycle more where the zone's rate gives no exact multiple. In zone 2
        // the first 28 cycles make 7 bits and 65535/65536, so the eighth bit arrives in cycle 29;
        // the fraction carried over then lets later bytes pass after 28.
        ASSERT_TRUE(interval == expected || interval == expected + 1) << interval;
        last = clock_;
        bytes++;
      }
      // Track 18 has no SYNC in its slot (all 0): every byte was ready.
      EXPECT_EQ(static_cast<int>(bytes % static_cast<uint32_t>(unit().track_size)), unit().head_offset);
      const double at_rate = span * bits_per_second[zone] / (mode == DRIVE_ROT_2MHZ ? 2 : 1) / 1e6 / 8;
      EXPECT_NEAR(bytes, at_rate, 1.0);
      // The steps cover a poll well within a byte, the largest single table entry, and one pause
      // that has to be split into several table steps.
      for (uint32_t step : {7u, 4095u, span}) {
        clock_ = 1000;
        put_head_at(0);
        for (uint32_t done = 0; done < span;) {
          // The last step is cut to end exactly at the span: 24 steps of 4095 leave 1720 cycles.
          const uint32_t n = std::min(step, span - done);
          clock_ += n;
          done += n;
          drive_spin_disk(&unit());
        }
        EXPECT_NEAR(unit().head_offset, static_cast<int>(bytes), 1) << "every " << step << " cycles";
      }
    }
  }
}

// At 300 rpm a revolution takes 200000 cycles of a 1 MHz drive in every zone:
// a track of the zone's size comes round under the head again within a byte.
TEST_F(RotationRig, ARevolutionTakesTwoHundredThousandCyclesInEveryZone) {
  // Bytes in a fifth of a second at the zone's bit rate, rounded down: 250000 / 5 / 8 = 6250, and
  // 307692 / 5 / 8 = 7692.3.
  constexpr int track_size_of_zone[DRIVE_ROT_ZONES] = {6250, 6666, 7142, 7692};
  constexpr uint32_t revolution = 200000;
  motor_on();
  for (int zone = 0; zone < DRIVE_ROT_ZONES; zone++) {
    SCOPED_TRACE(testing::Message() << "zone " << zone);
    select_zone(zone);
    // The head stays on track 18 and only the size is replaced, since the rate comes from the
    // selected table and the wrap from track_size.
    unit().track_size = track_size_of_zone[zone];
    clock_ = 1000;
    put_head_at(0);
    for (uint32_t done = 0; done < revolution; done += 4000) {
      clock_ += 4000;
      drive_spin_disk(&unit());
    }
    const int at = unit().head_offset;
    // Either side of the start counts, because the rounded-down fractions and the part of a byte
    // left over can shift the end by one byte.
    EXPECT_TRUE(at <= 1 || at >= unit().track_size - 1) << at;
  }
}

TEST_F(RotationRig, TheHeadWrapsAtTheTrackSizeAndLatchesTheByteUnderIt) {
  uint8_t *track = unit().track_data;
  const int size = unit().track_size;
  ASSERT_EQ(size, 7142);
  track[0] = 0x4B;
  track[size - 1] = 0x1E;
  put_head_at(size - 2);
  // The rig leaves zone 0's rate selected although track 18 has the size of zone 2, so here a byte
  // takes 32 cycles.
  clock_ = 32;
  drive_spin_disk(&unit());
  EXPECT_EQ(unit().head_offset, size - 1);
  EXPECT_EQ(unit().last_read_byte, 0x1E);
  clock_ = 64;
  drive_spin_disk(&unit());
  EXPECT_EQ(unit().head_offset, 0);
  EXPECT_EQ(unit().last_read_byte, 0x4B);
}

TEST_F(RotationRig, SyncIsTenOneBitsUnderTheHead) {
  struct row {
    const char *what;
    int offset;
    uint32_t bit_pos;
    int read_mode;
    int expected;
  } const rows[] = {
      {"not on a 0xFF byte", 2, 4, 1, DRIVE_NO_SYNC},
      {"behind another 0xFF byte", 5, 0, 1, DRIVE_SYNC_FOUND},
      {"in write mode", 5, 0, 0, DRIVE_NO_SYNC},
      {"a lone 0xFF early in the byte", 10, 1, 1, DRIVE_NO_SYNC},
      {"a lone 0xFF before two 1 bits", 10, 2, 1, DRIVE_SYNC_FOUND},
      {"a lone 0xFF before one 1 bit", 20, 7, 1, DRIVE_NO_SYNC},
      {"the first byte behind the track's last", 0, 0, 1, DRIVE_SYNC_FOUND},
      {"the last byte before the track's first", 7141, 3, 1, DRIVE_SYNC_FOUND},
  };
  // The 0x55 background has no two 1 bits in a row. Bytes 10 and 11, 0xFF and 0xC1 (11000001),
  // make a run of exactly ten: at bit position 1 only nine have been reached, at 2 all ten. Byte
  // 21, 0xBF (10111111), breaks the run after nine.
  uint8_t *track = unit().track_data;
  std::memset(track, 0x55, DRIVE_GCR_TRACK_SLOT);
  track[0] = track[4] = track[5] = 0xFF;
  track[10] = 0xFF;
  track[11] = 0xC1;
  track[20] = 0xFF;
  track[21] = 0xBF;
  track[7140] = 0x52;
  track[7141] = 0xFF;  // followed by byte 0, 0xFF
  // This byte lies behind the track's end. A look-ahead that ran on in the slot instead of
  // wrapping to byte 0 would find zeros here and miss the SYNC.
  track[7141 + 1] = 0x00;
  for (const row &r : rows) {
    SCOPED_TRACE(r.what);
    unit().head_offset = r.offset;
    unit().byte_bit_pos = r.bit_pos;
    unit().read_mode = r.read_mode;
    EXPECT_EQ(drive_detect_sync(&unit()), r.expected);
    // The status carries other bits too, so it is masked. The clock stands still throughout this
    // test, so reading the status does not move the head off the row's position.
    EXPECT_EQ(drive_read_head_status(&unit()) & DRIVE_NO_SYNC, r.expected);
  }
}

TEST_F(RotationRig, SyncHoldsBackByteReadyInReadModeOnly) {
  motor_on();
  std::memset(unit().track_data, 0xFF, 8);
  put_head_at(0);
  clock_ = 32;
  ctx().byte_ready = 0;
  drive_spin_disk(&unit());
  EXPECT_EQ(ctx().byte_ready, 0) << "on a SYNC";
  unit().read_mode = 0;
  // Byte 2 is 0xFF behind 0xFF just as byte 1 was; the mode alone makes the difference. The flag
  // is still 0 from the check above, so a 1 can only come from this byte.
  clock_ = 64;
  drive_spin_disk(&unit());
  EXPECT_EQ(ctx().byte_ready, 1) << "writing";
}

// The VIA's PCR asks for write mode; the byte under way is still read, the
// next is written.
TEST_F(RotationRig, AModeChangeTakesEffectAfterTheNextCompleteByte) {
  motor_on();
  uint8_t *track = unit().track_data;
  for (int i = 0; i < 8; i++) track[i] = static_cast<uint8_t>(0x30 + i);
  put_head_at(0);
  clock_ = 16;  // half a byte into the first
  drive_apply_via2_pcr(DRIVE_PCR_BYTE_READY, &unit());
  EXPECT_EQ(unit().mode_request, 0);
  EXPECT_EQ(ctx().byte_ready_bits, DRIVE_BYTE_READY_ACTIVE);
  // The test raises the pending flag itself. The turning disk takes over mode_request at the next
  // byte boundary and clears the flag.
  unit().mode_change_pending = 1;
  unit().write_byte = 0xA5;
  // 72 cycles are 18 bits: 8 finish the byte being read and bring the head to byte 1, 8 more write
  // 0xA5 there, and 2 are left in bit_count.
  clock_ = 32 + 32 + 8;  // the old byte ends, the first written one too
  drive_spin_disk(&unit());
  EXPECT_EQ(unit().mode_change_pending, 0);
  EXPECT_EQ(unit().read_mode, 0);
  EXPECT_EQ(unit().last_read_byte, 0x31) << "the byte of the old mode was read";
  EXPECT_EQ(track[1], 0xA5);
  EXPECT_EQ(track[2], 0x32);
  EXPECT_EQ(unit().head_offset, 2);
  EXPECT_EQ(unit().bit_count, 2u);
  EXPECT_EQ(unit().track_dirty, 1);
  // Back to read mode: the byte under way is written first.
  drive_apply_via2_pcr(DRIVE_PCR_READ_MODE | DRIVE_PCR_BYTE_READY, &unit());
  unit().mode_change_pending = 1;
  unit().write_byte = 0x5A;
  // With the 2 bits left from before, this makes 11.5: 8 finish the write into byte 2, 3 stay in
  // bit_count and the half bit in the fraction.
  clock_ += 32 + 6;  // 9.5 bits: the written byte ends, the next is under way
  drive_spin_disk(&unit());
  EXPECT_EQ(unit().read_mode, 1);
  EXPECT_EQ(track[2], 0x5A);
  EXPECT_EQ(track[3], 0x33);
  EXPECT_EQ(unit().head_offset, 3);
  EXPECT_EQ(unit().last_read_byte, 0x33);
  EXPECT_EQ(unit().bit_count, 3u);
  // The PCR's byte-ready bit stops the disk.
  drive_apply_via2_pcr(DRIVE_PCR_READ_MODE, &unit());
  EXPECT_EQ(ctx().byte_ready_bits, DRIVE_MOTOR_ON);
}

TEST_F(RotationRig, WritingAWholeRevolutionFillsTheTrack) {
  put_head_at(100);
  unit().read_mode = 0;
  unit().write_byte = 0x99;
  // 7152 bytes and a part of a bit: the head starts at 100, goes round once, writes ten bytes a
  // second time and ends at 110.
  clock_ = 32 * (7142 + 10) + 3;
  drive_spin_disk(&unit());
  const uint8_t *track = unit().track_data;
  for (int i = 0; i < 7142; i++) ASSERT_EQ(track[i], 0x99) << i;
  EXPECT_EQ(track[7142], 0x00) << "behind the track";
  EXPECT_EQ(unit().head_offset, 110);
}

// On the 1571 the first side ends at half-track 70 and the second begins at 72. 71 belongs to
// neither, so a single step from 70 or 72 leaves the head where it was, while two steps up from 70
// cross over.
TEST_F(RotationRig, TheHeadStaysInsideItsModelsTracks) {
  struct row {
    int type, from, steps, to;
  } const rows[] = {
      {DRIVE_TYPE_1541, 84, 2, 84},   {DRIVE_TYPE_1541, 3, -1, 2},    {DRIVE_TYPE_1541, 2, -2, 2},
      {DRIVE_TYPE_1541II, 80, 10, 84}, {DRIVE_TYPE_2031, 36, 1, 37},   {DRIVE_TYPE_1571, 70, 1, 70},
      {DRIVE_TYPE_1571, 70, 2, 72},   {DRIVE_TYPE_1571, 139, 5, 140}, {DRIVE_TYPE_1571, 72, -1, 72},
      {DRIVE_TYPE_1581, 130, 40, 140}, {DRIVE_TYPE_NONE, 4, -100, 2},
  };
  for (const row &r : rows) {
    SCOPED_TRACE(testing::Message() << r.type << ": " << r.from << " by " << r.steps);
    ctx().type = r.type;
    drive_place_head(r.from, &unit());
    drive_step_head(r.steps, 0);
    EXPECT_EQ(unit().half_track, r.to);
    // The division drops the odd half-track, so 36 and 37 share index 17, the data of track 18.
    EXPECT_EQ(unit().track_data, unit().gcr_data[r.to / 2 - 1]);
    EXPECT_EQ(unit().track_size, unit().track_sizes[r.to / 2 - 1]);
    EXPECT_EQ(unit().head_offset, 0);
  }
  ctx().type = DRIVE_TYPE_1541;
  for (int h : {-1000, 0, 1, 1000}) {
    drive_place_head(h, &unit());
    EXPECT_GE(unit().half_track, 2);
    EXPECT_LE(unit().half_track, 84);
  }
  drive_place_head(37, &unit());
  EXPECT_EQ(unit().track_data, unit().gcr_data[17]) << "half-track 37 reads track 18";
}

TEST_F(RotationRig, SideSelectMovesTheHeadToTheSameTrackOnTheOtherSide) {
  ctx().type = DRIVE_TYPE_1571;
  drive_place_head(36, &unit());
  drive_select_side(1, 0);
  EXPECT_EQ(unit().side, 1);
  EXPECT_EQ(unit().half_track, 106);
  EXPECT_EQ(unit().track_size, 7142) << "track 53 lies in zone 2";
  // Selecting the side already in use must not add the 70 half-tracks between the sides again.
  drive_select_side(1, 0);
  EXPECT_EQ(unit().half_track, 106);
  drive_select_side(0, 0);
  EXPECT_EQ(unit().half_track, 36);
}

// Every position that becomes an index is bounded: a track without a size,
// a size beyond the slot, a head beyond its track, a zone beyond the table.
TEST_F(RotationRig, SizesAndPositionsOutsideTheirRangesAreBounded) {
  // Index 17 is track 18. Without a size it gets its zone's 7142 bytes; a size that is too large
  // is cut to the slot.
  unit().track_sizes[17] = 0;
  drive_place_head(36, &unit());
  EXPECT_EQ(unit().track_size, 7142);
  unit().track_sizes[17] = 100000;
  drive_place_head(36, &unit());
  EXPECT_EQ(unit().track_size, DRIVE_GCR_TRACK_SLOT);
  unit().track_sizes[17] = 7142;
  drive_place_head(36, &unit());
  motor_on();
  unit().head_offset = 9000;
  EXPECT_EQ(drive_detect_sync(&unit()), DRIVE_NO_SYNC);
  clock_ = 64;
  drive_spin_disk(&unit());
  EXPECT_GE(unit().head_offset, 0);
  EXPECT_LT(unit().head_offset, unit().track_size);
  // Zones outside the table take the nearest end: 9 counts as zone 3, -1 as zone 0. Track numbers
  // do the same, 500 giving the innermost zone and -3 that of track 1.
  EXPECT_EQ(drive_zone_track_size(9), 7692);
  EXPECT_EQ(drive_zone_track_size(-1), 6250);
  EXPECT_EQ(drive_track_zone_1571(500), 0);
  EXPECT_EQ(drive_track_zone_1541(-3), 3);
}

TEST_F(RotationRig, ZoneTablesSizeTheTracks) {
  struct row {
    int track, zone_1541, zone_1571;
  } const rows[] = {{1, 3, 3},   {17, 3, 3},  {18, 2, 2},  {24, 2, 2},  {25, 1, 1},  {30, 1, 1},
                    {31, 0, 0},  {35, 0, 0},  {36, 0, 3},  {42, 0, 3},  {52, 0, 3},  {53, 0, 2},
                    {59, 0, 2},  {60, 0, 1},  {65, 0, 1},  {66, 0, 0},  {70, 0, 0}};
  for (const row &r : rows) {
    SCOPED_TRACE(r.track);
    // The 1541 column is checked up to track 42 only; the zeros in the rows beyond are fillers.
    if (r.track <= 42) {
      EXPECT_EQ(drive_track_zone_1541(r.track), r.zone_1541);
    }
    EXPECT_EQ(drive_track_zone_1571(r.track), r.zone_1571);
  }
  drive_size_tracks(&unit(), drive_zone_table::d1571);
  // Index 35 is track 36: on a 1571 the first track of the second side, in zone 3 again, but on a
  // 1541 a track further in, in zone 0 with 6250 bytes.
  EXPECT_EQ(unit().track_sizes[35], 7692);
  EXPECT_EQ(unit().zone_map[52][DRIVE_GCR_TRACK_SLOT - 1], 2);
  drive_size_tracks(&unit(), drive_zone_table::d1541);
  EXPECT_EQ(unit().track_sizes[35], 6250);
  EXPECT_EQ(unit().track_sizes[52], 7142) << "tracks past 42 keep their sizes";
}

TEST_F(RotationRig, WithTheMotorOffTheStatusComesFromTheUnmovedHead) {
  std::memset(unit().track_data, 0xFF, 4);
  unit().gcr_present = 1;
  put_head_at(1);
  ctx().byte_ready_bits = DRIVE_BYTE_READY_OUTPUT;
  clock_ = 5000;
  // Bytes 0 and 1 are both 0xFF, so the unmoved head reports a SYNC although 5000 cycles have gone
  // by.
  EXPECT_EQ(drive_read_head_status(&unit()), DRIVE_SYNC_FOUND | DRIVE_WRITE_SENSE);
  EXPECT_EQ(unit().head_offset, 1);
  motor_on();
  // With the motor on, reading the status turns the disk first, which takes the head off the four
  // 0xFF bytes.
  EXPECT_EQ(drive_read_head_status(&unit()) & DRIVE_NO_SYNC, DRIVE_NO_SYNC);
  EXPECT_NE(unit().head_offset, 1);
}

}  // namespace
}  // namespace rotation_test
