// The CIA snapshot module: byte layout, a save and load at the same clock
// that continues exactly as the saved chip did, the 1.0 module without state
// words, and modules that must be refused without touching the chip.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cia_rig.h"
#include "core/log.h"
#include "core/snapshot.h"
#include "support/snapshot_raw.h"
#include "support/tempdir.h"

using cia_test::chip;
using cia_test::Rig;

namespace {

// A busy chip: timer A continuous with interrupt, timer B chained, TOD set
// and latched, a FLAG edge pending, port B toggle output.
void make_busy(Rig &r) {
  r.store_at(1001, CIA_DDRA, 0xF0);
  r.store_at(1002, CIA_PRA, 0x5A);
  r.store_at(1003, CIA_DDRB, 0x0F);
  r.store_at(1004, CIA_TAL, 37);
  r.store_at(1005, CIA_TAH, 0);
  r.store_at(1006, CIA_TBL, 3);
  r.store_at(1007, CIA_TBH, 0);
  r.store_at(1008, CIA_ICR, 0x83);
  r.store_at(1009, CIA_CRB, 0x47);
  r.store_at(1010, CIA_CRA, 0x07);
  r.store_at(1011, CIA_TOD_HR, 0x03);
  r.store_at(1012, CIA_TOD_TEN, 0x04);
  r.run_to(1500);
  cia_pulse_flag(&chip);
  r.read_at(1600, CIA_TOD_HR);
}

// What the chip does from now on: reads of the timers and the ICR and the
// line at a few hundred clocks.
std::vector<int> observe(Rig &r, uint32_t from) {
  std::vector<int> seen;
  for (uint32_t c = from; c < from + 400; c += 7) {
    seen.push_back(r.read_at(c, CIA_TAL));
    seen.push_back(r.read_at(c + 1, CIA_TBL));
    seen.push_back(r.read_at(c + 2, CIA_PRB));
    seen.push_back(r.line() ? static_cast<int>(r.line_clk()) : -1);
    if (c % 5 == 0) seen.push_back(r.read_at(c + 3, CIA_ICR));
  }
  seen.push_back(r.read_at(from + 500, CIA_TOD_TEN));
  return seen;
}

std::string save_module(Rig &r, const trel_test::TempDir &dir) {
  std::string path = dir.file("cia.tsf");
  snap_file *f = snap_file_create(path.c_str(), 1, 0, "C64");
  EXPECT_NE(f, nullptr);
  EXPECT_EQ(cia_snapshot_save(&chip, f), 0);
  EXPECT_EQ(snap_file_close(f), 0);
  (void)r;
  return path;
}

int load_module(const std::string &path) {
  return trel_test::load_snapshot_with(path, [](snap_file *f) { return cia_snapshot_load(&chip, f); });
}

// A file with one module "CIAT" of the given version and data bytes.
std::string write_raw(const trel_test::TempDir &dir, uint8_t major, uint8_t minor,
                      const std::vector<uint8_t> &data) {
  return trel_test::write_raw_module(dir, "CIAT", major, minor, data);
}

// The module's data bytes as saved.
std::vector<uint8_t> module_bytes(const std::string &path) {
  std::string all = trel_test::read_file(path);
  size_t at = all.find("CIAT");
  EXPECT_NE(at, std::string::npos);
  uint32_t size;
  std::memcpy(&size, all.data() + at + 18, 4);
  return std::vector<uint8_t>(all.begin() + static_cast<long>(at + SNAP_MODULE_HEADER),
                              all.begin() + static_cast<long>(at + size));
}

TEST(CiaSnapshot, LayoutIsFortyOneBytesInFieldOrder) {
  Rig r;
  make_busy(r);
  r.run_to(2000);
  trel_test::TempDir dir;
  std::vector<uint8_t> b = module_bytes(save_module(r, dir));
  ASSERT_EQ(b.size(), 41u);
  EXPECT_EQ(b[0], 0x5A);  // PRA
  EXPECT_EQ(b[2], 0xF0);  // DDRA
  EXPECT_EQ(b[3], 0x0F);  // DDRB
  EXPECT_EQ(b[4] | b[5] << 8, chip.timer[CIA_TA].counter);
  EXPECT_EQ(b[11], 0x03);  // hours
  EXPECT_EQ(b[13], 0x03);  // mask
  EXPECT_EQ(b[14], 0x07);  // CRA
  EXPECT_EQ(b[15], 0x47);  // CRB
  EXPECT_EQ(b[16], 37);    // latch A
  EXPECT_EQ(b[18], 3);     // latch B
  EXPECT_EQ(b[20], static_cast<uint8_t>(chip.icr_flags));
  EXPECT_TRUE(b[20] & 0x10);
  EXPECT_EQ(b[28], 0x01);  // latched, running
  EXPECT_EQ(b[29 + 3], 0x03);
  uint32_t tick;
  std::memcpy(&tick, &b[33], 4);
  EXPECT_EQ(tick, chip.tod_next_tick - r.clk);
  EXPECT_EQ(b[37] | b[38] << 8, chip.timer[CIA_TA].state);
}

TEST(CiaSnapshot, LoadAtTheSameClockContinuesLikeTheSavedChip) {
  trel_test::TempDir dir;
  Rig r;
  make_busy(r);
  r.read_at(1990, CIA_ICR);  // a recent ICR read is kept by its age
  r.run_to(2000);
  std::string path = save_module(r, dir);
  std::vector<int> expected = observe(r, 2003);

  // The same instance, reset and moved on, then put back to the saved clock.
  r.run_to(9000);
  cia_reset_state(&chip);
  r.clk = 2000;
  ASSERT_EQ(load_module(path), 0);
  EXPECT_EQ(chip.icr_read_clk, 1990u);
  EXPECT_EQ(observe(r, 2003), expected);
}

TEST(CiaSnapshot, VersionOneZeroRebuildsTheStateOfARunningTimer) {
  trel_test::TempDir dir;
  std::vector<uint8_t> data(37, 0);
  data[4] = 100;  // timer A counter
  data[14] = 0x01;  // CRA: running, continuous
  data[16] = 200;   // timer A latch
  data[33] = 0x10;  // TOD tick in 0x10 cycles
  std::string path = write_raw(dir, 1, 0, data);
  Rig r;
  r.run_to(5000);
  ASSERT_EQ(load_module(path), 0);
  EXPECT_EQ(chip.timer[CIA_TA].state, CIAT_START | CIAT_PHI2 | CIAT_CNT | CIAT_CNT2 | CIAT_CNT3);
  EXPECT_EQ(chip.tod_next_tick, 5016u);
  EXPECT_EQ(r.read_at(5010, CIA_TAL), 90);
  EXPECT_EQ(r.read_at(5100, CIA_TAL), 200);  // underflow at 5100
}

class CiaSnapshotRefused : public ::testing::Test {
 protected:
  void expect_untouched(const std::string &path, const char *message) {
    Rig r;
    make_busy(r);
    r.run_to(2000);
    FILE *log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    ASSERT_EQ(log_use_stream(log), 0);
    uint8_t regs[16];
    std::memcpy(regs, chip.regs, 16);
    cia_timer ta = chip.timer[CIA_TA], tb = chip.timer[CIA_TB];
    uint32_t flags = chip.icr_flags, tick = chip.tod_next_tick;
    bool line = r.line();
    EXPECT_EQ(load_module(path), -1);
    EXPECT_EQ(std::memcmp(regs, chip.regs, 16), 0);
    EXPECT_EQ(ta.state, chip.timer[CIA_TA].state);
    EXPECT_EQ(ta.counter, chip.timer[CIA_TA].counter);
    EXPECT_EQ(ta.alarm_clk, chip.timer[CIA_TA].alarm_clk);
    EXPECT_EQ(tb.state, chip.timer[CIA_TB].state);
    EXPECT_EQ(tb.latch, chip.timer[CIA_TB].latch);
    EXPECT_EQ(flags, chip.icr_flags);
    EXPECT_EQ(tick, chip.tod_next_tick);
    EXPECT_EQ(line, r.line());
    EXPECT_GE(chip.tod_alarm_entry.pending_idx, 0);
    log_stop();
    std::fflush(log);
    std::rewind(log);
    std::string text;
    char buf[256];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, log)) > 0) text.append(buf, n);
    std::fclose(log);
    EXPECT_NE(text.find(message), std::string::npos) << text;
  }
};

