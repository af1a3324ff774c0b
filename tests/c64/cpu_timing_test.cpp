// Access timing of single instructions on the flat test map: which handler is
// called, at which clock offset, with which address, and the instruction's
// length in cycles; and the arithmetic of the decimal and undocumented cases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chips/cpu6502_core.h"
#include "c64/maincpu.h"
#include "c64/mem.h"
#include "flat_bus.h"

namespace {

// Clock at which each instruction under test begins; every expected offset and cycle count is
// relative to it.
constexpr uint32_t START = 2000;

// One expected handler call. A read's offset is the start of its cycle, a store's is the end, so
// the write in the last cycle of a 5-cycle STA is at +5.
struct expect_access {
  uint32_t offset;
  char kind;  // 'r', 'w' (write table), 'z' (plain zero-page store)
  uint16_t addr;
};

// One instruction with its index registers, the RAM bytes it needs, its length and its handler
// calls in order. Accesses that bypass the handlers, such as zero-page loads and stack pushes,
// must be absent from the list.
struct timing_case {
  const char *what;
  std::vector<uint8_t> code;  // at $0800
  uint8_t x, y;
  std::vector<std::pair<uint16_t, uint8_t>> ram;
  uint32_t cycles;
  std::vector<expect_access> accesses;
};

std::string show(const std::vector<bus_access> &log) {
  std::string s;
  char buf[48];
  for (const bus_access &a : log) {
    std::snprintf(buf, sizeof buf, "+%u %c $%04X; ", a.clk - START, a.kind, a.addr);
    s += buf;
  }
  return s;
}

// Gives each test the flat bus and zeroed RAM. run() sets the whole CPU state itself, but leaves
// RAM alone apart from the code bytes, so a test can prepare operands and stack contents
// beforehand.
class CpuTiming : public testing::Test {
 protected:
  void SetUp() override {
    flat_bus_install();
    for (uint32_t a = 0; a < 0x10000; a++) main_ram[a] = 0;
  }
  // Runs the code at $0800 for one instruction; the log without opcode fetches.
  std::vector<bus_access> run(const std::vector<uint8_t> &code, uint8_t x, uint8_t y,
                              cpu_registers *out = nullptr, uint8_t a = 0, uint8_t p = 0x20) {
    for (size_t i = 0; i < code.size(); i++) main_ram[0x0800 + i] = code[i];
    cpu_registers &r = maincpu_registers;
    // Clears all register fields first, so no flag or register survives from an earlier run.
    r = cpu_registers{};
    r.pc = 0x0800;
    r.a = a;
    r.x = x;
    r.y = y;
    r.sp = 0xF0;
    cpu_status_unfold(r, p);
    // The CPU works on its own copy of the registers: they have to be imported before the step and
    // exported after it, or the test would set and read stale values.
    maincpu_import_registers();
    maincpu_clock = START;
    // The last opcode also carries the branch delay mark, which must not leak in from a previous
    // instruction.
    maincpu_last_opcode = 0;
    flat_bus_log().clear();
    flat_bus_set_logging(true);
    maincpu_step();
    flat_bus_set_logging(false);
    maincpu_export_registers();
    if (out) *out = maincpu_registers;
    // Returned by value, so the next run() can clear the shared log without changing this result.
    return flat_bus_log();
  }
};

TEST_F(CpuTiming, AccessesAtTheirCycles) {
  // LDA $10FF,X with X=1 shows the page crossing: $FF + 1 gives low byte $00, read first in the
  // old page at $1000 (+3), then with the carry at $1100 (+4), 5 cycles in all. With X=0 the first
  // read is already right and the load takes 4. Stores make the early read either way and always
  // take 5.
  const std::vector<timing_case> cases = {
      {"LDA $10FF,X, X=1", {0xBD, 0xFF, 0x10}, 1, 0, {}, 5, {{3, 'r', 0x1000}, {4, 'r', 0x1100}}},
      {"LDA $10FF,X, X=0", {0xBD, 0xFF, 0x10}, 0, 0, {}, 4, {{3, 'r', 0x10FF}}},
      {"STA $10FF,X, X=1", {0x9D, 0xFF, 0x10}, 1, 0, {}, 5, {{3, 'r', 0x1000}, {5, 'w', 0x1100}}},
      {"STA $10FF,X, X=0", {0x9D, 0xFF, 0x10}, 0, 0, {}, 5, {{3, 'r', 0x10FF}, {5, 'w', 0x10FF}}},
      {"LDA ($FF),Y", {0xB1, 0xFF}, 0, 0, {{0xFF, 0x34}, {0x00, 0x12}}, 5, {{2, 'r', 0x1234}}},
      {"LDA ($10),Y crossing",
       {0xB1, 0x10},
       0,
       0x20,
       {{0x10, 0xF0}, {0x11, 0x12}},
       6,
       {{2, 'r', 0x1210}, {3, 'r', 0x1310}}},
      {"LDA $FFFF,X, X=2 (wrap entry)",
       {0xBD, 0xFF, 0xFF},
       2,
       0,
       {},
       5,
       {{3, 'r', 0xFF01}, {4, 'r', 0x0001}}},
      {"JMP ($10FF)", {0x6C, 0xFF, 0x10}, 0, 0, {}, 5, {{3, 'r', 0x10FF}, {3, 'r', 0x1000}}},
      {"LDA ($20,X)", {0xA1, 0x20}, 4, 0, {{0x24, 0x00}, {0x25, 0x30}}, 6, {{2, 'r', 0x3000}}},
      {"STA ($20,X)", {0x81, 0x20}, 4, 0, {{0x24, 0x00}, {0x25, 0x30}}, 6, {{6, 'w', 0x3000}}},
      {"STA ($20),Y",
       {0x91, 0x20},
       0,
       0x10,
       {{0x20, 0xF8}, {0x21, 0x30}},
       6,
       {{5, 'r', 0x3008}, {6, 'w', 0x3108}}},
      {"INC ($20),Y",
       {0xF3, 0x20},
       0,
       0x01,
       {{0x20, 0x00}, {0x21, 0x30}},
       8,
       {{5, 'r', 0x3001}, {6, 'r', 0x3001}, {8, 'w', 0x3001}}},
      {"INC $3000", {0xEE, 0x00, 0x30}, 0, 0, {}, 6, {{3, 'r', 0x3000}, {6, 'w', 0x3000}}},
      {"INC $3000,X",
       {0xFE, 0x00, 0x30},
       1,
       0,
       {},
       7,
       {{3, 'r', 0x3001}, {4, 'r', 0x3001}, {7, 'w', 0x3001}}},
      {"INC $20 (zero page)", {0xE6, 0x20}, 0, 0, {}, 5, {{5, 'w', 0x0020}}},
      {"INC $20,X", {0xF6, 0x20}, 1, 0, {}, 6, {{6, 'w', 0x0021}}},
      {"DEC $20,X", {0xD6, 0x20}, 1, 0, {}, 6, {{2, 'r', 0x0021}, {6, 'w', 0x0021}}},
      {"DCP $20,X", {0xD7, 0x20}, 1, 0, {}, 6, {{2, 'r', 0x0021}, {6, 'w', 0x0021}}},
      {"LDA $20 (zero page, no handler)", {0xA5, 0x20}, 0, 0, {}, 3, {}},
      {"STA $20", {0x85, 0x20}, 0, 0, {}, 3, {{3, 'z', 0x0020}}},
      {"STX $20,Y", {0x96, 0x20}, 0, 1, {}, 4, {{4, 'z', 0x0021}}},
      {"SAX $20,Y", {0x97, 0x20}, 0, 1, {}, 4, {{4, 'w', 0x0021}}},
      {"NOOP $20", {0x04, 0x20}, 0, 0, {}, 3, {}},
      {"NOOP $20,X", {0x14, 0x20}, 0, 0, {}, 4, {}},
      {"NOOP $3000", {0x0C, 0x00, 0x30}, 0, 0, {}, 4, {{3, 'r', 0x3000}}},
      {"NOOP $30FF,X crossing",
       {0x1C, 0xFF, 0x30},
       1,
       0,
       {},
       5,
       {{3, 'r', 0x3000}, {4, 'r', 0x3100}}},
      {"SHA $1EFF,Y, Y=2", {0x9F, 0xFF, 0x1E}, 0, 2, {}, 5, {{3, 'r', 0x1E01}, {5, 'w', 0x1F01}}},
      {"PHA (stack, no handler)", {0x48}, 0, 0, {}, 3, {}},
      {"JSR $3000", {0x20, 0x00, 0x30}, 0, 0, {}, 6, {}},
      {"BRK reads its vector at +7", {0x00}, 0, 0, {}, 7, {{7, 'r', 0xFFFF}, {7, 'r', 0xFFFE}}},
  };
  for (const timing_case &c : cases) {
    // Earlier cases leave code and stored bytes behind, so RAM is cleared before this case's bytes
    // go in.
    for (uint32_t a = 0; a < 0x10000; a++) main_ram[a] = 0;
    for (auto &e : c.ram) main_ram[e.first] = e.second;
    std::vector<bus_access> log = run(c.code, c.x, c.y);
    // Reads stamped exactly START are opcode fetches, not accesses of the instruction, and are
    // dropped here.
    std::vector<bus_access> seen;
    for (const bus_access &a : log)
      if (!(a.kind == 'r' && a.clk == START)) seen.push_back(a);
    EXPECT_EQ(maincpu_clock - START, c.cycles) << c.what;
    // Comparing sizes first keeps the index below within both lists.
    bool same = seen.size() == c.accesses.size();
    for (size_t i = 0; same && i < seen.size(); i++)
      same = seen[i].clk - START == c.accesses[i].offset && seen[i].kind == c.accesses[i].kind &&
             seen[i].addr == c.accesses[i].addr;
    EXPECT_TRUE(same) << c.what << ": " << show(seen);
  }
}

// INC turns $41 into $42 with a single logged store. The flag has to be 1 while that store is made
// and back at 0 once the instruction is over.
TEST_F(CpuTiming, ReadModifyWriteStoresOnceUnderTheFlag) {
  main_ram[0x3000] = 0x41;
  std::vector<bus_access> log = run({0xEE, 0x00, 0x30}, 0, 0);
  int stores = 0;
  for (const bus_access &a : log)
    if (a.kind == 'w') {
      stores++;
      EXPECT_EQ(a.value, 0x42);
      EXPECT_EQ(a.rmw_flag, 1u);
    }
  EXPECT_EQ(stores, 1);
  EXPECT_EQ(maincpu_rmw_flag, 0u);
  // A plain store sees the flag at 0.
  log = run({0x8D, 0x00, 0x30}, 0, 0);
  // The store is the last access of STA abs, so it is the final log entry.
  ASSERT_EQ(log.back().kind, 'w');
  EXPECT_EQ(log.back().rmw_flag, 0u);
}

// Sets up the CPU itself because run() places code at $0800 only, while these cases depend on
// where the branch sits.
TEST_F(CpuTiming, Branches) {
  struct branch_case {
    uint16_t at;
    uint8_t offset;
    uint32_t cycles;
    uint16_t target;
    bool delay;
  };
  // Offsets are signed and count from the next instruction: $90 is -$70, so $10F0 - $70 = $1080.
  // Staying in the page costs 3 cycles and sets the delay mark; leaving it costs 4 and does not.
  const branch_case cases[] = {
      {0x10EE, 0x90, 3, 0x1080, true},   // $10F0 -> $1080, same page
      {0x10EE, 0x20, 4, 0x1110, false},  // $10F0 -> $1110
      {0xFFFE, 0x02, 3, 0x0002, true},   // PC + 2 wraps to $0000
  };
  for (const branch_case &c : cases) {
    main_ram[c.at] = 0xD0;  // BNE, taken (Z clear)
    main_ram[(c.at + 1) & 0xFFFF] = c.offset;
    cpu_registers &r = maincpu_registers;
    r = cpu_registers{};
    r.pc = c.at;
    // A z of 0 stands for Z set, which is what the cleared registers hold, so without this BNE
    // would fall through.
    r.z = 1;
    maincpu_import_registers();
    maincpu_clock = START;
    maincpu_step();
    maincpu_export_registers();
    EXPECT_EQ(maincpu_clock - START, c.cycles) << c.at;
    EXPECT_EQ(maincpu_registers.pc, c.target);
    EXPECT_EQ((maincpu_last_opcode & CPU_OPINFO_BRANCH_DELAY) != 0, c.delay);
  }
}

TEST_F(CpuTiming, ArithmeticCases) {
  struct alu_case {
    const char *what;
    std::vector<uint8_t> code;
    uint8_t a, x, p;  // p as a whole status byte
    uint8_t want_a, want_x, want_p;
  };
  // In decimal ADC, N and V come from the sum before the high digit is corrected: $58+$46+C gives
  // $A5, setting both, then A becomes $05 with carry. Z follows the binary sum, so $99+$01 leaves
  // A at $00 with Z clear. SBX subtracts from A AND X: 0 - 1 gives X=$FF and clears C.
  const alu_case cases[] = {
      {"ADC dec $09+$01", {0x69, 0x01}, 0x09, 0, 0x28, 0x10, 0, 0x28},
      {"ADC dec $99+$01", {0x69, 0x01}, 0x99, 0, 0x28, 0x00, 0, 0xA9},
      {"ADC dec $58+$46+C", {0x69, 0x46}, 0x58, 0, 0x29, 0x05, 0, 0xE9},
      {"SBC dec $00-$01", {0xE9, 0x01}, 0x00, 0, 0x29, 0x99, 0, 0xA8},
      {"SBC dec $46-$12", {0xE9, 0x12}, 0x46, 0, 0x29, 0x34, 0, 0x29},
      {"ARR #$FF", {0x6B, 0xFF}, 0xFF, 0, 0x21, 0xFF, 0, 0xA1},
      {"ANE #$FF", {0x8B, 0xFF}, 0x00, 0xFF, 0x20, 0xEE, 0xFF, 0xA0},
      {"LXA #$FF", {0xAB, 0xFF}, 0x00, 0x00, 0x20, 0xEE, 0xEE, 0xA0},
      {"SBX #$01", {0xCB, 0x01}, 0x00, 0xFF, 0x21, 0x00, 0xFF, 0xA0},
  };
  for (const alu_case &c : cases) {
    cpu_registers r;
    run(c.code, c.x, 0, &r, c.a, c.p);
    EXPECT_EQ(r.a, c.want_a) << c.what;
    EXPECT_EQ(r.x, c.want_x) << c.what;
    EXPECT_EQ(cpu_status_fold(r), c.want_p) << c.what;
  }
}

TEST_F(CpuTiming, StackCases) {
  // PHP pushes B and bit 5 set; PLA then has them.
  cpu_registers r;
  // The status $21 is pushed as $31, and with SP at $F0 it lands at $01F0.
  run({0x08}, 0, 0, &r, 0, 0x21);
  EXPECT_EQ(main_ram[0x1F0], 0x31);
  // RTS from a stack holding $FFFF continues at $0000.
  main_ram[0x1F1] = 0xFF;
  // RTS pulls from $01F1 and $01F2, just above SP=$F0, and adds 1 to the address, so $FFFF has to
  // wrap within 16 bits.
  main_ram[0x1F2] = 0xFF;
  run({0x60}, 0, 0, &r);
  EXPECT_EQ(r.pc, 0x0000u);
  EXPECT_EQ(maincpu_clock - START, 6u);
}

}  // namespace
