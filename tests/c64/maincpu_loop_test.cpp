// The main CPU loop around the instructions: entry and reset, traps, the
// monitor check, BRK and JAM roads, and the direct-fetch window.
#include <gtest/gtest.h>

#include <string>

#include "c64/c64.h"
#include "c64/c64rom.h"
#include "c64/maincpu.h"
#include "c64/mem.h"
#include "media/kernal_traps.h"
#include "cpu_test_support.h"
#include "flat_bus.h"

namespace {

class MainCpuLoop : public testing::Test {
 protected:
  void SetUp() override {
    flat_bus_install();
    c64_wire_media();  // the Kernal traps reach the ROM and the registers through it
    for (uint32_t a = 0; a < 0x10000; a++) main_ram[a] = 0xEA;  // NOP everywhere
    main_ram[0xFFFC] = 0x00;
    main_ram[0xFFFD] = 0xE0;  // RESET -> $E000
    main_ram[0xFFFE] = 0x00;
    main_ram[0xFFFF] = 0x90;  // IRQ/BRK -> $9000
    resets = 0;
    fills = 0;
  }
  LogCapture log;
  static int resets, fills;
};
int MainCpuLoop::resets = 0;
int MainCpuLoop::fills = 0;

void set_regs(uint32_t pc, uint8_t sp = 0xF0) {
  cpu_registers &r = maincpu_registers;
  r = cpu_registers{};
  r.pc = pc;
  r.sp = sp;
  r.z = 1;
  maincpu_import_registers();
  maincpu_last_opcode = 0;
}

uint32_t current_pc() {
  maincpu_export_registers();
  return maincpu_registers.pc;
}

TEST_F(MainCpuLoop, EntryResetsOnceAndStartsAtTheVector) {
  maincpu_board.reset_devices = [] { resets++; };
  maincpu_int_lines.pending |= PENDING_RESET;  // as start-up sets it
  maincpu_start(0);
  EXPECT_EQ(current_pc(), 0xE000u);
  EXPECT_EQ(maincpu_clock, 6u);
  EXPECT_EQ(resets, 1);
  maincpu_step();  // the entry's reset cleared the request: no second reset
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(current_pc(), 0xE001u);
  std::string text = log.text();
  EXPECT_EQ(text, "Main CPU: RESET.\nMain CPU: starting at $E000.\n");
  maincpu_start(0x1234);
  EXPECT_EQ(current_pc(), 0x1234u) << "a start address replaces the vector";
}

TEST_F(MainCpuLoop, ResetKeepsRegistersAndTheMonitorRequest) {
  maincpu_start(0x1000);
  cpu_registers &r = maincpu_registers;
  r.a = 0x11;
  r.x = 0x22;
  r.y = 0x33;
  r.sp = 0x44;
  r.p = CPU_FLAG_C | CPU_FLAG_D | CPU_FLAG_I;  // the IRQ below stays unserved
  r.n = 0x80;
  maincpu_import_registers();
  maincpu_clock = 5000;
  set_irq(&maincpu_int_lines, 2, 1, 100);
  maincpu_int_lines.pending |= PENDING_RESET | PENDING_MONITOR;
  maincpu_step();
  maincpu_export_registers();
  EXPECT_EQ(r.pc, 0xE001u);
  EXPECT_EQ(maincpu_clock, 8u);
  EXPECT_EQ(r.a, 0x11);
  EXPECT_EQ(r.x, 0x22);
  EXPECT_EQ(r.y, 0x33);
  EXPECT_EQ(r.sp, 0x44);
  EXPECT_EQ(r.p, CPU_FLAG_C | CPU_FLAG_D | CPU_FLAG_I);
  EXPECT_EQ(r.n, 0x80);
  EXPECT_EQ(maincpu_int_lines.pending, PENDING_MONITOR);
  EXPECT_EQ(maincpu_int_lines.nirq, 0);
}

int trap_calls = 0;
uint16_t trap_pc = 0;
void *trap_data_seen = nullptr;

void trap_sets_a_and_resets(uint16_t pc, void *data) {
  trap_calls++;
  trap_pc = pc;
  trap_data_seen = data;
  maincpu_registers.a = 0x5A;
  maincpu_registers.pc = 0x2000;
  maincpu_int_lines.pending |= PENDING_RESET;
}

void trap_moves_pc(uint16_t, void *) {
  trap_calls++;
  maincpu_registers.pc = 0x2000;
  maincpu_registers.x = 0x77;
}

TEST_F(MainCpuLoop, TrapRunsWithExportedRegistersAndMayRequestAReset) {
  maincpu_start(0x1000);
  int tag = 0;
  trap_calls = 0;
  interrupt_request_trap(&maincpu_int_lines, trap_moves_pc, &tag);
  maincpu_step();
  EXPECT_EQ(trap_calls, 1);
  maincpu_export_registers();
  EXPECT_EQ(maincpu_registers.pc, 0x2001u) << "the trap's program counter, then one NOP";
  EXPECT_EQ(maincpu_registers.x, 0x77);
  EXPECT_EQ(maincpu_int_lines.pending & PENDING_TRAP, 0u);

  // Requests wait in order: the second sees the registers the first left,
  // and a reset it asks for is served at once.
  interrupt_request_trap(&maincpu_int_lines, trap_moves_pc, nullptr);
  interrupt_request_trap(&maincpu_int_lines, trap_sets_a_and_resets, &tag);
  trap_calls = 0;
  maincpu_step();
  EXPECT_EQ(trap_calls, 2);
  EXPECT_EQ(trap_pc, 0x2000);
  EXPECT_EQ(trap_data_seen, &tag);
  maincpu_export_registers();
  EXPECT_EQ(maincpu_registers.a, 0x5A);
  EXPECT_EQ(maincpu_registers.pc, 0xE001u) << "reset served before the next instruction";
  EXPECT_EQ(maincpu_clock, 8u);
}

// The monitor's side, faked.
std::string monitor_calls;
uint32_t monitor_mode = 0;
int fake_take(int space) {
  monitor_calls += "take" + std::to_string(space) + " ";
  return 0;
}
uint32_t fake_mode(int) { return monitor_mode; }
int fake_match(int, uint32_t pc) {
  monitor_calls += "match" + std::to_string(pc) + " ";
  return 1;
}
void fake_enter(uint32_t pc) {
  monitor_calls += "enter" + std::to_string(pc) + " ";
  maincpu_registers.pc = 0x3000;  // the user changed PC in the monitor
}
void fake_step(uint32_t) { monitor_calls += "step "; }
void fake_watch(uint32_t) { monitor_calls += "watch "; }
void fake_space(int space) { monitor_calls += "space" + std::to_string(space) + " "; }

TEST_F(MainCpuLoop, MonitorCheckInOrderAndImportsChanges) {
  maincpu_start(0x1000);
  maincpu_monitor = {fake_space, fake_take, fake_mode, fake_match,
                     fake_enter, fake_step, fake_watch};
  monitor_calls.clear();
  monitor_mode = 0x07;
  maincpu_int_lines.pending |= PENDING_MONITOR;
  maincpu_step();
  EXPECT_EQ(monitor_calls, "space1 take1 match4096 enter4096 step watch ");
  EXPECT_EQ(current_pc(), 0x3001u);
  EXPECT_NE(maincpu_int_lines.pending & PENDING_MONITOR, 0u)
      << "the monitor clears it, not the loop";
}

TEST_F(MainCpuLoop, BrkPushesAndUsesTheIrqVectorWhenNoTrapRuns) {
  // A Kernal address with traps allowed: the dispatcher has no trap there.
  maincpu_board.kernal_trap_allowed = [](uint32_t addr) { return addr >= 0xE000 ? 1 : 0; };
  for (uint32_t pc : {0xE100u, 0x1000u}) {
    set_regs(pc);
    main_ram[pc] = 0x00;
    maincpu_registers.p = CPU_FLAG_C;
    maincpu_import_registers();
    maincpu_clock = 100;
    maincpu_step();
    maincpu_export_registers();
    EXPECT_EQ(maincpu_clock, 107u);
    EXPECT_EQ(maincpu_registers.pc, 0x9000u);
    EXPECT_EQ(maincpu_registers.sp, 0xEDu);
    EXPECT_EQ(main_ram[0x1F0], (pc + 2) >> 8);
    EXPECT_EQ(main_ram[0x1EF], (pc + 2) & 0xFF);
    EXPECT_EQ(main_ram[0x1EE], 0x30 | CPU_FLAG_C) << "B and bit 5 set";
    EXPECT_EQ(maincpu_registers.p & (CPU_FLAG_I | CPU_FLAG_B), CPU_FLAG_I | CPU_FLAG_B);
    EXPECT_EQ(maincpu_last_opcode, 0u);
  }
}

void trap_loads_a() { maincpu_registers.a = 0x5A; }

TEST_F(MainCpuLoop, BrkAtAnInstalledKernalTrapRunsItAndResumes) {
  const kernal_trap row = {"LoopTrap", 0xE100, 0xE200, {0x20, 0x97, 0xEE}, trap_loads_a};
  c64_kernal_image[0x0100] = 0x20;
  c64_kernal_image[0x0101] = 0x97;
  c64_kernal_image[0x0102] = 0xEE;
  kernal_traps_setup();
  kernal_traps_set_disabled(0);
  kernal_trap_add(&row);
  struct {
    bool kernal_mapped;
    uint32_t pc_after;
    uint8_t a;
  } const cases[] = {{true, 0xE200, 0x5A}, {false, 0x9000, 0x11}};
  for (const auto &c : cases) {
    maincpu_board.kernal_trap_allowed = c.kernal_mapped ? [](uint32_t addr) { return addr >= 0xE000 ? 1 : 0; }
                                                        : [](uint32_t) { return 0; };
    set_regs(0xE100);
    main_ram[0xE100] = 0x00;
    maincpu_registers.a = 0x11;
    maincpu_import_registers();
    maincpu_step();
    maincpu_export_registers();
    EXPECT_EQ(maincpu_registers.pc, c.pc_after) << "Kernal mapped: " << c.kernal_mapped;
    EXPECT_EQ(maincpu_registers.a, c.a) << "the routine's registers are taken back";
  }
  kernal_traps_setup();
}

TEST_F(MainCpuLoop, JamReportsAndPowerUpResets) {
  maincpu_start(0x1000);
  maincpu_board.fill_power_on_ram = [] { fills++; };
  main_ram[0x1000] = 0x02;
  set_regs(0x1000);
  maincpu_registers.a = 0x42;
  maincpu_import_registers();
  maincpu_clock = 500;
  maincpu_int_lines.pending |= PENDING_RESET;
  maincpu_step();  // the reset request is served first, then the NOP at $E000
  main_ram[0xE001] = 0x12;
  maincpu_step();
  EXPECT_EQ(fills, 1);
  EXPECT_EQ(current_pc(), 0xE000u);
  EXPECT_EQ(maincpu_registers.a, 0x42);
  EXPECT_EQ(maincpu_clock, 6u);
  std::string text = log.text();
  EXPECT_NE(text.find("   Main CPU: JAM at $E001   \n"), std::string::npos) << text;
  EXPECT_EQ(text.find("Main CPU: RESET.\nMain CPU: starting at $1000.\nMain CPU: RESET.\n"), 0u)
      << text;
}

// Counts the reads that went through the handlers (opcode fetches off the window).
int handler_reads = 0;
uint8_t counting_read(uint32_t addr) {
  handler_reads++;
  return flat_bus_read(addr);
}

TEST_F(MainCpuLoop, FetchWindowIsBoundedAtBothEnds) {
  // $4000-$40FF gets no direct fetch: a stretch below it ends at $3FFF, the
  // stretch above it starts at $4100.
  static const uint8_t *bases[C64MEM_PAGES];
  static int32_t limits[C64MEM_PAGES];
  for (int p = 0; p < 256; p++) {
    bases[p] = (p == 0x40) ? nullptr : main_ram + p * 256;
    limits[p] = (p == 0x40) ? -1 : (p < 0x40 ? 0x3FFD : 0xFFFD);
  }
  bases[256] = bases[0];
  limits[256] = 0;
  c64mem_cur_base = bases;
  for (int p = 0; p < 256; p++) flat_bus_set_page(p, counting_read, flat_bus_write);

  // A branch back from the start of the upper stretch into the page without base.
  main_ram[0x4100] = 0xD0;  // BNE $40F0
  main_ram[0x4101] = 0xEE;
  c64mem_cur_limit = limits;
  set_regs(0x4100);
  handler_reads = 0;
  maincpu_step();  // BNE, fetched directly
  EXPECT_EQ(handler_reads, 0);
  EXPECT_EQ(current_pc(), 0x40F0u);
  maincpu_step();  // NOP at $40F0: through the handlers, not through the window of $4100
  EXPECT_EQ(handler_reads, 3);

  // Near the end of a stretch the fetch goes through the handlers.
  set_regs(0x3FFD);
  handler_reads = 0;
  maincpu_step();
  EXPECT_EQ(handler_reads, 3);
  set_regs(0x3FFC);
  handler_reads = 0;
  maincpu_step();
  EXPECT_EQ(handler_reads, 0);

  // The program counter wrapping from $FFFF to $0000 leaves the window of page $FF.
  for (uint32_t a = 0xFFFA; a <= 0xFFFF; a++) main_ram[a] = 0xEA;  // vectors as NOPs
  set_regs(0xFFFC);
  maincpu_step();  // $FFFC, direct
  handler_reads = 0;
  maincpu_step();  // $FFFD: past the limit
  maincpu_step();  // $FFFE
  maincpu_step();  // $FFFF: operands from $0000 and $0001 through the wrap entry
  EXPECT_EQ(handler_reads, 9);
  EXPECT_EQ(current_pc(), 0x0000u);
  handler_reads = 0;
  maincpu_step();  // $0000: the window of page 0
  EXPECT_EQ(handler_reads, 0);
  EXPECT_EQ(current_pc(), 0x0001u);
}

TEST_F(MainCpuLoop, MemoryMapRecomputesTheWindowForWindowPc) {
  maincpu_start(0x1000);  // links the window
  for (int p = 0; p < 256; p++) flat_bus_set_page(p, counting_read, flat_bus_write);
  main_ram[0x1000] = 0x4C;  // JMP $2000
  main_ram[0x1001] = 0x00;
  main_ram[0x1002] = 0x20;
  set_regs(0x1000);
  maincpu_step();
  EXPECT_EQ(maincpu_window_pc, 0x2000u);
  // The map turns direct fetch off (as a switch to I/O would): the next fetch
  // goes through the handlers at once.
  flat_bus_set_direct_fetch(false);
  handler_reads = 0;
  maincpu_step();
  EXPECT_EQ(handler_reads, 3);
  flat_bus_set_direct_fetch(true);
  handler_reads = 0;
  maincpu_step();
  EXPECT_EQ(handler_reads, 0);
}

}  // namespace