// Only major version 1 is read; the message says on which side the module's
// version lies.
TEST_F(CiaSnapshotRefused, OtherMajorVersions) {
  const struct {
    uint8_t major, minor;
    const char *message;
  } cases[] = {
      {2, 0, "Snapshot module version (2.0) newer than 1.1."},
      {0, 1, "Snapshot module version (0.1) older than 1.1 is not supported."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message);
    trel_test::TempDir dir;
    expect_untouched(write_raw(dir, c.major, c.minor, std::vector<uint8_t>(41, 0)), c.message);
  }
}

TEST_F(CiaSnapshotRefused, TruncatedModules) {
  for (size_t size : {size_t{0}, size_t{20}, size_t{36}, size_t{40}}) {
    SCOPED_TRACE(size);
    trel_test::TempDir dir;
    expect_untouched(write_raw(dir, 1, 1, std::vector<uint8_t>(size, 0)), "ends before");
  }
}

TEST_F(CiaSnapshotRefused, StateWordOutsideTheTable) {
  trel_test::TempDir dir;
  std::vector<uint8_t> data(41, 0);
  data[38] = 0xC0;  // timer A state 0xC000
  expect_untouched(write_raw(dir, 1, 1, data), "invalid timer state");
}

// A counter at 0 with a decrement pending would be due again at every step
// (the alarm handler called itself until the stack ran out).
TEST_F(CiaSnapshotRefused, DecrementPendingOnACounterAtZero) {
  for (int timer : {CIA_TA, CIA_TB}) {
    SCOPED_TRACE(timer);
    trel_test::TempDir dir;
    std::vector<uint8_t> data(41, 0);
    data[14] = 0x01;                  // CRA: running
    data[15] = 0x41;                  // CRB: running, counting timer A's underflows
    data[13] = 0x01;                  // timer A interrupt enabled
    data[16 + 2 * timer] = 37;        // latch
    const size_t state = 37 + 2 * static_cast<size_t>(timer);
    data[state] = 0x63;               // START CNT2 PHI2 CNT3 (counter 0)
    data[state + 1] = 0x08;           // CNT
    expect_untouched(write_raw(dir, 1, 1, data), "invalid timer state");
  }
}

