// Combined-waveform tables: the run lists where they are known in full, the
// characteristic properties of every table, and the halves that repeat.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "sound/sid/arcus_waves.h"

namespace {

// Expands "first-last: value; index: value; ..." into 4096 entries, others 0.
std::vector<int> from_runs(const char *text) {
  // Entries start at 0, so a comparison against the result also checks that the places between the
  // runs hold nothing. Indexes are not checked against the table size, so a list must stay within
  // 0 to 4095.
  std::vector<int> table(ARCUS_WAVE_SIZE, 0);
  const char *p = text;
  while (*p) {
    char *end;
    // A lone index is a run of one. "191: 1" leaves last at 191, while "126-127: 3" stops the
    // first strtol at the dash and reads 127 from behind it.
    long first = std::strtol(p, &end, 10), last = first;
    if (*end == '-') last = std::strtol(end + 1, &end, 10);
    long value = std::strtol(end + 1, &end, 10);  // past the colon
    for (long i = first; i <= last; i++) table[i] = static_cast<int>(value);
    // After the value, end points at a semicolon or at the closing null. Only the semicolon is
    // stepped over, and strtol skips the blank that follows it.
    p = *end == ';' ? end + 1 : end;
  }
  return table;
}

// The adjacent literals join into one string and break wherever the line was full, even inside a
// number: "2044-2" and "047" give 2044-2047. A blank added at such a break would change the run.
const char wave6581_st_runs[] =
    "126-127: 3; 191: 1; 252-255: 7; 319: 1; 382-383: 3; 447: 1; 504-507: 14; 508-511: 15; 638-"
    "639: 3; 703: 1; 764-767: 7; 831: 1; 894-895: 3; 959: 1; 1008-1015: 28; 1016-1019: 30; 1020"
    "-1021: 31; 1022-1023: 63; 1150-1151: 3; 1215: 1; 1276-1279: 7; 1343: 1; 1406-1407: 3; 1471"
    ": 1; 1528-1531: 14; 1532-1534: 15; 1535: 31; 1662-1663: 3; 1727: 1; 1788-1791: 7; 1855: 1;"
    " 1918-1919: 3; 1983: 1; 2016-2031: 56; 2032-2039: 60; 2040-2041: 62; 2042-2043: 63; 2044-2"
    "047: 127";
// Both halves are written out. Eight entries in each are nonzero, which gives the 16 that the
// property row for this table expects.
const char wave6581_pst_runs[] =
    "1023: 63; 2031: 32; 2039: 48; 2043-2044: 120; 2045: 126; 2046-2047: 127; 3071: 63; 4079: 3"
    "2; 4087: 48; 4091-4092: 120; 4093: 126; 4094-4095: 127";
// The MOS8580 lists run over all 4096 entries because their upper half differs from the lower one:
// entry 2047 is 127 here, entry 4095 is 255.
const char wave8580_st_runs[] =
    "126-127: 3; 252-255: 7; 382-383: 3; 504-507: 14; 508-511: 15; 638-639: 3; 764-767: 7; 894-"
    "895: 3; 959: 1; 1008-1015: 28; 1016-1017: 30; 1018-1023: 31; 1150-1151: 3; 1276-1279: 7; 1"
    "406-1407: 3; 1528-1531: 14; 1532-1534: 15; 1535: 31; 1662-1663: 3; 1788-1791: 7; 1918-1919"
    ": 3; 1983: 1; 2016-2031: 56; 2032-2038: 60; 2039: 62; 2040-2047: 127; 2174-2175: 3; 2300-2"
    "303: 7; 2430-2431: 3; 2552-2555: 14; 2556-2559: 15; 2686-2687: 3; 2812-2815: 7; 2942-2943:"
    " 3; 3007: 1; 3056-3063: 28; 3064-3065: 30; 3066-3069: 31; 3070-3071: 63; 3198-3199: 3; 332"
    "4-3327: 7; 3454-3455: 3; 3519: 1; 3576-3579: 14; 3580-3581: 15; 3582-3583: 31; 3708: 128; "
    "3710-3711: 131; 3712-3835: 128; 3836-3838: 135; 3839: 143; 3840: 192; 3841-3842: 224; 3843"
    "-3844: 192; 3845-3848: 224; 3849-3856: 192; 3857-3858: 224; 3859-3863: 192; 3864: 224; 386"
    "5-3872: 192; 3873-3874: 224; 3875-3876: 192; 3877-3882: 224; 3883: 192; 3884: 224; 3885: 1"
    "92; 3886-3965: 224; 3966-3967: 227; 3968-4030: 240; 4031: 241; 4032-4063: 248; 4064-4079: "
    "252; 4080-4087: 254; 4088-4095: 255";
const char wave8580_pst_runs[] =
    "1023: 31; 2030: 32; 2031: 112; 2032: 96; 2033: 32; 2034-2038: 112; 2039-2041: 120; 2042-20"
    "43: 124; 2044-2045: 126; 2046-2047: 127; 3069: 8; 3070: 30; 3071: 63; 3575-3581: 128; 3582"
    ": 140; 3583: 159; 3646-3647: 128; 3678-3679: 128; 3686: 128; 3690-3711: 128; 3714: 128; 37"
    "17-3720: 128; 3722-3821: 128; 3822-3838: 192; 3839: 207; 3840-3950: 192; 3951: 224; 3952-3"
    "955: 192; 3956-3966: 224; 3967: 227; 3968-4021: 224; 4022-4057: 240; 4058-4074: 248; 4075-"
    "4084: 252; 4085-4088: 254; 4089-4095: 255";

// A mismatch ends only this helper, not the calling test, so each table reports its own first
// wrong entry.
void expect_runs(const uint8_t *table, const std::vector<int> &expected, const char *name) {
  for (int i = 0; i < ARCUS_WAVE_SIZE; i++) ASSERT_EQ(table[i], expected[i]) << name << " at " << i;
}

TEST(ArcusWaves, RunListTables) {
  std::vector<int> st6581 = from_runs(wave6581_st_runs);  // entries 0 to 2047
  // Rising order reads only entries the run list has filled: 2048 takes entry 0, and 4095 takes
  // the 127 of entry 2047.
  for (int i = 2048; i < ARCUS_WAVE_SIZE; i++) st6581[i] = st6581[i - 2048];
  expect_runs(wave6581_st, st6581, "wave6581_st");
  expect_runs(wave6581_pst, from_runs(wave6581_pst_runs), "wave6581_pst");
  expect_runs(wave8580_st, from_runs(wave8580_st_runs), "wave8580_st");
  expect_runs(wave8580_pst, from_runs(wave8580_pst_runs), "wave8580_pst");
}

// One expected row. first holds the lowest three indexes with a nonzero value, and last8 the
// values that end at entry read - 1.
struct property_row {
  const char *name;
  const uint8_t *table;
  int read;  // entries read: 2048 for pulse+triangle
  int nonzero;
  int first[3];
  int largest;
  int last8[8];
};

TEST(ArcusWaves, PropertiesOfEveryTable) {
  const property_row rows[] = {
      {"wave6581_st", wave6581_st, 4096, 216, {126, 127, 191}, 127, {62, 62, 63, 63, 127, 127, 127, 127}},
      {"wave6581_pt", wave6581_pt, 2048, 439, {509, 510, 511}, 255, {254, 255, 255, 255, 255, 255, 255, 255}},
      {"wave6581_ps", wave6581_ps, 4096, 317, {255, 383, 447}, 127, {126, 127, 127, 127, 127, 127, 127, 127}},
      {"wave6581_pst", wave6581_pst, 4096, 16, {1023, 2031, 2039}, 127, {0, 0, 0, 120, 120, 126, 127, 127}},
      {"wave8580_st", wave8580_st, 4096, 543, {126, 127, 252}, 255, {255, 255, 255, 255, 255, 255, 255, 255}},
      {"wave8580_pt", wave8580_pt, 2048, 849, {255, 507, 509}, 255, {255, 255, 255, 255, 255, 255, 255, 255}},
      {"wave8580_ps", wave8580_ps, 4096, 1500, {127, 191, 255}, 255, {255, 255, 255, 255, 255, 255, 255, 255}},
      {"wave8580_pst", wave8580_pst, 4096, 437, {1023, 2030, 2031}, 255, {254, 255, 255, 255, 255, 255, 255, 255}},
  };
  for (const property_row &r : rows) {
    SCOPED_TRACE(r.name);
    int nonzero = 0, largest = 0;
    std::vector<int> firsts;
    for (int i = 0; i < r.read; i++) {
      if (r.table[i] == 0) continue;
      nonzero++;
      if (firsts.size() < 3) firsts.push_back(i);
      if (r.table[i] > largest) largest = r.table[i];
    }
    EXPECT_EQ(nonzero, r.nonzero);
    // This must stop the test, since the loop below indexes firsts up to 2 and a table with fewer
    // nonzero entries would leave it shorter.
    ASSERT_EQ(firsts.size(), 3u);
    for (int k = 0; k < 3; k++) EXPECT_EQ(firsts[k], r.first[k]);
    EXPECT_EQ(largest, r.largest);
    // The tail is counted from the entries read: k = 0 is entry 2040 for a row of 2048 and entry
    // 4088 for a row of 4096.
    for (int k = 0; k < 8; k++) EXPECT_EQ(r.table[r.read - 8 + k], r.last8[k]) << k;
  }
}

// The second half of the MOS6581 pulse+sawtooth table repeats the first but
// for two entries.
TEST(ArcusWaves, PulseSawtooth6581Halves) {
  // These four values pin the exceptions that the loop leaves out. Only the pair at 1757 differs
  // in being zero or not, so the halves hold 159 and 158 nonzero entries, the 317 of the property
  // row.
  EXPECT_EQ(wave6581_ps[1757], 64);
  EXPECT_EQ(wave6581_ps[2048 + 1757], 0);
  EXPECT_EQ(wave6581_ps[2036], 126);
  EXPECT_EQ(wave6581_ps[2048 + 2036], 124);
  for (int i = 0; i < 2048; i++) {
    if (i == 1757 || i == 2036) continue;
    ASSERT_EQ(wave6581_ps[i], wave6581_ps[2048 + i]) << i;
  }
}

}  // namespace
