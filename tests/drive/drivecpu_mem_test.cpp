// The drive CPU's memory maps per type, the chip slots, the wrap entry, the
// watching tables and the type switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "drivecpu_rig.h"
#include "monitor/mon.h"
#include "monitor/mon_watch.h"

using drivecpu_test::ops;
using drivecpu_test::Rig;

namespace {

// Chip handlers that name themselves: the high nibble tells the chip.
uint8_t via1_read(uint32_t) { return 0x10; }
uint8_t via2_read(uint32_t) { return 0x20; }
uint8_t cia1571_read(uint32_t) { return 0x30; }
uint8_t cia1581_read(uint32_t) { return 0x40; }
uint8_t floppy_read(uint32_t) { return 0x50; }
// Address of the latest read through via2_read_recording, cleared by the test that uses it just
// before its read.
uint32_t last_via2_read_addr = 0;
// Answers 0x20 like via2_read but keeps the address, so a test can tell that a handler reached by
// way of the watching tables still gets the full CPU address and not an offset into the page.
uint8_t via2_read_recording(uint32_t addr) {
  last_via2_read_addr = addr;
  return 0x20;
}

// Fills just the read slots of one drive's board; the store slots stay as they were. The tests
// call it before they set or switch the type of that drive.
void install_chips(int drive, byte_reader via2 = via2_read) {
  drivecpu_board_calls &b = drivecpu_boards[drive];
  b.chips[static_cast<int>(drivecpu_chip::via1)].read = via1_read;
  b.chips[static_cast<int>(drivecpu_chip::via2)].read = via2;
  b.chips[static_cast<int>(drivecpu_chip::cia1571)].read = cia1571_read;
  b.chips[static_cast<int>(drivecpu_chip::cia1581)].read = cia1581_read;
  b.chips[static_cast<int>(drivecpu_chip::floppy_ctrl)].read = floppy_read;
}

// One read and the byte it must give. Where nothing answers, the expected value is the high byte
// of the address: $9ABC gives 0x9A. So 0x20 at $1C00 is VIA2 answering, since an open bus would
// give 0x1C there.
struct read_case {
  int32_t type;
  uint32_t addr;
  uint8_t value;  // RAM holds $AA, the ROM $BB
};

TEST(DriveCpuMap, ReadsOfEveryTypeReachRamRomChipsOrOpenBus) {
  const read_case cases[] = {
      {DRIVE_TYPE_1541, 0x0000, 0xAA},   {DRIVE_TYPE_1541, 0x07FF, 0xAA},
      {DRIVE_TYPE_1541, 0x0800, 0x08},   {DRIVE_TYPE_1541, 0x1800, 0x10},
      {DRIVE_TYPE_1541, 0x1BFF, 0x10},   {DRIVE_TYPE_1541, 0x1C00, 0x20},
      {DRIVE_TYPE_1541, 0x2000, 0x20},   {DRIVE_TYPE_1541, 0x4000, 0x40},
      {DRIVE_TYPE_1541, 0x9ABC, 0x9A},   {DRIVE_TYPE_1541, 0xC000, 0xBB},
      {DRIVE_TYPE_1541, 0xFFFF, 0xBB},   {DRIVE_TYPE_1541II, 0x1C00, 0x20},
      {DRIVE_TYPE_2031, 0x1800, 0x10},   {DRIVE_TYPE_2031, 0xBFFF, 0xBF},
      {DRIVE_TYPE_1571, 0x2000, 0x50},   {DRIVE_TYPE_1571, 0x4000, 0x30},
      {DRIVE_TYPE_1571, 0x6000, 0x60},   {DRIVE_TYPE_1571, 0x8000, 0xBB},
      {DRIVE_TYPE_1571, 0x1C00, 0x20},   {DRIVE_TYPE_1581, 0x1800, 0xAA},
      {DRIVE_TYPE_1581, 0x1FFF, 0xAA},   {DRIVE_TYPE_1581, 0x2000, 0x20},
      {DRIVE_TYPE_1581, 0x4000, 0x40},   {DRIVE_TYPE_1581, 0x6000, 0x50},
      {DRIVE_TYPE_1581, 0x8000, 0xBB},   {DRIVE_TYPE_NONE, 0x0400, 0xAA},
      {DRIVE_TYPE_NONE, 0x1800, 0x18},   {DRIVE_TYPE_NONE, 0xC000, 0xC0},
  };
  for (const read_case &c : cases) {
    for (int d = 0; d < DRIVE_COUNT; d++) {
      Rig rig;
      install_chips(d);
      // Filled before the type is set, so the reads also show that building a map keeps the
      // contents. DRIVE_TYPE_NONE still reads 0xAA at $0400 but the open-bus 0xC0 at $C000, where
      // the ROM is not mapped.
      std::fill(std::begin(rig.state(d).ram), std::end(rig.state(d).ram), 0xAA);
      std::fill(std::begin(rig.context(d).rom), std::end(rig.context(d).rom), 0xBB);
      rig.set_type(d, c.type);
      EXPECT_EQ(ops[d].mem_read(c.addr), c.value)
          << "type " << c.type << std::hex << " $" << c.addr << " drive " << d;
    }
  }
}

TEST(DriveCpuMap, StoresReachRamOnlyAndChipsWithoutHandlersAnswerOpenBus) {
  Rig rig;
  rig.set_type(0, DRIVE_TYPE_1541);
  // A store to a ROM page must leave the NOP that the rig put there.
  ops[0].mem_store(0xE000, 0x12);
  EXPECT_EQ(rig.context(0).rom[0xE000 - DRIVE_ROM_START], drivecpu_test::OP_NOP);
  ops[0].mem_store(0x0800, 0x12);  // unmapped: ignored
  // $0800 with its upper bits dropped is $0000, so this byte would become 0x12 if the 2 KB of RAM
  // were mirrored there.
  EXPECT_EQ(rig.state(0).ram[0x0000], 0);
  ops[0].mem_store(0x0412, 0x34);
  EXPECT_EQ(rig.state(0).ram[0x0412], 0x34);
  EXPECT_EQ(ops[0].mem_read(0x1C00), 0x1C) << "no VIA2 wired yet";
  EXPECT_EQ(ops[0].mem_read(0x1800), 0x18) << "no VIA1 wired yet";
}

// $FFF0 + $20 is 0x10010. With pages of 1 KB that is page 64, one past the last page of the
// address space, and the RAM handler in that extra entry must bring it back to $0010.
TEST(DriveCpuMap, IndexedReadPastFFFFReachesRamThroughTheWrapEntry) {
  Rig rig;
  rig.state(0).ram[0x0010] = 0x5C;
  rig.load(0, 0xC000, {0xA2, 0x20, 0xBD, 0xF0, 0xFF});  // LDX #$20, LDA $FFF0,X
  rig.step(0);
  rig.step(0);
  EXPECT_EQ(rig.state(0).registers.a, 0x5C);
  EXPECT_EQ(rig.state(0).read_tab[DRIVECPU_WRAP_PAGE], drivecpu0_ram_read);
}

TEST(DriveCpuMap, WatchModeReportsAccessesThenReachesThePlainHandlers) {
  Rig rig;
  install_chips(0, via2_read_recording);
  rig.set_type(0, DRIVE_TYPE_1541);
  ops[0].set_watch_mode(1);
  last_via2_read_addr = 0;
  EXPECT_EQ(ops[0].mem_read(0x1C00), 0x20);
  EXPECT_EQ(last_via2_read_addr, 0x1C00u);
  ops[0].mem_store(0x0123, 0x77);
  EXPECT_EQ(rig.state(0).ram[0x0123], 0x77);
  const int space = drivecpu_monitor_space(0);
  ASSERT_EQ(mon_load_queue[space].count, 1);
  EXPECT_EQ(mon_load_queue[space].addr[0], 0x1C00);
  ASSERT_EQ(mon_store_queue[space].count, 1);
  EXPECT_EQ(mon_store_queue[space].addr[0], 0x0123);
  // Drive 0's accesses must not show up in the monitor space of the other drive.
  EXPECT_EQ(mon_load_queue[drivecpu_monitor_space(1)].count, 0) << "unit 9 reports nothing";
  // Even mapping the same type again goes back to the plain tables, so the read below must not add
  // a second entry to the queue.
  ops[0].map_memory(DRIVE_TYPE_1541);  // a type change turns watch mode off
  ops[0].mem_read(0x1C00);
  EXPECT_EQ(mon_load_queue[space].count, 1);
}

TEST(DriveCpuMap, SwitchTypeTo1581MapsItsRamAndRequestsAResetOfThatDriveOnly) {
  Rig rig;
  install_chips(0);
  install_chips(1);
  rig.set_type(1, DRIVE_TYPE_1541);
  rig.context(0).type = DRIVE_TYPE_1581;
  ops[0].switch_type(DRIVE_TYPE_1581);
  // On a 1541 map $1800 belongs to VIA1, so the byte arriving in RAM proves that the new map is
  // active.
  ops[0].mem_store(0x1800, 0x99);
  EXPECT_EQ(rig.state(0).ram[0x1800], 0x99) << "RAM, no VIA";
  // The CPU is not stepped after the switch, so the request is still pending here.
  EXPECT_TRUE(rig.state(0).int_lines.pending & PENDING_RESET);
  EXPECT_FALSE(rig.state(1).int_lines.pending & PENDING_RESET);
  EXPECT_EQ(ops[1].mem_read(0x1800), 0x10) << "unit 9 keeps its 1541 map";
}

TEST(DriveCpuMonitorLink, ReadsAndStoresThroughTheActiveMapOfItsDrive) {
  Rig rig;
  for (int d = 0; d < DRIVE_COUNT; d++) {
    const monitor_cpu_link *link = ops[d].monitor_link();
    EXPECT_EQ(link->registers, &rig.state(d).registers);
    EXPECT_EQ(link->int_lines, &rig.state(d).int_lines);
    EXPECT_EQ(link->clock, &rig.clock(d));
    EXPECT_EQ(link->bank_names, nullptr);
    EXPECT_EQ(link->bank_number, nullptr);
    EXPECT_EQ(link->pc_changed, ops[d].update_pc_bank);
    // 0x10123 cut to 16 bits is $0123, the RAM cell checked next.
    link->store(5, 0x10123, 0x66);  // bank ignored, address masked
    EXPECT_EQ(rig.state(d).ram[0x0123], 0x66);
    EXPECT_EQ(link->read(0, 0x0123), 0x66);
    EXPECT_EQ(link->read_quiet(0, 0x9ABC), 0x9A);
    link->set_watch_mode(1);
    // Watch mode swaps the entries of the active table, and page 0 stands for the rest here.
    // Switching it off must put the plain entry back.
    EXPECT_EQ(rig.state(d).read_tab[0], rig.state(d).watch_read_tab[0]);
    link->set_watch_mode(0);
    EXPECT_EQ(rig.state(d).read_tab[0], rig.state(d).plain_read_tab[0]);
  }
}

}  // namespace
