// Interrupt latency: an NMI or IRQ line going active at each cycle around a few
// instructions (CLI, SEI, PLP, RTI, taken branches, a long store) is served at
// the first instruction boundary the timing rules allow:
// - the clock has reached the line's clock + 2, + 1 more after a branch taken
//   within its page;
// - IRQ only: I is clear, or the instruction just run set it (SEI, PLP), and the
//   instruction just run did not clear it (CLI, PLP); RTI has neither effect.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chips/cpu6502_core.h"
#include "c64/maincpu.h"
#include "c64/mem.h"
#include "cpu_test_support.h"
#include "flat_bus.h"

namespace {

constexpr uint32_t START_CLK = 1000;
constexpr uint32_t HANDLER = 0x3000;  // NOP, then JMP to itself
constexpr int LINE_SOURCE = 2;

struct insn {
  std::vector<uint8_t> bytes;
  uint32_t addr;  // where it sits
  uint32_t cycles;
  bool branch_delay;  // a branch taken within its page
  int i_after;        // I after it: 0, 1, or -1 unchanged
  bool sei_bit, cli_bit;
};

struct program {
  const char *name;
  bool i_start;
  uint8_t sp_start;
  std::vector<std::pair<uint16_t, uint8_t>> stack;  // prepared bytes
  std::vector<insn> insns;                          // ends in a JMP to itself
};

insn op(uint32_t addr, std::vector<uint8_t> bytes, uint32_t cycles, int i_after = -1,
        bool sei = false, bool cli = false, bool delay = false) {
  return insn{std::move(bytes), addr, cycles, delay, i_after, sei, cli};
}

insn jmp_self(uint32_t addr) {
  return op(addr, {0x4C, static_cast<uint8_t>(addr), static_cast<uint8_t>(addr >> 8)}, 3);
}

std::vector<program> programs() {
  return {
      {"CLI",
       true,
       0xF0,
       {},
       {op(0x1000, {0x58}, 2, 0, false, true), op(0x1001, {0xEA}, 2), op(0x1002, {0xEA}, 2),
        jmp_self(0x1003)}},
      {"SEI",
       false,
       0xF0,
       {},
       {op(0x1000, {0xEA}, 2), op(0x1001, {0x78}, 2, 1, true), op(0x1002, {0xEA}, 2),
        jmp_self(0x1003)}},
      {"PLP setting I",
       false,
       0xF0,
       {{0x01F1, 0x24}},
       {op(0x1000, {0x28}, 4, 1, true), op(0x1001, {0xEA}, 2), jmp_self(0x1002)}},
      {"PLP clearing I",
       true,
       0xF0,
       {{0x01F1, 0x20}},
       {op(0x1000, {0x28}, 4, 0, false, true), op(0x1001, {0xEA}, 2), op(0x1002, {0xEA}, 2),
        jmp_self(0x1003)}},
      {"RTI clearing I",
       true,
       0xEE,
       {{0x01EF, 0x20}, {0x01F0, 0x01}, {0x01F1, 0x10}},
       {op(0x1000, {0x40}, 6, 0), op(0x1001, {0xEA}, 2), jmp_self(0x1002)}},
      {"RTI setting I",
       false,
       0xEE,
       {{0x01EF, 0x24}, {0x01F0, 0x01}, {0x01F1, 0x10}},
       {op(0x1000, {0x40}, 6, 1), op(0x1001, {0xEA}, 2), jmp_self(0x1002)}},
      {"branch taken in its page",
       false,
       0xF0,
       {},
       {op(0x1000, {0xD0, 0x00}, 3, -1, false, false, true), op(0x1002, {0xEA}, 2),
        jmp_self(0x1003)}},
      {"branch taken to another page",
       false,
       0xF0,
       {},
       {op(0x10F0, {0xD0, 0x20}, 4), op(0x1112, {0xEA}, 2), jmp_self(0x1113)}},
      {"INC abs",
       false,
       0xF0,
       {},
       {op(0x1000, {0xEE, 0x00, 0x20}, 6), op(0x1003, {0xEA}, 2), jmp_self(0x1004)}},
  };
}

struct outcome {
  bool served = false;
  uint32_t clk = 0;  // the boundary at which the sequence started
  uint32_t pc = 0;   // the return address it pushed
  bool operator==(const outcome &o) const {
    return served == o.served && (!served || (clk == o.clk && pc == o.pc));
  }
};

std::string show(const outcome &o) {
  if (!o.served) return "not served";
  char buf[64];
  std::snprintf(buf, sizeof buf, "served at clock %u before $%04X", o.clk, o.pc);
  return buf;
}

// The rules applied to the program's boundaries, up to a clock bound.
outcome expected(const program &p, bool nmi, uint32_t line_clk, uint32_t until) {
  uint32_t clk = START_CLK;
  bool i = p.i_start;
  const insn *prev = nullptr;
  size_t k = 0;
  while (clk <= until) {
    const insn &cur = p.insns[k];
    bool delay = prev && prev->branch_delay;
    bool due = clk >= line_clk + 2 + (delay ? 1 : 0);
    bool allowed = nmi || ((!i || (prev && prev->sei_bit)) && !(prev && prev->cli_bit));
    if (due && allowed) return {true, clk, cur.addr};
    clk += cur.cycles;
    if (cur.i_after >= 0) i = cur.i_after != 0;
    prev = &cur;
    if (k + 1 < p.insns.size()) k++;
  }
  return {};
}

uint32_t raise_nmi_line = 0;
alarm_entry line_alarm;

void raise_line(uint32_t late) {
  alarm_cancel(&line_alarm);
  uint32_t clk = maincpu_clock - late;
  if (raise_nmi_line)
    set_nmi(&maincpu_int_lines, LINE_SOURCE, 1, clk);
  else
    set_irq(&maincpu_int_lines, LINE_SOURCE, 1, clk);
}

class InterruptLatency : public testing::Test {
 protected:
  void SetUp() override {
    flat_bus_install();
    static bool alarm_made = false;
    if (!alarm_made) {
      alarm_entry_setup(&line_alarm, &maincpu_alarms, "TestLine", raise_line);
      alarm_made = true;
    }
    for (uint32_t a = 0; a < 0x10000; a++) main_ram[a] = 0;
    main_ram[HANDLER] = 0xEA;
    main_ram[HANDLER + 1] = 0x4C;
    main_ram[HANDLER + 2] = 0x01;
    main_ram[HANDLER + 3] = 0x30;
    for (uint32_t v : {0xFFFAu, 0xFFFEu}) {
      main_ram[v] = HANDLER & 0xFF;
      main_ram[v + 1] = HANDLER >> 8;
    }
  }

