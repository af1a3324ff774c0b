// The monitor's commands over a stand-in computer: its link reads and writes
// the machine's RAM array (so the BASIC pointers the load command sets are the
// real ones) and has two banks; drive 8 is a bankless CPU of its own, drive 9
// is absent. The monitor's output is collected.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "c64/mem.h"
#include "monitor/mon.h"
#include "monitor/mon_commands.h"
#include "monitor/mon_core.h"
#include "support/tempdir.h"

namespace mon_test {

constexpr int BANK_RAM = 0;
constexpr int BANK_INVERTED = 1;  // reads give the RAM's bytes inverted

inline uint8_t drive_ram[0x10000];
inline cpu_registers computer_regs;
inline cpu_registers drive_regs;
inline interrupt_lines computer_lines;
inline interrupt_lines drive_lines;
inline int pc_changes;

inline const char **bank_names() {
  static const char *names[] = {"ram", "inverted", nullptr};
  return names;
}
inline int bank_number(const char *name) {
  if (std::strcmp(name, "ram") == 0) return BANK_RAM;
  if (std::strcmp(name, "inverted") == 0) return BANK_INVERTED;
  return -1;
}
inline uint8_t computer_read(int bank, uint32_t addr) {
  const uint8_t b = main_ram[addr & 0xffff];
  return bank == BANK_INVERTED ? static_cast<uint8_t>(~b) : b;
}
inline void computer_store(int, uint32_t addr, uint8_t value) { main_ram[addr & 0xffff] = value; }
inline uint8_t drive_read(int, uint32_t addr) { return drive_ram[addr & 0xffff]; }
inline void drive_store(int, uint32_t addr, uint8_t value) { drive_ram[addr & 0xffff] = value; }
inline void no_watch(int) {}
inline void note_pc_change() { pc_changes++; }

inline monitor_cpu_link computer_link;
inline monitor_cpu_link drive_link;

class Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(main_ram, 0, sizeof main_ram);
    std::memset(drive_ram, 0, sizeof drive_ram);
    computer_regs = {};
    drive_regs = {};
    pc_changes = 0;
    computer_link = monitor_cpu_link{.registers = &computer_regs,
                                     .int_lines = &computer_lines,
                                     .clock = nullptr,
                                     .bank = BANK_RAM,
                                     .bank_names = bank_names,
                                     .bank_number = bank_number,
                                     .read = computer_read,
                                     .read_quiet = computer_read,
                                     .store = computer_store,
                                     .set_watch_mode = no_watch,
                                     .pc_changed = nullptr};
    drive_link = monitor_cpu_link{.registers = &drive_regs,
                                  .int_lines = &drive_lines,
                                  .clock = nullptr,
                                  .bank = 0,
                                  .bank_names = nullptr,
                                  .bank_number = nullptr,
                                  .read = drive_read,
                                  .read_quiet = drive_read,
                                  .store = drive_store,
                                  .set_watch_mode = no_watch,
                                  .pc_changed = note_pc_change};
    mon_setup(&computer_link, &drive_link, nullptr);
    out_ = open_memstream(&buffer_, &size_);
    ASSERT_NE(out_, nullptr);
    mon_set_console(nullptr, out_);
  }
  void TearDown() override {
    mon_set_console(nullptr, nullptr);
    std::fclose(out_);
    std::free(buffer_);
    mon_state.stop = 0;
  }

  // What the monitor printed since the last call.
  std::string output() {
    std::fflush(out_);
    std::string text(buffer_ + taken_, size_ - taken_);
    taken_ = size_;
    return text;
  }

  static mon_addr at(uint32_t location, int space = MON_SPACE_DEFAULT) { return mon_addr_make(space, location); }
  static void poke(uint32_t location, const std::string &bytes) {
    std::memcpy(main_ram + location, bytes.data(), bytes.size());
  }
  static std::string peek(uint32_t location, size_t count) {
    return std::string(reinterpret_cast<const char *>(main_ram + location), count);
  }

  trel_test::TempDir dir_;

 private:
  FILE *out_ = nullptr;
  char *buffer_ = nullptr;
  size_t size_ = 0;
  size_t taken_ = 0;
};

}  // namespace mon_test