TEST(CiaSnapshot, VersionOneZeroTimerAtZeroUnderflowsInTheNextCycle) {
  trel_test::TempDir dir;
  std::vector<uint8_t> data(37, 0);
  data[13] = 0x01;  // timer A interrupt enabled
  data[14] = 0x01;  // CRA: running, continuous; counter A 0
  data[16] = 37;    // timer A latch
  data[33] = 0x10;  // TOD tick in 0x10 cycles
  std::string path = write_raw(dir, 1, 0, data);
  Rig r;
  r.run_to(5000);
  ASSERT_EQ(load_module(path), 0);
  EXPECT_EQ(chip.timer[CIA_TA].state, CIAT_START | CIAT_PHI2 | CIAT_CNT | CIAT_CNT2);
  EXPECT_EQ(chip.timer[CIA_TA].alarm_clk, 5001u);
  r.run_to(5001);
  EXPECT_EQ(r.read_at(5002, CIA_TAL), 37);  // reloaded at 5001
  EXPECT_EQ(r.read_at(5004, CIA_ICR), 0x81);
  EXPECT_EQ(chip.timer[CIA_TA].alarm_clk, 5001u + 38u);  // then every latch + 1 cycles
}

TEST(CiaSnapshot, MissingModule) {
  trel_test::TempDir dir;
  std::string path = dir.file("empty.tsf");
  snap_file *f = snap_file_create(path.c_str(), 1, 0, "C64");
  snap_file_close(f);
  Rig r;
  EXPECT_EQ(load_module(path), -1);
}

}  // namespace

// Timers that a running chip can hold with the counter at 0 and loads back:
// latch 0 free-running (it underflows every cycle), latch 1, a chained timer B
// at 0, each saved at several clocks.
TEST(CiaSnapshot, TimersRunningAtCounterZeroLoadBack) {
  trel_test::TempDir dir;
  struct timer_case {
    const char *what;
    uint8_t latch;
    uint8_t crb;
  };
  const timer_case cases[] = {
      {"latch 0, timer B chained", 0, 0x41}, {"latch 1, timer B chained", 1, 0x41},
      {"latch 0, timer B on the clock", 0, 0x01}, {"latch 1, timer B on the clock", 1, 0x01}};
  for (const timer_case &c : cases) {
    for (uint32_t at = 2000; at < 2006; at++) {
      Rig r;
      r.store_at(1001, CIA_TAL, c.latch);
      r.store_at(1002, CIA_TAH, 0);
      r.store_at(1003, CIA_TBL, c.latch);
      r.store_at(1004, CIA_TBH, 0);
      r.store_at(1005, CIA_CRB, c.crb | 0x10);
      r.store_at(1006, CIA_CRA, 0x11);
      r.run_to(at);
      const std::string path = save_module(r, dir);
      const std::vector<int> expected = observe(r, at + 3);
      r.run_to(at + 9000);
      cia_reset_state(&chip);
      r.clk = at;
      EXPECT_EQ(load_module(path), 0) << c.what << " saved at " << at;
      EXPECT_EQ(observe(r, at + 3), expected) << c.what << " saved at " << at;
    }
  }
}
