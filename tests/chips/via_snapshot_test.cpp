// The VIA snapshot module: byte layout, a save and load at the same clock
// that continues exactly as the saved chip did (also at the timers' underflow
// clocks), and modules that must be refused without touching the chip.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/snapshot.h"
#include "support/log_capture.h"
#include "support/snapshot_raw.h"
#include "support/tempdir.h"
#include "via_rig.h"

using via_test::chip;
using via_test::Rig;

namespace {

constexpr size_t MODULE_DATA_SIZE = 22;

// A busy chip: both ports, timer 1 free-running with PB7 output and
// interrupt, timer 2 counting with interrupt, CA2 handshake low, CB1 flag.
void make_busy(Rig &r, uint16_t t1_latch, uint16_t t2_start) {
  r.store_at(1001, VIA_DDRA, 0xF0);
  r.store_at(1002, VIA_PRA, 0x5A);
  r.store_at(1003, VIA_DDRB, 0x0F);
  r.store_at(1004, VIA_PRB, 0x03);
  r.store_at(1005, VIA_PCR, 0x08);
  r.store_at(1006, VIA_ACR, 0xC0);
  r.store_at(1007, VIA_SR, 0x99);
  r.store_at(1008, VIA_IER, VIA_IM_SET | VIA_IM_T1 | VIA_IM_T2 | VIA_IM_CB1);
  r.store_at(1009, VIA_T1LL, static_cast<uint8_t>(t1_latch));
  r.store_at(1010, VIA_T1CH, static_cast<uint8_t>(t1_latch >> 8));
  r.store_at(1011, VIA_T2CL, static_cast<uint8_t>(t2_start));
  r.store_at(1012, VIA_T2CH, static_cast<uint8_t>(t2_start >> 8));
  r.port_a_in = 0x0C;
  r.read_at(1013, VIA_PRA);  // CA2 low, pa_in
  r.port_b_in = 0xE7;
  r.read_at(1013, VIA_PRB);  // pb_in
  via_signal_line(&chip, VIA_SIG_CB1, 0);
}

std::string save_module(const trel_test::TempDir &dir) {
  std::string path = dir.file("via.tsf");
  snap_file *f = snap_file_create(path.c_str(), 1, 0, "C64");
  EXPECT_NE(f, nullptr);
  EXPECT_EQ(via_snapshot_save(&chip, f), 0);
  EXPECT_EQ(snap_file_close(f), 0);
  return path;
}

int load_module(const std::string &path) {
  return trel_test::load_snapshot_with(path, [](snap_file *f) { return via_snapshot_load(&chip, f); });
}


// The module's data bytes as saved.
std::vector<uint8_t> module_bytes(const std::string &path, const char *name) {
  std::string all = trel_test::read_file(path);
  size_t at = all.find(name);
  EXPECT_NE(at, std::string::npos);
  if (at == std::string::npos) return {};
  uint32_t size;
  std::memcpy(&size, all.data() + at + SNAP_NAME_LEN + 2, 4);
  return std::vector<uint8_t>(all.begin() + static_cast<long>(at + SNAP_MODULE_HEADER),
                              all.begin() + static_cast<long>(at + size));
}

TEST(ViaSnapshot, LayoutInFieldOrder) {
  trel_test::TempDir dir;
  Rig r("VIA2D0");
  make_busy(r, 0x0123, 0x0456);
  r.run_to(1020);
  const std::vector<uint8_t> b = module_bytes(save_module(dir), "VIA2D0");
  ASSERT_EQ(b.size(), MODULE_DATA_SIZE);
  const uint16_t t1 = static_cast<uint16_t>(0x0123 - (1020 - 1011));
  const uint16_t t2 = static_cast<uint16_t>(0x0456 - (1020 - 1013));
  const std::vector<uint8_t> expected = {
      0x5A,
      0xF0,
      0x03,
      0x0F,  // ORA, DDRA, ORB, DDRB
      0x23,
      0x01,  // timer 1 latch
      static_cast<uint8_t>(t1),
      static_cast<uint8_t>(t1 >> 8),
      0x56,  // timer 2 latch low
      static_cast<uint8_t>(t2),
      static_cast<uint8_t>(t2 >> 8),
      0xC0,  // both timers running
      0x99,
      0xC0,
      0x08,  // SR, ACR, PCR
      VIA_IM_CB1,
      VIA_IM_T1 | VIA_IM_T2 | VIA_IM_CB1,
      0x00,  // PB7 low
      0x00,  // shift state
      0x40,  // CA2 low, CB2 high
      0x5C,  // port A as last read
      0xE7,  // port B input as last read
  };
  EXPECT_EQ(b, expected);
}

// Saved and loaded back at the same clock, the chip goes on as it would have;
// among the clocks are the underflow clocks of both timers and the cycle
// right after a start.
TEST(ViaSnapshot, LoadAtTheSameClockContinuesLikeTheSavedChip) {
  struct Case {
    const char *name;
    uint16_t t1_latch, t2_start;
    uint32_t save_clk;
    bool restart_t1;  // timer 1 started again in the cycle before the save
  };
  const Case cases[] = {
      {"counting", 0x40, 0x300, 1100, false},
      {"at a timer 1 underflow", 0x40, 0x300, 1010 + 3 * 0x42, false},
      {"right after a timer 1 underflow", 0x40, 0x300, 1010 + 3 * 0x42 + 1, false},
      {"at the timer 2 underflow", 0x40, 0x60, 1013 + 0x60 + 1, false},
      {"after the timer 2 underflow", 0x40, 0x60, 1013 + 0x70, false},
      {"latch 0xFFFF right after the start", 0xFFFF, 0x10, 1100, true},
      {"right after a start", 0x40, 0x10, 1100, true},
      {"latch 0", 0, 0x10, 1200, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    trel_test::TempDir dir;
    Rig r("VIA1D1");
    make_busy(r, c.t1_latch, c.t2_start);
    if (c.restart_t1) r.store_at(c.save_clk - 1, VIA_T1CH, static_cast<uint8_t>(c.t1_latch >> 8));
    r.run_to(c.save_clk);
    const uint8_t ifr = static_cast<uint8_t>(chip.ifr);
    const std::string path = save_module(dir);
    const std::vector<uint32_t> expected = r.observe(c.save_clk, 700);

    // The same instance, reset and moved on, then put back to the saved clock.
    r.run_to(c.save_clk + 5000);
    via_reset_state(&chip);
    r.clk = c.save_clk;
    ASSERT_EQ(load_module(path), 0);
    EXPECT_EQ(chip.ifr, ifr);
    EXPECT_EQ(chip.pa_in, 0x5C);
    EXPECT_EQ(chip.ca2_state, 0);
    EXPECT_EQ(r.observe(c.save_clk, 700), expected);
  }
}

// The port code re-drives the loaded outputs and acts on the loaded PCR.
TEST(ViaSnapshot, LoadHooksGetThePortOutputsAndThePcr) {
  trel_test::TempDir dir;
  Rig r;
  make_busy(r, 0x40, 0x300);
  const std::string path = save_module(dir);
  via_reset_state(&chip);
  ASSERT_EQ(load_module(path), 0);
  ASSERT_EQ(r.loaded_ports.size(), 1u);
  EXPECT_EQ(r.loaded_ports[0], std::make_pair(uint8_t{0x5F}, uint8_t{0xF3}));
  EXPECT_EQ(r.loaded_pcr, std::vector<uint8_t>{0x08});
}

// The IRQ source follows the loaded flags and enables, up or down.
TEST(ViaSnapshot, LoadSetsTheIrqSource) {
  trel_test::TempDir dir;
  Rig r;
  std::vector<uint8_t> data(MODULE_DATA_SIZE, 0);
  data[15] = VIA_IM_CA1;  // IFR
  data[16] = VIA_IM_CA1;  // IER
  ASSERT_EQ(load_module(trel_test::write_raw_module(dir, "VIA1D0", 1, 0, data)), 0);
  EXPECT_TRUE(r.irq());
  EXPECT_EQ(r.lines.nirq, 1);
  data[16] = VIA_IM_CB1;
  ASSERT_EQ(load_module(trel_test::write_raw_module(dir, "VIA1D0", 1, 0, data)), 0);
  EXPECT_FALSE(r.irq());
  EXPECT_EQ(r.lines.nirq, 0);
  EXPECT_EQ(chip.t1_alarm.pending_idx, -1);
  EXPECT_EQ(chip.t2_alarm.pending_idx, -1);
}

struct RefusedCase {
  const char *name;
  const char *module;
  uint8_t major, minor;
  size_t size;
  const char *message;  // expected in the log; nullptr for none
};

TEST(ViaSnapshot, RefusedModulesLeaveTheChipUntouched) {
  const RefusedCase cases[] = {
      {"newer major", "VIA1D0", 2, 0, MODULE_DATA_SIZE,
       "Snapshot module version (2.0) newer than 1.0."},
      {"newer minor", "VIA1D0", 1, 1, MODULE_DATA_SIZE + 1,
       "Snapshot module version (1.1) newer than 1.0."},
      {"ends early", "VIA1D0", 1, 0, MODULE_DATA_SIZE - 1,
       "Snapshot module VIA1D0 ends before its field pb_in."},
      {"ends within a word", "VIA1D0", 1, 0, 7,
       "Snapshot module VIA1D0 ends before its field t1_counter."},
      {"missing", "VIA1D1", 1, 0, MODULE_DATA_SIZE, nullptr},
  };
  for (const RefusedCase &c : cases) {
    SCOPED_TRACE(c.name);
    trel_test::TempDir dir;
    const std::string path =
        trel_test::write_raw_module(dir, c.module, c.major, c.minor, std::vector<uint8_t>(c.size, 0x11));
    Rig r("VIA1D0");
    make_busy(r, 0x40, 0x300);
    r.run_to(1100);
    via_register_store(&chip, VIA_IER, VIA_IM_SET | VIA_IM_CA1);
    via_signal_line(&chip, VIA_SIG_CA1, 0);
    ASSERT_TRUE(r.irq());
    uint8_t before[sizeof chip];
    std::memcpy(before, &chip, sizeof chip);
    const alarm_queue queue = r.queue;
    trel_test::LogCapture log;
    EXPECT_EQ(load_module(path), -1);
    const std::string text = log.text();
    if (c.message)
      EXPECT_NE(text.find(c.message), std::string::npos) << text;
    else
      EXPECT_EQ(text, "");
    EXPECT_EQ(std::memcmp(before, &chip, sizeof chip), 0);
    EXPECT_EQ(queue.count, r.queue.count);
    EXPECT_EQ(std::memcmp(queue.pending.data(), r.queue.pending.data(),
                          queue.count * sizeof queue.pending[0]),
              0);
    EXPECT_TRUE(r.irq());
    EXPECT_EQ(r.lines.nirq, 1);
  }
}

// A save that cannot be written in full reports it: the container's stream
// here is an unbuffered memory stream with room for the module header and a
// few bytes.
TEST(ViaSnapshot, SaveThatCannotBeWrittenFails) {
  Rig r;
  char buf[SNAP_MODULE_HEADER + 8];
  FILE *stream = fmemopen(buf, sizeof buf, "w");
  ASSERT_NE(stream, nullptr);
  std::setvbuf(stream, nullptr, _IONBF, 0);
  snap_file file{.stream = stream, .first_module_offset = 0, .writing = 1};
  EXPECT_EQ(via_snapshot_save(&chip, &file), -1);
  std::fclose(stream);
}

}  // namespace
