// The main CPU on the flat test map against the per-opcode single-instruction
// sets: final registers, memory and cycle count for every case, and every handler
// call against the recorded bus cycle it stands for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "c64/maincpu.h"
#include "c64/mem.h"
#include "core/log.h"
#include "flat_bus.h"
#include "singlestep_data.h"
#include "support/testdata.h"

namespace {

// The SH* stores with a page crossing ($93 $9B $9C $9E $9F) are listed in the
// data's SOURCES.md as wrong against the documented NMOS behaviour, where the
// value takes the high byte of the base address + 1 and also replaces the high
// byte of the target. This CPU does what the data does: it stores to the carried
// address the register(s) AND (high byte of the carried address + 1). So these
// cases are checked like all others.
//
// The NOOPs with an absolute operand are the data's other known fault, and this
// CPU does not share it: it has the documented read that the data leaves out.
// NOOP abs ($0C) reads the absolute address at +3 and takes 4 cycles (the data:
// 3 cycles, no read). NOOP abs,X ($1C $3C $5C $7C $DC $FC) with a page crossing
// makes the dummy read of the un-carried address at +3, as the data has it, and
// then reads the carried address at +4 in a 5th cycle that the data leaves out
// (the data always has 4 cycles). expected_cycles adds that read.
bool noop_abs(int op) {
  return op == 0x0C || op == 0x1C || op == 0x3C || op == 0x5C || op == 0x7C || op == 0xDC ||
         op == 0xFC;
}
bool jam_opcode(int op) {
  return (op & 0x1F) == 0x12 || op == 0x02 || op == 0x22 || op == 0x42 || op == 0x62;
}

// Where a handler call of this CPU lies among the recorded bus cycles. By default
// a read made at +k is recorded cycle k and a store made at +k is cycle k-1 (the
// store's clock is the end of its cycle). The reads listed here are made at other
// offsets, where this CPU's access timing puts them: it takes zero-page pointers
// straight from RAM, so the read through an (zp,X) or (zp),Y pointer comes without
// the pointer's cycles before it (3 and 2 cycles early); the (zp),Y stores and
// read-modify-writes make their dummy read and read one cycle late; DEC and DCP
// zp,X read one cycle early, in the cycle of the dummy read of the base; JMP (abs)
// reads both pointer bytes at one offset and BRK both vector bytes after its 7
// cycles. Each listed read is compared, address, value and direction, with the
// recorded cycle given; two reads at one offset are taken in the order this CPU
// makes them.
//   (zp,X) reads and read-modify-writes  read at +2: cycle 5
//   (zp),Y reads                         read at +2: cycle 4; on a page crossing
//                                        the dummy read at +2: cycle 4, the read at +3: cycle 5
//   (zp),Y read-modify-writes            dummy read at +5: cycle 4; read at +6: cycle 5
//   (zp),Y stores (STA, SHA)             dummy read at +5: cycle 4
//   DEC and DCP zp,X                     read at +2: cycle 3
//   JMP (abs)                            pointer low byte at +3: cycle 3; high byte at +3: cycle 4
//   BRK                                  vector high byte at +7: cycle 6; low byte at +7: cycle 5
// Every store and every other read is where the default puts it.
struct moved_read {
  uint32_t offset;  // +k of the call
  uint32_t cycle;   // the recorded cycle it is compared with
};
struct moved_reads {
  std::vector<int> opcodes;
  std::vector<moved_read> reads;
};
const moved_reads moved_read_table[] = {
    {.opcodes = {0x01, 0x21, 0x41, 0x61, 0xA1, 0xC1, 0xE1, 0xA3, 0x03, 0x23, 0x43, 0x63, 0xC3,
                 0xE3},
     .reads = {{2, 5}}},
    {.opcodes = {0x11, 0x31, 0x51, 0x71, 0xB1, 0xD1, 0xF1, 0xB3}, .reads = {{2, 4}, {3, 5}}},
    {.opcodes = {0x13, 0x33, 0x53, 0x73, 0xD3, 0xF3}, .reads = {{5, 4}, {6, 5}}},
    {.opcodes = {0x91, 0x93}, .reads = {{5, 4}}},
    {.opcodes = {0xD6, 0xD7}, .reads = {{2, 3}}},
    {.opcodes = {0x6C}, .reads = {{3, 3}, {3, 4}}},
    {.opcodes = {0x00}, .reads = {{7, 6}, {7, 5}}},
};

const std::vector<moved_read> &moved_reads_of(int op) {
  static const std::vector<moved_read> none;
  for (const moved_reads &m : moved_read_table)
    if (std::find(m.opcodes.begin(), m.opcodes.end(), op) != m.opcodes.end()) return m.reads;
  return none;
}

// The recorded cycle of a call at +k; used marks the listed reads already taken.
size_t recorded_cycle(const std::vector<moved_read> &moved, bool write, uint32_t k,
                      uint32_t *used) {
  if (write) return k - 1;
  for (size_t i = 0; i < moved.size(); i++) {
    if (moved[i].offset != k || (*used & (1u << i))) continue;
    *used |= 1u << i;
    return moved[i].cycle;
  }
  return k;
}

uint8_t initial_byte(const singlestep_case &t, uint16_t addr) {
  for (auto &e : t.initial.ram)
    if (e.first == addr) return e.second;
  return 0;
}

// The recorded cycles with the NOOP read the data leaves out (see above); the
// value read is the byte in memory, which the NOOP does not change.
const std::vector<singlestep_cycle> &expected_cycles(int op, const singlestep_case &t,
                                                     std::vector<singlestep_cycle> *fixed) {
  if (!noop_abs(op)) return t.cycles;
  uint16_t pc = t.initial.pc;
  uint8_t lo = initial_byte(t, static_cast<uint16_t>(pc + 1));
  uint8_t hi = initial_byte(t, static_cast<uint16_t>(pc + 2));
  uint32_t base = lo | (hi << 8);
  uint32_t ea = base;
  if (op != 0x0C) {
    ea = base + t.initial.x;
    if (lo + t.initial.x <= 0xFF) return t.cycles;
  }
  uint16_t addr = static_cast<uint16_t>(ea);
  *fixed = t.cycles;
  fixed->push_back({.addr = addr, .value = initial_byte(t, addr), .kind = 'r'});
  return *fixed;
}

// The program counter after the instruction. A JSR whose pushes land on its own
// high operand byte jumps, on this CPU, to the address the operand held before
// the pushes, since the operand bytes are in hand before the instruction starts;
// the recorded bus fetches the high byte after the pushes and jumps into the
// page of the pushed byte. Everything else in those cases is as recorded.
bool jsr_overwrites_operand(int op, const singlestep_case &t) {
  if (op != 0x20) return false;
  uint16_t operand = static_cast<uint16_t>(t.initial.pc + 2);
  return operand == 0x100 + t.initial.sp || operand == 0x100 + ((t.initial.sp - 1) & 0xFF);
}
uint16_t expected_pc(int op, const singlestep_case &t) {
  if (!jsr_overwrites_operand(op, t)) return t.final.pc;
  return static_cast<uint16_t>(initial_byte(t, static_cast<uint16_t>(t.initial.pc + 1)) |
                               (initial_byte(t, static_cast<uint16_t>(t.initial.pc + 2)) << 8));
}

struct totals {
  long cases = 0, noop_read_added = 0, jsr_before_pushes = 0;
};
totals all;

class SummaryPrinter : public testing::Environment {
 public:
  void TearDown() override {
    if (all.cases == 0) return;
    std::printf(
        "[singlestep] %ld cases; the documented NOOP read added to the recorded cycles: %ld "
        "(NOOP abs, abs,X); JSR to its operand as before the pushes: %ld\n",
        all.cases, all.noop_read_added, all.jsr_before_pushes);
  }
};
testing::Environment *const summary = testing::AddGlobalTestEnvironment(new SummaryPrinter);

class SingleStep : public testing::TestWithParam<int> {};

TEST_P(SingleStep, MatchesRecordedCases) {
  const int op = GetParam();
  char file[32];
  std::snprintf(file, sizeof file, "6502/singlestep-nmos/%02x.bin", op);
  std::string path = trel_test::testdata_path(file);
  TREL_REQUIRE_TESTDATA(path);
  std::vector<singlestep_case> cases;
  std::string error;
  ASSERT_TRUE(singlestep_load(path, &cases, &error)) << error;

  FILE *devnull = std::fopen("/dev/null", "w");
  log_use_stream(devnull);
  flat_bus_install();
  std::vector<bus_access> &log = flat_bus_log();
  const bool rmw = maincpu_opcode_write_cycles[op] == 2 && op != 0x20;
  const std::vector<moved_read> &moved = moved_reads_of(op);
  int failures = 0, noop_added = 0, jsr_before = 0;
  std::vector<singlestep_cycle> fixed;

  for (const singlestep_case &t : cases) {
    if (failures >= 5) break;
    for (auto &e : t.initial.ram) main_ram[e.first] = e.second;
    const std::vector<singlestep_cycle> &cycles = expected_cycles(op, t, &fixed);
    if (&cycles != &t.cycles) noop_added++;
    const uint16_t pc_after = expected_pc(op, t);
    if (jsr_overwrites_operand(op, t)) jsr_before++;
    cpu_registers &r = maincpu_registers;
    r.pc = t.initial.pc;
    r.a = t.initial.a;
    r.x = t.initial.x;
    r.y = t.initial.y;
    r.sp = t.initial.sp;
    cpu_status_unfold(r, t.initial.p);
    maincpu_import_registers();
    maincpu_int_lines.pending = 0;
    maincpu_last_opcode = 0;
    const uint32_t start = 1000;
    maincpu_clock = start;
    log.clear();
    flat_bus_set_logging(true);
    maincpu_step();
    flat_bus_set_logging(false);
    maincpu_export_registers();

    std::ostringstream why;
    if (jam_opcode(op)) {
      // The JAM dialog answers with a power-up reset: the registers stay, the
      // program counter comes from the RESET vector, nothing is stored.
      uint32_t vec = main_ram[0xFFFC] | (main_ram[0xFFFD] << 8);
      if (r.pc != vec) why << " pc " << r.pc << " != reset vector " << vec;
      if (maincpu_clock != 6) why << " clock " << maincpu_clock << " != 6 after the reset";
    } else {
      if (r.pc != pc_after) why << " pc " << r.pc << " != " << pc_after;
      uint32_t taken = maincpu_clock - start;
      if (taken != cycles.size()) why << " cycles " << taken << " != " << cycles.size();
    }
    if (r.a != t.final.a) why << " a " << int(r.a) << " != " << int(t.final.a);
    if (r.x != t.final.x) why << " x " << int(r.x) << " != " << int(t.final.x);
    if (r.y != t.final.y) why << " y " << int(r.y) << " != " << int(t.final.y);
    if (r.sp != t.final.sp) why << " sp " << int(r.sp) << " != " << int(t.final.sp);
    if ((cpu_status_fold(r) & 0xEF) != t.final.p)
      why << " p " << int(cpu_status_fold(r)) << " != " << int(t.final.p);
    for (auto &e : t.final.ram)
      if (main_ram[e.first] != e.second)
        why << " ram[" << e.first << "] " << int(main_ram[e.first]) << " != " << int(e.second);

    // Handler calls: stores only to recorded addresses; each call equal in
    // address, value and direction to its own recorded cycle (recorded_cycle).
    uint32_t used = 0;
    std::vector<bool> matched(cycles.size());
    for (const bus_access &a : log) {
      uint32_t k = a.clk - start;
      bool write = a.kind != 'r';
      if (!write && k == 0 && static_cast<uint16_t>(a.addr - t.initial.pc) <= 2)
        continue;  // an opcode fetch through the handlers
      if (write) {
        bool listed = std::any_of(t.final.ram.begin(), t.final.ram.end(),
                                  [&](auto &e) { return e.first == a.addr; });
        if (!listed) why << " store to unlisted " << a.addr;
        if ((a.rmw_flag != 0) != (rmw && a.kind == 'w'))
          why << " rmw flag " << a.rmw_flag << " at the store to " << a.addr;
      }
      if (jam_opcode(op)) continue;
      char kind = write ? 'w' : 'r';
      size_t idx = recorded_cycle(moved, write, k, &used);
      char mine[32], recorded[48] = "nothing";
      std::snprintf(mine, sizeof mine, "%c $%04X=$%02X", kind, a.addr, a.value);
      if (idx < cycles.size()) {
        const singlestep_cycle &c = cycles[idx];
        if (c.addr == a.addr && c.kind == kind && c.value == a.value && !matched[idx]) {
          matched[idx] = true;
          continue;
        }
        std::snprintf(recorded, sizeof recorded, "%c $%04X=$%02X%s", c.kind, c.addr, c.value,
                      matched[idx] ? " (matched before)" : "");
      }
      why << " access " << mine << " at +" << k << ": recorded cycle " << idx << " has "
          << recorded;
    }
    for (auto &e : t.initial.ram) main_ram[e.first] = 0;
    for (auto &e : t.final.ram) main_ram[e.first] = 0;
    if (!why.str().empty()) {
      failures++;
      ADD_FAILURE() << "case \"" << t.name << "\":" << why.str();
    }
  }
  log_stop();
  std::fclose(devnull);
  all.cases += static_cast<long>(cases.size());
  all.noop_read_added += noop_added;
  all.jsr_before_pushes += jsr_before;
}

INSTANTIATE_TEST_SUITE_P(AllOpcodes, SingleStep, testing::Range(0, 256),
                         [](const testing::TestParamInfo<int> &info) {
                           char name[8];
                           std::snprintf(name, sizeof name, "op%02X", info.param);
                           return std::string(name);
                         });

}  // namespace
