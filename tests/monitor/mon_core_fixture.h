// A monitor over a flat 64 KiB memory and a register file of our own, with the
// console on memory streams: what it printed can be read back, and the lines
// it reads come from a string.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "monitor/mon.h"
#include "monitor/mon_core.h"
#include "monitor/mon_watch.h"

namespace mon_test {

// One CPU's link over its own memory; every call is noted. The link's read
// and store stand for the CPU's own accesses too.
struct FakeCpu {
  uint8_t memory[0x10000];
  cpu_registers registers;
  interrupt_lines lines;
  uint32_t clock;
  std::vector<int> read_banks;
  std::vector<int> watch_modes;
  int watching;  // the last watch mode: accesses through the link are reported
  int pc_changes;
  monitor_cpu_link link;
};

FakeCpu *fake_cpu(int space);  // the fake of space 1, 2 or 3 (nullptr when not set up)

class MonitorCore : public ::testing::Test {
 protected:
  // Spaces 1 and 9 get fakes; drive 8 has no link.
  void SetUp() override;
  void TearDown() override;

  // Everything printed since the last call.
  std::string output();
  // The lines mon_enter reads next (the stream ends after them).
  void input(const std::string &text);

  FakeCpu &computer() { return *fake_cpu(MON_SPACE_COMPUTER); }
  FakeCpu &drive9() { return *fake_cpu(MON_SPACE_DISK9); }

 private:
  char *out_buffer_ = nullptr;
  size_t out_size_ = 0;
  size_t taken_ = 0;  // bytes output() has given already
  FILE *out_ = nullptr;
  FILE *in_ = nullptr;
  std::string in_text_;
};

}  // namespace mon_test
