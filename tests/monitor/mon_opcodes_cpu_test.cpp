// The monitor's opcode table against the CPU template: every one of the 256
// opcodes is run once on a small recording bus, and its addressing mode (seen
// from the program counter, the addresses it reaches, what it depends on and
// its cycles) and whether it stores to memory must be what the table says.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "chips/cpu6502_core.h"
#include "monitor/mon_asm.h"

namespace {

// The bus: flat memory behind every handler entry, each access logged.
struct access {
  char kind;  // 'r' read, 'w' write (the zero-page store included)
  uint32_t addr;
};

constexpr uint32_t PAGES = 0x100 + 1;  // and the entry for accesses past $FFFF
std::array<uint8_t, 0x10000 + 0x100> mem;
std::vector<access> bus_log;
uint32_t clock_now;
uint32_t rmw_now;
uint32_t opcode_word;
bool jammed;

uint8_t bus_read(uint32_t a) {
  bus_log.push_back({'r', a});
  return mem[a];
}
void bus_write(uint32_t a, uint8_t v) {
  bus_log.push_back({'w', a});
  mem[a] = v;
}
std::array<byte_reader, PAGES> read_rows;
std::array<byte_writer, PAGES> write_rows;

struct policy {
  static constexpr unsigned page_shift = 8;
  static constexpr bool zpx_rmw_reads_table = true;
  static constexpr bool sax_zpy_uses_table = true;
  static uint32_t &clk() { return clock_now; }
  static byte_reader *read_table() { return read_rows.data(); }
  static byte_writer *write_table() { return write_rows.data(); }
  static uint8_t *ram() { return mem.data(); }
  static void store_zero_page(uint32_t a, uint8_t v) { bus_write(a, v); }
  static uint32_t &rmw_flag() { return rmw_now; }
  static uint32_t &opcode_info() { return opcode_word; }
  static void sample_so(cpu_registers &) {}
  static void v_cleared() {}
  static bool brk_trap(cpu_registers &) { return false; }
  static void jam(cpu_registers &) { jammed = true; }
  static void new_window(cpu_registers &) {}
};
using cpu = cpu6502<policy>;

// The scene every opcode runs in: the instruction at $0800 with the operand
// bytes $40 $12, X = 5, Y = 10, each mode's effective address distinct.
constexpr uint16_t PC = 0x0800;
constexpr uint8_t LO = 0x40, HI = 0x12;
constexpr uint8_t X = 0x05, Y = 0x0A;
constexpr uint16_t ZP = LO, ZPX = LO + X, ZPY = LO + Y;
constexpr uint16_t ABS = HI << 8 | LO, ABSX = ABS + X, ABSY = ABS + Y;
constexpr uint16_t IZX_TARGET = 0x3400;  // pointer at ZPX
constexpr uint16_t IZY_BASE = 0x5600;    // pointer at ZP
constexpr uint16_t IZY_TARGET = IZY_BASE + Y;
constexpr uint16_t IND_TARGET = 0x9A78;  // the word at ABS
constexpr uint16_t RTS_TARGET = 0x2234;  // the return address on the stack, plus one
constexpr uint16_t RTI_TARGET = 0x1122;
constexpr uint16_t BRK_TARGET = 0xE000;
constexpr uint16_t BRANCH_TAKEN = PC + 2 + LO;
constexpr uint8_t SP = 0xF0;

struct outcome {
  cpu_registers r;
  std::vector<access> log;
  uint32_t cycles;
  bool jammed;
};

void scene() {
  mem.fill(0);
  mem[ZPX] = IZX_TARGET & 0xFF;
  mem[ZPX + 1] = IZX_TARGET >> 8;
  mem[ZP] = IZY_BASE & 0xFF;
  mem[ZP + 1] = IZY_BASE >> 8;
  mem[ABS] = IND_TARGET & 0xFF;
  mem[ABS + 1] = IND_TARGET >> 8;
  mem[0x100 + SP + 1] = 0x33;  // RTS pulls $2233; RTI pulls the status $33 and $1122
  mem[0x100 + SP + 2] = 0x22;
  mem[0x100 + SP + 3] = 0x11;
  mem[0xFFFE] = BRK_TARGET & 0xFF;
  mem[0xFFFF] = BRK_TARGET >> 8;
}

// Runs the opcode once; flags_set selects all of N, V, Z and C set or all clear.
outcome run(uint8_t op, uint8_t a, bool flags_set, int poke_addr = -1) {
  scene();
  if (poke_addr >= 0) mem[poke_addr] = 0xFF;
  cpu_registers r{};
  r.pc = PC;
  r.a = a;
  r.x = X;
  r.y = Y;
  r.sp = SP;
  r.p = flags_set ? (CPU_FLAG_C | CPU_FLAG_V) : 0;
  r.n = flags_set ? 0x80 : 0;
  r.z = flags_set ? 0 : 1;
  bus_log.clear();
  clock_now = 0;
  jammed = false;
  r = cpu::execute(r, op, LO, HI);
  return {r, bus_log, clock_now, jammed};
}

bool same_registers(const cpu_registers &a, const cpu_registers &b) {
  return a.pc == b.pc && a.a == b.a && a.x == b.x && a.y == b.y && a.sp == b.sp && a.p == b.p &&
         a.n == b.n && a.z == b.z;
}

// The mode of the opcode as the CPU template shows it.
asm_mode observed_mode(uint8_t op) {
  outcome o = run(op, 0x5A, false);
  outcome set = run(op, 0x5A, true);
  if (o.jammed) return asm_mode::implied;
  uint32_t pc = o.r.pc, pc_set = set.r.pc;
  if ((pc == BRANCH_TAKEN && pc_set == PC + 2) || (pc == PC + 2 && pc_set == BRANCH_TAKEN))
    return asm_mode::relative;
  if (pc == ABS) return asm_mode::absolute;  // JMP and JSR
  if (pc == IND_TARGET) return asm_mode::indirect;
  if (pc == RTS_TARGET || pc == RTI_TARGET || pc == BRK_TARGET) return asm_mode::implied;
  uint16_t last = o.log.empty() ? 0 : o.log.back().addr;
  switch (pc - PC) {
    case 1: {
      // Accumulator: A changes, and what it becomes depends on what it was.
      outcome other = run(op, 0xA5, false);
      if (o.r.a != 0x5A && o.r.a != other.r.a) return asm_mode::accumulator;
      return asm_mode::implied;
    }
    case 2:
      if (!o.log.empty()) {
        if (last == ZP) return asm_mode::zero_page;
        if (last == ZPX) return asm_mode::zero_page_x;
        if (last == ZPY) return asm_mode::zero_page_y;
        if (last == IZX_TARGET) return asm_mode::indirect_x;
        if (last == IZY_TARGET) return asm_mode::indirect_y;
        break;
      }
      // Zero-page loads are not made through the handlers: which byte matters?
      if (!same_registers(run(op, 0x5A, false, ZP).r, o.r)) return asm_mode::zero_page;
      if (!same_registers(run(op, 0x5A, false, ZPX).r, o.r)) return asm_mode::zero_page_x;
      if (!same_registers(run(op, 0x5A, false, ZPY).r, o.r)) return asm_mode::zero_page_y;
      // None does (the NOOPs): the cycles tell.
      if (o.cycles == 2) return asm_mode::immediate;
      if (o.cycles == 3) return asm_mode::zero_page;
      if (o.cycles == 4) return asm_mode::zero_page_x;
      break;
    case 3:
      if (last == ABS) return asm_mode::absolute;
      if (last == ABSX) return asm_mode::absolute_x;
      if (last == ABSY) return asm_mode::absolute_y;
      break;
    default:
      break;
  }
  ADD_FAILURE() << "opcode $" << std::hex << int(op) << ": no mode recognised";
  return asm_mode::implied;
}

bool stores_to_memory(uint8_t op) {
  for (const access &a : run(op, 0x5A, false).log)
    if (a.kind == 'w') return true;
  return false;
}

// Mnemonics whose instructions write memory (the shifts only when not on A).
bool writes_memory(const asm_opcode_info &info) {
  static const char *const writers[] = {"STA", "STX", "STY", "SAX", "SHA", "SHX", "SHY",
                                        "SHS", "ASL", "LSR", "ROL", "ROR", "INC", "DEC",
                                        "SLO", "RLA", "SRE", "RRA", "DCP", "ISB"};
  if (info.mode == asm_mode::accumulator) return false;
  for (const char *w : writers)
    if (std::strcmp(info.mnemonic, w) == 0) return true;
  return false;
}

TEST(OpcodeTableAgainstCpu, EveryOpcodeHasTheCpusModeAndMemoryEffect) {
  read_rows.fill(&bus_read);
  write_rows.fill(&bus_write);
  for (int op = 0; op < OPCODE_COUNT; op++) {
    const asm_opcode_info &info = opcode_info(static_cast<uint8_t>(op));
    SCOPED_TRACE(testing::Message() << "opcode $" << std::hex << op << " " << info.mnemonic);
    EXPECT_EQ(static_cast<int>(observed_mode(static_cast<uint8_t>(op))),
              static_cast<int>(info.mode));
    EXPECT_EQ(stores_to_memory(static_cast<uint8_t>(op)), writes_memory(info));
    outcome o = run(static_cast<uint8_t>(op), 0x5A, false);
    EXPECT_EQ(o.jammed, std::strcmp(info.mnemonic, "JAM") == 0);
  }
}

// Which control transfers are which: the program counter each one leaves.
TEST(OpcodeTableAgainstCpu, JumpsCallsAndReturnsByName) {
  read_rows.fill(&bus_read);
  write_rows.fill(&bus_write);
  const struct {
    const char *mnemonic;
    asm_mode mode;
    uint16_t pc;
  } cases[] = {
      {"JMP", asm_mode::absolute, ABS},   {"JSR", asm_mode::absolute, ABS},
      {"JMP", asm_mode::indirect, IND_TARGET}, {"RTS", asm_mode::implied, RTS_TARGET},
      {"RTI", asm_mode::implied, RTI_TARGET},  {"BRK", asm_mode::implied, BRK_TARGET},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.mnemonic);
    int found = -1;
    for (int op = 0; op < OPCODE_COUNT && found < 0; op++) {
      const asm_opcode_info &info = opcode_info(static_cast<uint8_t>(op));
      if (std::strcmp(info.mnemonic, c.mnemonic) == 0 && info.mode == c.mode) found = op;
    }
    ASSERT_GE(found, 0);
    outcome o = run(static_cast<uint8_t>(found), 0x5A, false);
    EXPECT_EQ(o.r.pc, c.pc);
    if (std::strcmp(c.mnemonic, "JSR") == 0) {
      EXPECT_EQ(o.r.sp, SP - 2);
    } else if (std::strcmp(c.mnemonic, "JMP") == 0) {
      EXPECT_EQ(o.r.sp, SP);
    }
  }
}

}  // namespace
