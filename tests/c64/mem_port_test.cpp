// The 6510 port: its read-back values, the datasette lines, the rows it
// selects (also while the monitor watches), the video-bank writers, the REU's
// $FF00 trigger and the fetch window of the running CPU.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "c64/c64io.h"
#include "c64/c64mem.h"
#include "c64/c64rom.h"
#include "c64/maincpu.h"
#include "flat_bus.h"
#include "media/datasette.h"
#include "mem_test_support.h"

namespace {

// The monitor's side of the watchpoints: the spaces with watchpoints and the
// watched accesses the memory map reports.
int watchpoints_set = 0;
std::vector<uint32_t> watched_loads, watched_stores;
void record_load(uint32_t addr, int space) {
  if (space == C64MEM_MONITOR_SPACE) watched_loads.push_back(addr);
}
void record_store(uint32_t addr, int space) {
  if (space == C64MEM_MONITOR_SPACE) watched_stores.push_back(addr);
}
int has_watchpoints(int space) { return space == C64MEM_MONITOR_SPACE ? watchpoints_set : 0; }

class MemPort : public testing::Test {
 protected:
  void SetUp() override {
    mem_test_fill_images();
    mem_test_reset();
  }
  void TearDown() override { mem_test_reset(); }
};

TEST_F(MemPort, ReadBackValues) {
  struct step {
    int reg;  // 0 direction, 1 data, -1 none (state after reset)
    uint8_t value;
    uint8_t read0, read1, read1_tape;
    int cfg;
  };
  // Bits 6 and 7 are never driven and read 1; bit 3 keeps its last driven
  // value as an input; bit 5 reads 0 as an input; bit 4 shows the tape button.
  const std::vector<step> steps = {
      {-1, 0, 0x00, 0xDF, 0xCF, 7},   {0, 0x2F, 0x2F, 0xFF, 0xEF, 7},
      {1, 0x37, 0x2F, 0xF7, 0xE7, 7}, {0, 0x00, 0x00, 0xD7, 0xC7, 7},
      {0, 0x2F, 0x2F, 0xF7, 0xE7, 7}, {1, 0x30, 0x2F, 0xF0, 0xE0, 0},
      {0, 0x3F, 0x3F, 0xF0, 0xF0, 0},
  };
  for (int tape = 0; tape < 2; tape++) {
    c64mem_tape_sense = tape;
    c64mem_build_tables();
    for (const step &s : steps) {
      if (s.reg >= 0) c64mem_store_page0(static_cast<uint32_t>(s.reg), s.value);
      EXPECT_EQ(c64mem_cpu_read(0), s.read0) << "tape " << tape << " reg " << s.reg;
      EXPECT_EQ(c64mem_cpu_read(1), tape ? s.read1_tape : s.read1)
          << "tape " << tape << " after $" << std::hex << s.reg << "=" << int(s.value);
      EXPECT_EQ(c64mem_config_index, s.cfg);
    }
  }
  // The button alone recomputes the port.
  c64mem_build_tables();
  c64mem_set_tape_switch(1);
  EXPECT_EQ(c64mem_cpu_read(1), 0xCF);
  c64mem_set_tape_switch(0);
  EXPECT_EQ(c64mem_cpu_read(1), 0xDF);
  // Other zero-page addresses are plain RAM, also through the table.
  c64mem_store_page0(0x102, 0x5A);
  EXPECT_EQ(c64mem_cpu_read(2), 0x5A);
}

TEST_F(MemPort, MotorRunsWhileItsLineIsLow) {
  // Reset reports the motor running (the line starts unknown).
  c64mem_motor_line = 0xFF;
  datasette_motor_on = -1;
  c64mem_build_tables();
  EXPECT_EQ(datasette_motor_on, 1);

  // Bit 5 an output and driven high: the motor stops.
  c64mem_store_page0(0, 0x2F);
  EXPECT_EQ(datasette_motor_on, 0);

  // Storing the value already held calls nothing, nor does a change that keeps
  // the line high.
  datasette_motor_on = -1;
  c64mem_store_page0(0, 0x2F);
  c64mem_store_page0(1, 0xFF);
  c64mem_store_page0(1, 0x37);
  EXPECT_EQ(datasette_motor_on, -1);

  c64mem_store_page0(1, 0x17);
  EXPECT_EQ(datasette_motor_on, 1);
  c64mem_store_page0(1, 0x37);
  EXPECT_EQ(datasette_motor_on, 0);
  c64mem_store_page0(0, 0x0F);
  EXPECT_EQ(datasette_motor_on, 1) << "bit 5 as an input starts the motor";
}

std::vector<uint32_t> video_stores;
int selected_bank = -1;
void video_store(uint32_t addr, uint8_t value) {
  video_stores.push_back(addr);
  main_ram[addr] = value;
}
void video_store_39(uint32_t addr, uint8_t value) {
  video_stores.push_back(0x39000000 | addr);
  main_ram[addr] = value;
}
void video_store_3f(uint32_t addr, uint8_t value) {
  video_stores.push_back(0x3F000000 | addr);
  main_ram[addr] = value;
}
void select_bank(int bank) { selected_bank = bank; }

TEST_F(MemPort, VideoBankRamStoresCatchTheVideoChipUp) {
  c64mem_video.ram_store = video_store;
  c64mem_video.ram_store_page39 = video_store_39;
  c64mem_video.ram_store_page3f = video_store_3f;
  c64mem_video.select_bank = select_bank;
  c64mem_build_tables();
  for (int bank = 0; bank < 4; bank++) {
    c64mem_set_vic_bank(bank);
    EXPECT_EQ(selected_bank, bank);
    const uint32_t b = static_cast<uint32_t>(bank) * 0x4000;
    struct {
      uint32_t addr;
      uint32_t logged;  // 0: a plain store
    } cases[] = {
        {b + 0x0100, b + 0x0100},
        {b + 0x39FF, 0x39000000 | (b + 0x39FF)},
        {b + 0x3F00, bank == 3 ? 0 : 0x3F000000 | (b + 0x3F00)},
        {(b + 0x4100) & 0xFFFF, 0},
        {0x0002, 0},
        {0xFF10, 0},
    };
    for (const auto &c : cases) {
      video_stores.clear();
      c64mem_cpu_write(c.addr, 0x5C);
      EXPECT_EQ(main_ram[c.addr], 0x5C);
      if (c.logged == 0) {
        EXPECT_TRUE(video_stores.empty()) << "bank " << bank << " $" << std::hex << c.addr;
      } else {
        EXPECT_EQ(video_stores, std::vector<uint32_t>{c.logged})
            << "bank " << bank << " $" << std::hex << c.addr;
      }
    }
  }
  // Bank 3's I/O pages stay the chips'.
  c64mem_set_vic_bank(3);
  video_stores.clear();
  c64mem_cpu_write(0xD020, 1);
  EXPECT_TRUE(video_stores.empty());
  // In configuration 4 (all RAM) they are video RAM again.
  c64mem_store_page0(1, 0x34);
  c64mem_store_page0(0, 0x07);
  c64mem_cpu_write(0xD020, 1);
  EXPECT_EQ(video_stores, std::vector<uint32_t>{0xD020});
}

TEST_F(MemPort, WatchTablesReportAccessesAndSurviveBankSwitches) {
  // The watching handlers report to the monitor's calls, as the machine's set-up links them.
  watched_loads.clear();
  watched_stores.clear();
  watchpoints_set = 1;
  maincpu_monitor.queue_load_hit = record_load;
  maincpu_monitor.queue_store_hit = record_store;
  maincpu_monitor.has_watchpoints = has_watchpoints;
  c64mem_set_tape_switch(0);  // any recompute puts the watch tables in force
  EXPECT_EQ(c64mem_cur_read, c64mem_watch_read);
  main_ram[0x1234] = 0x42;
  EXPECT_EQ(c64mem_cpu_read(0x1234), 0x42);
  c64mem_set_vic_bank(2);
  EXPECT_EQ(c64mem_cur_write, c64mem_watch_write);
  EXPECT_EQ(c64mem_cpu_read(0xE000), MEMTEST_KERNAL);
  c64mem_cpu_write(0x4000, 0x77);
  EXPECT_EQ(main_ram[0x4000], 0x77);
  EXPECT_EQ(watched_loads, (std::vector<uint32_t>{0x1234, 0xE000}));
  EXPECT_EQ(watched_stores, std::vector<uint32_t>{0x4000});

  // The monitor's switch works without a recompute; the rows follow the bank.
  watchpoints_set = 0;
  c64mem_set_watch_mode(0);
  EXPECT_EQ(c64mem_cur_read, c64mem_read_handlers[7]);
  EXPECT_EQ(c64mem_cur_write, c64mem_write_handlers[2][7]);
  c64mem_set_watch_mode(1);
  EXPECT_EQ(c64mem_cur_read, c64mem_watch_read);
  EXPECT_EQ(c64mem_cur_base, c64mem_read_bases[7]) << "bases are never the watch tables'";
  c64mem_set_watch_mode(0);
  maincpu_monitor = maincpu_monitor_calls{};
}

int ff00_triggers = 0;
void trigger() { ff00_triggers++; }

TEST_F(MemPort, StoreToFF00TriggersTheReuOnlyWhileItIsOn) {
  c64io_devices.reu_trigger_on_ff00 = trigger;
  ff00_triggers = 0;
  c64mem_cpu_write(0xFF00, 1);
  EXPECT_EQ(ff00_triggers, 0);
  c64mem_reu_enabled = 1;
  c64mem_cpu_write(0xFEFF, 1);
  c64mem_cpu_write(0xFF01, 1);
  EXPECT_EQ(ff00_triggers, 0);
  c64mem_cpu_write(0xFF00, 2);
  EXPECT_EQ(ff00_triggers, 1);
  EXPECT_EQ(main_ram[0xFF00], 2);
  c64mem_reu_enabled = 0;
}

// The CPU runs the memory map: an instruction that banks BASIC out is followed
// by a fetch from the RAM underneath, in the same window.
TEST_F(MemPort, ConfigurationChangeTakesEffectForTheNextFetch) {
  flat_bus_install();
  maincpu_zero_page_store = c64mem_store_page0;
  maincpu_board.build_tables = c64mem_build_tables;
  // LDA #$2F; STA $00; LDA #$36; STA $01; then LDX #1 (BASIC) or LDX #2 (RAM).
  const uint8_t in_basic[] = {0xA9, 0x2F, 0x85, 0x00, 0xA9, 0x36, 0x85,
                              0x01, 0xA2, 0x01, 0x4C, 0x0A, 0xA0};
  std::memcpy(c64_basic_image, in_basic, sizeof in_basic);
  const uint8_t in_ram[] = {0xA2, 0x02, 0x4C, 0x0A, 0xA0};
  std::memcpy(main_ram + 0xA008, in_ram, sizeof in_ram);
  maincpu_start(0xA000);
  EXPECT_EQ(c64mem_config_index, 7);
  for (int i = 0; i < 5; i++) maincpu_step();
  maincpu_export_registers();
  EXPECT_EQ(c64mem_config_index, 6);
  EXPECT_EQ(maincpu_registers.x, 2);
  EXPECT_EQ(maincpu_registers.pc, 0xA00Au);
  maincpu_board = maincpu_board_calls{};
}

// An instruction at $FFFF takes its operands from $0000 and $0001 (page 0's
// handler through the wrap entry).
TEST_F(MemPort, InstructionAtFFFFReadsOperandsFromZeroPage) {
  flat_bus_install();
  maincpu_zero_page_store = c64mem_store_page0;
  maincpu_board.build_tables = c64mem_build_tables;
  maincpu_start(0xC000);
  c64mem_store_page0(1, 0x30);
  c64mem_store_page0(0, 0x07);  // configuration 0: all RAM
  ASSERT_EQ(c64mem_config_index, 0);
  // LDA abs at $FFFF: the address is what $0000 and $0001 read (the port).
  const uint32_t target = c64mem_cpu_read(0) | (c64mem_cpu_read(1) << 8);
  main_ram[0xFFFF] = 0xAD;
  main_ram[target] = 0x3C;
  maincpu_registers.pc = 0xFFFF;
  maincpu_import_registers();
  maincpu_step();
  maincpu_export_registers();
  EXPECT_EQ(maincpu_registers.a, 0x3C);
  EXPECT_EQ(maincpu_registers.pc, 0x0002u);
  maincpu_board = maincpu_board_calls{};
}

}  // namespace