  // Loads the program and its stack, with the line going active at line_clk.
  void prepare(const program &p, bool nmi, uint32_t line_clk) {
    for (const insn &in : p.insns)
      for (size_t b = 0; b < in.bytes.size(); b++) main_ram[in.addr + b] = in.bytes[b];
    for (auto &s : p.stack) main_ram[s.first] = s.second;
    interrupt_lines_setup(&maincpu_int_lines, MAINCPU_NUM_SOURCES, &maincpu_last_opcode);
    cpu_registers &r = maincpu_registers;
    r = cpu_registers{};
    r.pc = p.insns[0].addr;
    r.sp = p.sp_start;
    r.p = p.i_start ? CPU_FLAG_I : 0;
    r.z = 1;  // Z clear: BNE is taken
    maincpu_import_registers();
    maincpu_last_opcode = 0;
    maincpu_clock = START_CLK;
    raise_nmi_line = nmi;
    if (line_clk < START_CLK) {
      raise_line(START_CLK - line_clk);
    } else {
      alarm_set(&line_alarm, line_clk);
    }
  }

  // The return address the interrupt sequence pushed, once the handler runs.
  static uint32_t pushed_pc() {
    const uint32_t sp = maincpu_registers.sp;
    return main_ram[0x100 + ((sp + 2) & 0xFF)] | (main_ram[0x100 + ((sp + 3) & 0xFF)] << 8);
  }

