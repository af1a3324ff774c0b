// The drive CPU pass: the idle and job traps on BRK, the JAM dialog, the
// direct-fetch window and its edges, interrupt entry, RESET and the
// byte-ready line on the V flag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivecpu_rig.h"
#include "monitor/mon.h"
#include "monitor/mon_watch.h"
#include "support/log_capture.h"

using drivecpu_test::main_lines;
using drivecpu_test::ops;
using drivecpu_test::power_on_fills;
using drivecpu_test::Rig;

namespace {

constexpr uint8_t OP_BRK = 0x00, OP_JAM = 0x02, OP_PHP = 0x08, OP_CLV = 0xB8, OP_BVS = 0x70;
constexpr uint8_t OP_SEI = 0x78, OP_CLI = 0x58, OP_BNE = 0xD0, OP_LDX_IMM = 0xA2;

// No drive has the number -1, so a trap that was not called differs from a call for drive 0.
int job_trap_drive = -1;
void record_job_trap(int drive) { job_trap_drive = drive; }

// Stands for "has not fired"; an alarm served exactly on time reports 0.
uint32_t alarm_late = 0xFFFFFFFF;
alarm_entry sleep_alarm;
void wake(uint32_t late) {
  alarm_late = late;
  alarm_cancel(&sleep_alarm);
}

// The trap costs the 7 cycles of a BRK, so the clock goes from 100 to 107. With trap idle it then
// moves on to the next alarm at 5000, and the second step serves that alarm 0 cycles late. With
// the other methods the second step stays far below 5000 and the alarm does not fire.
TEST(DriveCpuTraps, IdleTrapJumpsToTheIdleLoopAndSleepsOnlyWithTrapIdle) {
  for (int32_t method : {DRIVE_IDLE_NONE, DRIVE_IDLE_SKIP_CYCLES, DRIVE_IDLE_TRAP_IDLE}) {
    Rig rig;
    rig.context(0).idle_method = method;
    rig.load(0, 0xEC9B, {OP_BRK});
    rig.set_pc(0, 0xEC9B);
    rig.clock(0) = 100;
    alarm_entry_setup(&sleep_alarm, &rig.state(0).alarms, "sleep", wake);
    alarm_set(&sleep_alarm, 5000);
    rig.step(0);
    EXPECT_EQ(rig.state(0).registers.pc, 0xEBFFu) << "method " << method;
    EXPECT_EQ(rig.state(0).registers.sp, 0xFF) << "nothing is pushed";
    EXPECT_EQ(rig.clock(0), method == DRIVE_IDLE_TRAP_IDLE ? 5000u : 107u) << "method " << method;
    rig.step(0);
    EXPECT_EQ(alarm_late == 0, method == DRIVE_IDLE_TRAP_IDLE) << "woken by its alarm";
    // The alarm list belongs to the global drive state and outlives this Rig, and in the rounds
    // without trap idle the alarm is still set here.
    alarm_entry_free(&sleep_alarm);
    alarm_late = 0xFFFFFFFF;
  }
}

TEST(DriveCpuTraps, TrapIdleWithoutAnAlarmKeepsTheClock) {
  Rig rig;
  rig.context(1).idle_method = DRIVE_IDLE_TRAP_IDLE;
  rig.load(1, 0xEC9B, {OP_BRK});
  rig.set_pc(1, 0xEC9B);
  rig.clock(1) = 100;
  // Precondition of the test: with no alarm set, next_clk holds the marker value, which must not
  // be taken as a time to sleep to. The clock then just advances by the 7 cycles of the trap.
  ASSERT_EQ(rig.state(1).alarms.next_clk, ALARM_NONE_CLK);
  rig.step(1);
  EXPECT_EQ(rig.clock(1), 107u) << "neither 0xFFFFFFFF nor backwards";
  EXPECT_EQ(rig.state(1).registers.pc, 0xEBFFu);
}

TEST(DriveCpuTraps, JobTrapCallsTheFloppyControllerWithTheDriveNumber) {
  for (int d = 0; d < DRIVE_COUNT; d++) {
    Rig rig;
    // Hooked after the Rig is built, because its constructor clears the board calls.
    drivecpu_boards[d].job_trap = record_job_trap;
    job_trap_drive = -1;
    rig.load(d, 0xC0BE, {OP_BRK});
    rig.set_pc(d, 0xC0BE);
    rig.step(d);
    EXPECT_EQ(job_trap_drive, d);
    EXPECT_EQ(rig.state(d).registers.pc, 0xC197u);
    EXPECT_EQ(rig.state(d).registers.sp, 0xFF);
    EXPECT_EQ(rig.clock(d), 7u);
  }
}

// BRK pushes its own address plus 2, high byte first: $C102 leaves $C1 at $01FF and $02 at $01FE,
// then the status with B set at $01FD, so SP ends at $FC. The vector bytes $34, $E2 are low byte
// first and give $E234. The BRK is the one instruction of the step, so no NOP follows.
TEST(DriveCpuTraps, BrkElsewhereIsTheOrdinaryBrk) {
  Rig rig;
  rig.load(0, 0xC100, {OP_BRK});
  rig.load(0, 0xFFFE, {0x34, 0xE2});
  rig.set_pc(0, 0xC100);
  rig.step(0);
  const drivecpu_state &s = rig.state(0);
  EXPECT_EQ(s.registers.pc, 0xE234u);
  EXPECT_EQ(s.registers.sp, 0xFC);
  EXPECT_EQ(s.ram[0x1FF], 0xC1);
  EXPECT_EQ(s.ram[0x1FE], 0x02);
  EXPECT_EQ(s.ram[0x1FD] & CPU_FLAG_B, CPU_FLAG_B);
  EXPECT_TRUE(s.registers.p & CPU_FLAG_I);
}

TEST(DriveCpuJam, AnsweredByTheInterfaceResetsTheMachineFromRefilledRam) {
  Rig rig;
  trel_test::LogCapture log;
  // The type is set before the PC, since set_pc picks the fetch window from the current map.
  rig.set_type(1, DRIVE_TYPE_1581);
  rig.load(1, 0x0300, {OP_JAM});
  rig.set_pc(1, 0x0300);
  rig.step(1);
  // This interface always answers 1: power-on RAM, machine reset, the drive at $EAA0.
  EXPECT_NE(log.text().find("  1581 CPU: JAM at $0300  "), std::string::npos) << log.text();
  EXPECT_EQ(power_on_fills, 1);
  EXPECT_TRUE(main_lines.pending & PENDING_RESET);
  EXPECT_EQ(rig.state(1).registers.pc, 0xEAA1u) << "$EAA0 through the ROM window, then its NOP";
  // The jump from RAM at $0300 to $EAA0 has to move the fetch window too, not just the PC.
  EXPECT_EQ(rig.state(1).pc_bank_first, DRIVE_ROM_START);
  // $C000 is where the Rig's constructor left drive 0, which was not stepped.
  EXPECT_EQ(rig.state(0).registers.pc, 0xC000u) << "the other drive is untouched";
}

TEST(DriveCpuJam, ModelNamesOfTheMessage) {
  // The leading blanks belong to the expected text, since find compares the exact substring.
  const std::pair<int32_t, const char *> cases[] = {
      {DRIVE_TYPE_1541, "  1541 CPU"}, {DRIVE_TYPE_1541II, "1541-II CPU"},
      {DRIVE_TYPE_1571, "  1571 CPU"}, {DRIVE_TYPE_2031, "  2031 CPU"},
      {DRIVE_TYPE_NONE, "  Drive CPU"},
  };
  for (const auto &c : cases) {
    Rig rig;
    trel_test::LogCapture log;
    rig.set_type(0, c.first);
    rig.load(0, 0x0200, {OP_JAM});
    rig.set_pc(0, 0x0200);
    rig.step(0);
    EXPECT_NE(log.text().find(std::string(c.second) + ": JAM at $0200"), std::string::npos)
        << log.text();
  }
}

// Fetches through the read table show up as loads while watch mode is on;
// fetches from the window do not.
std::vector<uint16_t> fetched_through_table(Rig &rig, int drive, uint32_t pc) {
  ops[drive].set_watch_mode(1);
  // Cleared right before the step, so that the queue holds just the loads of this one instruction.
  mon_load_queue[drivecpu_monitor_space(drive)].count = 0;
  rig.set_pc(drive, pc);
  rig.step(drive);
  ops[drive].set_watch_mode(0);
  const mon_watch_queue &q = mon_load_queue[drivecpu_monitor_space(drive)];
  // Returns a copy, because the queue is global and is reset by the next Rig.
  return std::vector<uint16_t>(q.addr, q.addr + q.count);
}

TEST(DriveCpuWindow, EdgesOfTheRamAndRomWindows) {
  struct window_case {
    int32_t type;
    uint32_t pc;
    bool from_window;
  };
  // The window limits are exclusive: on a 1541, $07FC is the last RAM address that starts a fetch
  // from the window and $07FD already goes through the table, as $FFFC and $FFFD do in ROM. At
  // $4000 there is no window, and neither is there at $1800 on a 1581.
  const window_case cases[] = {
      {DRIVE_TYPE_1541, 0x0000, true},  {DRIVE_TYPE_1541, 0x07FC, true},
      {DRIVE_TYPE_1541, 0x07FD, false}, {DRIVE_TYPE_1581, 0x1800, false},
      {DRIVE_TYPE_1541, 0x4000, false}, {DRIVE_TYPE_1541, 0x8000, true},
      {DRIVE_TYPE_1541, 0xFFFC, true},  {DRIVE_TYPE_1541, 0xFFFD, false},
  };
  for (const window_case &c : cases) {
    Rig rig;
    rig.set_type(0, c.type);
    // The NOP makes no data loads that would mix with the fetches. For $4000 the bytes land at RAM
    // $0000 ($4000 & $1FFF), so the CPU does not fetch them there but reads the open bus.
    rig.load(0, c.pc, {drivecpu_test::OP_NOP, 0, 0});
    const std::vector<uint16_t> loads = fetched_through_table(rig, 0, c.pc);
    if (c.from_window) {
      EXPECT_TRUE(loads.empty()) << std::hex << "PC $" << c.pc;
    } else {
      // Three bytes through the table, PC+1 and PC+2 past $FFFF through the wrap entry.
      const std::vector<uint16_t> want = {static_cast<uint16_t>(c.pc),
                                          static_cast<uint16_t>(c.pc + 1),
                                          static_cast<uint16_t>(c.pc + 2)};
      EXPECT_EQ(loads, want) << std::hex << "PC $" << c.pc;
    }
  }
}

TEST(DriveCpuWindow, BranchOutOfTheRomWindowFetchesThroughTheTable) {
  Rig rig;
  // LDX #$01 clears Z, so the branch is taken. It counts from the address after it: $8004 plus
  // $EC, which is -20, gives $7FF0, just below the ROM window.
  rig.load(0, 0x8000, {OP_LDX_IMM, 0x01, OP_BNE, 0xEC});  // BNE $7FF0
  rig.set_pc(0, 0x8000);
  rig.step(0);
  rig.step(0);
  ASSERT_EQ(rig.state(0).registers.pc, 0x7FF0u);
  ops[0].set_watch_mode(1);
  // Monitor space 2 belongs to drive 0.
  mon_load_queue[2].count = 0;
  rig.step(0);  // open bus: $7F, RRA $7F7F,X
  ops[0].set_watch_mode(0);
  // At least three, because after its three fetches the instruction can also load its data
  // operand.
  ASSERT_GE(mon_load_queue[2].count, 3);
  EXPECT_EQ(mon_load_queue[2].addr[0], 0x7FF0);
  EXPECT_EQ(rig.state(0).opcode_info & 0xFF, 0x7Fu);
}

TEST(DriveCpuWindow, PcWrittenByTheMonitorChoosesTheWindow) {
  Rig rig;
  const monitor_cpu_link *link = ops[0].monitor_link();
  // The monitor writes straight into the registers, so the window still belongs to the old PC
  // until update_pc_bank is called.
  link->registers->pc = 0x0300;
  ops[0].update_pc_bank();
  EXPECT_EQ(rig.state(0).pc_bank_limit, 0x07FD);
  EXPECT_EQ(rig.state(0).pc_bank_base, rig.state(0).ram);
  link->registers->pc = 0x4000;
  ops[0].update_pc_bank();
  // A limit of -1 is below any PC, so nothing is fetched from a window.
  EXPECT_EQ(rig.state(0).pc_bank_limit, -1);
}

TEST(DriveCpuInterrupts, IrqEntryPushesStatusWithBClearAndReadsTheVector) {
  Rig rig;
  rig.load(0, 0xFFFE, {0x00, 0xD0});
  rig.set_pc(0, 0xC010);
  // B is set beforehand to show that the entry clears it in the pushed status, where just bit 5
  // remains, as well as in P.
  rig.state(0).registers.p = CPU_FLAG_B;
  // Raised as of clock 0 while the drive stands at 10, so the request is already due when the step
  // begins.
  set_irq(&rig.state(0).int_lines, DRIVECPU_SOURCE_VIA1, 1, 0);
  rig.clock(0) = 10;
  rig.step(0);  // the entry (7 cycles) and the NOP at $D000
  const drivecpu_state &s = rig.state(0);
  EXPECT_EQ(s.registers.pc, 0xD001u);
  EXPECT_EQ(s.ram[0x1FF], 0xC0);
  EXPECT_EQ(s.ram[0x1FE], 0x10);
  EXPECT_EQ(s.ram[0x1FD], CPU_FLAG_5);
  EXPECT_FALSE(s.registers.p & CPU_FLAG_B);
  EXPECT_TRUE(s.registers.p & CPU_FLAG_I);
  EXPECT_EQ(rig.clock(0), 10u + 7 + 2);
  EXPECT_TRUE(s.int_lines.pending & PENDING_IRQ) << "the line is a level";
}

TEST(DriveCpuInterrupts, IrqDueBeforeSeiIsTakenNoneRightAfterCli) {
  Rig rig;
  rig.load(0, 0xFFFE, {0x00, 0xD0});
  rig.load(0, 0xC000, {OP_SEI});
  rig.set_pc(0, 0xC000);
  rig.clock(0) = 10;
  set_irq(&rig.state(0).int_lines, DRIVECPU_SOURCE_VIA2, 1, 5);
  rig.step(0);
  EXPECT_EQ(rig.state(0).registers.pc, 0xD001u) << "taken before SEI";

  // Building a second Rig resets the global state that the first one shares, so the first is not
  // used from here on.
  Rig rig2;
  rig2.load(1, 0xFFFE, {0x00, 0xD0});
  rig2.load(1, 0xC000, {OP_SEI, drivecpu_test::OP_NOP});
  rig2.set_pc(1, 0xC000);
  rig2.step(1);  // SEI with the IRQ not yet raised
  set_irq(&rig2.state(1).int_lines, DRIVECPU_SOURCE_VIA2, 1, 0);
  rig2.step(1);
  EXPECT_EQ(rig2.state(1).registers.pc, 0xD001u) << "an IRQ due at SEI is still taken";

  Rig rig3;
  rig3.load(0, 0xFFFE, {0x00, 0xD0});
  rig3.load(0, 0xC000, {OP_CLI, drivecpu_test::OP_NOP, drivecpu_test::OP_NOP});
  rig3.set_pc(0, 0xC000);
  rig3.state(0).registers.p = CPU_FLAG_I;
  set_irq(&rig3.state(0).int_lines, DRIVECPU_SOURCE_CIA, 1, 0);
  rig3.step(0);  // CLI
  rig3.step(0);  // no IRQ right after CLI: the NOP
  EXPECT_EQ(rig3.state(0).registers.pc, 0xC002u);
  rig3.step(0);
  EXPECT_EQ(rig3.state(0).registers.pc, 0xD001u);
}

// Each callback appends the index of its chips entry, so the list shows the order of the resets
// and whether one was repeated.
std::vector<int> reset_order;
void reset_via1() { reset_order.push_back(0); }
void reset_via2() { reset_order.push_back(1); }
void reset_cia1571() { reset_order.push_back(2); }
void reset_cia1581() { reset_order.push_back(3); }
void reset_floppy() { reset_order.push_back(4); }

TEST(DriveCpuReset, ServedResetRestartsAtClock6KeepingOnlyTheMonitorRequest) {
  Rig rig;
  trel_test::LogCapture log;
  drivecpu_board_calls &b = drivecpu_boards[1];
  b.chips[0].reset = reset_via1;
  b.chips[1].reset = reset_via2;
  b.chips[2].reset = reset_cia1571;
  b.chips[3].reset = reset_cia1581;
  b.chips[4].reset = reset_floppy;
  reset_order.clear();
  rig.load(1, 0xFFFC, {0x00, 0xE0});
  rig.clock(1) = 5000;
  rig.state(1).registers.a = 0x42;
  set_irq(&rig.state(1).int_lines, DRIVECPU_SOURCE_VIA1, 1, 0);
  // The monitor request is the one pending bit that must survive both the reset call and its
  // serving.
  rig.state(1).int_lines.pending |= PENDING_MONITOR;
  // The reset has two stages. The call sets the clock to 0, drops the IRQ source and leaves RESET
  // pending. The step then serves it: PC comes from the vector as $E000 and the clock is 6, and
  // one NOP makes that $E001 and 8.
  ops[1].reset();
  EXPECT_EQ(rig.clock(1), 0u);
  EXPECT_EQ(rig.state(1).int_lines.pending, PENDING_MONITOR | PENDING_RESET);
  EXPECT_EQ(rig.state(1).int_lines.nirq, 0);
  rig.step(1);
  EXPECT_EQ(reset_order, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(rig.state(1).int_lines.pending, PENDING_MONITOR);
  EXPECT_EQ(rig.state(1).registers.pc, 0xE001u) << "from the RESET vector, then one NOP";
  EXPECT_EQ(rig.clock(1), 6u + 2);
  EXPECT_EQ(rig.state(1).registers.a, 0x42) << "A, X, Y, SP and P stay";
  EXPECT_NE(log.text().find("RESET."), std::string::npos);
}

int spins = 0;
// Stands in for the disk rotation and reports a byte as soon as it is asked.
void spin(drive_context *d) {
  spins++;
  d->byte_ready = 1;
}

// V starts clear, so PHP can push it set just because it turns the disk first and takes over the
// byte-ready line. CLV has to clear the line along with the flag, or the same byte would set V
// again.
TEST(DriveCpuByteReady, PhpSeesAByteUnderTheHeadAndClvClearsIt) {
  Rig rig;
  drivecpu_boards[0].spin_disk = spin;
  spins = 0;
  rig.context(0).byte_ready_bits = DRIVE_BYTE_READY_ACTIVE;
  rig.load(0, 0xC000, {OP_PHP, OP_CLV});
  rig.step(0);
  EXPECT_EQ(spins, 1);
  EXPECT_TRUE(rig.state(0).ram[0x1FF] & CPU_FLAG_V);
  EXPECT_TRUE(rig.state(0).registers.p & CPU_FLAG_V);
  rig.step(0);
  EXPECT_FALSE(rig.state(0).registers.p & CPU_FLAG_V);
  EXPECT_EQ(rig.context(0).byte_ready, 0);
}

TEST(DriveCpuByteReady, VIsSetOnlyWhileMotorAndByteReadyOutputAreOn) {
  const int32_t bits_cases[] = {0, DRIVE_MOTOR_ON, DRIVE_BYTE_READY_OUTPUT, DRIVE_BYTE_READY_ACTIVE};
  for (int32_t bits : bits_cases) {
    Rig rig;
    rig.context(1).byte_ready_bits = bits;
    rig.context(1).byte_ready = 1;
    rig.load(1, 0xC000, {OP_BVS, 0x10});
    rig.step(1);
    // A taken BVS goes to $C002 + $10 = $C012; otherwise the PC is $C002.
    const bool taken = rig.state(1).registers.pc == 0xC012;
    EXPECT_EQ(taken, bits == DRIVE_BYTE_READY_ACTIVE) << "bits " << bits;
  }
}

// A starts at 0, so the first ADC gives 1 without overflow, and the second gives 1 + $7F = $80, a
// sign change that sets V. The byte-ready bits are 0 here, so V comes from the additions alone.
TEST(DriveCpuByteReady, AdcWithoutOverflowClearsTheByteReadyFlag) {
  Rig rig;
  rig.context(0).byte_ready = 1;
  rig.load(0, 0xC000, {0x69, 0x01, 0x69, 0x7F});  // ADC #$01 (no overflow), ADC #$7F (overflow)
  rig.step(0);
  EXPECT_EQ(rig.context(0).byte_ready, 0);
  rig.context(0).byte_ready = 1;
  rig.step(0);
  EXPECT_EQ(rig.context(0).byte_ready, 1) << "setting V leaves it alone";
  EXPECT_TRUE(rig.state(0).registers.p & CPU_FLAG_V);
}

}  // namespace

namespace {

std::vector<std::string> monitor_calls;
uint32_t monitor_mode = 0;
void mon_caller(int space) { monitor_calls.push_back("space " + std::to_string(space)); }
int mon_reg_change(int) { return 1; }
uint32_t mon_mode(int) { return monitor_mode; }
int mon_match(int space, uint32_t pc) {
  monitor_calls.push_back("match " + std::to_string(space) + " " + std::to_string(pc));
  // Reports a match for whatever PC is asked, so the pass must go on to enter the monitor.
  return 1;
}
void mon_enter(uint32_t pc) {
  monitor_calls.push_back("enter " + std::to_string(pc));
  monitor_mode = 0x04 | 0x02;  // the user asked for a step; watchpoints exist
}
void mon_step(uint32_t pc) { monitor_calls.push_back("step " + std::to_string(pc)); }
void mon_watch(uint32_t pc) { monitor_calls.push_back("watch " + std::to_string(pc)); }

TEST(DriveCpuMonitor, RequestBreaksAtACheckpointThenStepsAndReportsWatchHits) {
  Rig rig;
  drivecpu_monitor = {.set_caller_space = mon_caller,
                      .take_reg_change = mon_reg_change,
                      .space_mode = mon_mode,
                      .match_checkpoints = mon_match,
                      .enter = mon_enter,
                      .step_tick = mon_step,
                      .handle_watch_hits = mon_watch};
  monitor_calls.clear();
  // The mode starts without the step and watchpoint bits, which mon_enter adds. The step and watch
  // calls therefore appear only if the pass asks for the mode again after enter returns.
  monitor_mode = 0x01;
  rig.set_pc(1, 0xC000);
  rig.state(1).int_lines.pending |= PENDING_MONITOR;
  rig.step(1);
  // 49152 is $C000 and space 3 is drive 1. All calls see the same PC, as the instruction runs
  // after them.
  const std::vector<std::string> want = {"space 3", "match 3 49152", "enter 49152",
                                         "step 49152", "watch 49152"};
  EXPECT_EQ(monitor_calls, want);
  EXPECT_EQ(rig.state(1).registers.pc, 0xC001u) << "then the instruction";
  EXPECT_TRUE(rig.state(1).int_lines.pending & PENDING_MONITOR) << "the monitor clears it";
}

}  // namespace