  // Runs the program step by step with the line going active at line_clk.
  outcome run(const program &p, bool nmi, uint32_t line_clk, uint32_t until) {
    prepare(p, nmi, line_clk);
    cpu_registers &r = maincpu_registers;
    outcome o;
    while (maincpu_clock <= until) {
      uint32_t before = maincpu_clock;
      maincpu_step();
      maincpu_export_registers();
      if (r.pc == HANDLER + 1) {
        o = {true, before, pushed_pc()};
        break;
      }
    }
    alarm_cancel(&line_alarm);
    return o;
  }
};

TEST_F(InterruptLatency, ServedAtTheBoundaryTheRulesGive) {
  for (const program &p : programs()) {
    for (bool nmi : {false, true}) {
      for (uint32_t t = START_CLK - 3; t <= START_CLK + 14; t++) {
        const uint32_t until = START_CLK + 24;
        outcome want = expected(p, nmi, t, until);
        outcome got = run(p, nmi, t, until);
        EXPECT_TRUE(got == want) << p.name << ", " << (nmi ? "NMI" : "IRQ") << " active at +"
                                 << static_cast<int>(t - START_CLK) << ": " << show(got)
                                 << ", expected " << show(want);
      }
    }
  }
}

// A few of the table's points written out, so that the oracle itself is checked.
TEST_F(InterruptLatency, KnownPoints) {
  std::vector<program> ps = programs();
  // CLI at 1000 (2 cycles), NOP, NOP: an IRQ already active waits for the NOP.
  EXPECT_TRUE(run(ps[0], false, 990, START_CLK + 24) == (outcome{true, 1004, 0x1002}));
  // NOP at 1000, SEI at 1002: an IRQ due at 1003 is still served right after the
  // SEI, and the pushed status has I set.
  EXPECT_TRUE(run(ps[1], false, 990, START_CLK + 24) == (outcome{true, 1000, 0x1000}));
  EXPECT_TRUE(run(ps[1], false, 1001, START_CLK + 24) == (outcome{true, 1004, 0x1002}));
  EXPECT_EQ(main_ram[0x100 + ((maincpu_registers.sp + 1) & 0xFF)] & CPU_FLAG_I, CPU_FLAG_I);
  // A branch taken within its page (1000..1003): an NMI at 1001 waits until 1005.
  EXPECT_TRUE(run(ps[6], true, 1001, START_CLK + 24) == (outcome{true, 1005, 0x1003}));
  // Across a page (1000..1004): no extra cycle, served at 1004.
  EXPECT_TRUE(run(ps[7], true, 1001, START_CLK + 24) == (outcome{true, 1004, 0x1112}));
  // RTI clearing I: served right after it.
  EXPECT_TRUE(run(ps[4], false, 990, START_CLK + 24) == (outcome{true, 1006, 0x1001}));
}

// The step-wise runs above start the loop anew at each instruction; here one
// run of the loop covers the whole program, as maincpu_execute makes it. An IRQ
// held off by I is served at the boundary after CLI, PLP or RTI cleared I, with
// no alarm pending that would bring the loop to look at its lines.
TEST_F(InterruptLatency, HeldIrqIsServedWithinOneRunOfTheLoop) {
  const uint32_t until = START_CLK + 24;
  for (const program &p : programs()) {
    if (!p.i_start) continue;  // the programs that clear I
    const outcome want = expected(p, false, START_CLK - 10, until);
    ASSERT_TRUE(want.served) << p.name;
    prepare(p, false, START_CLK - 10);
    maincpu_execute(until);
    maincpu_export_registers();
    EXPECT_EQ(maincpu_registers.pc, HANDLER + 1) << p.name;
    EXPECT_EQ(pushed_pc(), want.pc) << p.name;
  }
}

TEST_F(InterruptLatency, NmiBeforeIrqAndLevelVersusEdge) {
  // Handler: NOP, RTI. Program: NOPs from $1000 on.
  main_ram[HANDLER + 1] = 0x40;
  for (uint32_t a = 0x1000; a < 0x1100; a++) main_ram[a] = 0xEA;
  cpu_registers &r = maincpu_registers;
  r = cpu_registers{};
  r.pc = 0x1000;
  r.sp = 0xF0;
  maincpu_import_registers();
  maincpu_clock = START_CLK;
  maincpu_last_opcode = 0;
  set_irq(&maincpu_int_lines, 5, 1, START_CLK);
  set_nmi(&maincpu_int_lines, 6, 1, START_CLK);
  maincpu_execute(START_CLK + 2);  // one NOP: both lines are due now
  std::string served;              // N or I for each sequence, in order
  for (int i = 0; i < 30; i++) {
    uint32_t nmi_before = maincpu_int_lines.pending & PENDING_NMI;
    maincpu_step();
    maincpu_export_registers();
    if (r.pc == HANDLER + 1) {
      served += (nmi_before && !(maincpu_int_lines.pending & PENDING_NMI)) ? 'N' : 'I';
      EXPECT_EQ(r.sp, 0xEDu);
    }
  }
  // The NMI first and once; the IRQ, a level still held, after every RTI.
  ASSERT_GE(served.size(), 3u) << served;
  EXPECT_EQ(served.substr(0, 3), "NII");
  EXPECT_EQ(served.find('N', 1), std::string::npos) << served;
  EXPECT_NE(maincpu_int_lines.pending & PENDING_IRQ, 0u);
}

TEST_F(InterruptLatency, SequenceTakesSevenCyclesAndKeepsD) {
  // A pass that serves the IRQ and then runs the handler's NOP takes 7 + 2 cycles.
  for (uint32_t a = 0x1000; a < 0x1010; a++) main_ram[a] = 0xEA;
  cpu_registers &r = maincpu_registers;
  r = cpu_registers{};
  r.pc = 0x1000;
  r.sp = 0xF0;
  r.p = CPU_FLAG_D;
  maincpu_import_registers();
  maincpu_clock = START_CLK;
  maincpu_last_opcode = 0xEA | CPU_OPINFO_BRANCH_DELAY;
  set_irq(&maincpu_int_lines, 5, 1, START_CLK - 10);
  maincpu_step();
  EXPECT_EQ(maincpu_clock, START_CLK + 9);
  maincpu_export_registers();
  EXPECT_EQ(r.pc, HANDLER + 1);
  EXPECT_EQ(r.p & CPU_FLAG_I, CPU_FLAG_I);
  EXPECT_EQ(r.p & CPU_FLAG_D, CPU_FLAG_D) << "D is not changed by the sequence";
  EXPECT_EQ(main_ram[0x1F0], 0x10);  // return address high, low, then status
  EXPECT_EQ(main_ram[0x1EF], 0x00);
  EXPECT_EQ(main_ram[0x1EE], 0x20 | CPU_FLAG_D | CPU_FLAG_Z) << "B clear, bit 5 set";
}

}  // namespace
