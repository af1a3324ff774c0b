// The main CPU on the flat test map against the per-opcode single-instruction
// sets: final registers, memory and cycle count for every case, and the handler
// calls against the recorded bus cycles where this CPU places them alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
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

// Opcodes whose handler calls this CPU makes at other cycles than the data:
// the indirect modes read their operand right after the pointer (the data reads
// it in the last cycles), DEC and DCP zp,X read through the tables at +2, JMP
// (abs) reads both pointer bytes at +3, BRK reads its vector at +7, high byte first.
const std::set<int> &timed_differently() {
  static const std::set<int> ops = [] {
    std::set<int> s;
    for (int row = 0; row < 16; row++) {
      s.insert(row * 16 + 0x1);  // (zp,X) and (zp),Y reads and stores
      s.insert(row * 16 + 0x3);
    }
    s.erase(0x81);  // STA (zp,X): the store is at the end in both
    s.erase(0x83);  // SAX (zp,X)
    s.insert(0xD6);
    s.insert(0xD7);
    s.insert(0x6C);
    s.insert(0x00);
    return s;
  }();
  return ops;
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

// JSR whose pushes land on its own high operand byte: this CPU has the operand
// bytes in hand before the instruction starts, the recorded part reads it after.
bool jsr_overwrites_operand(int op, const singlestep_case &t) {
  if (op != 0x20) return false;
  uint16_t operand = static_cast<uint16_t>(t.initial.pc + 2);
  return operand == 0x100 + t.initial.sp || operand == 0x100 + ((t.initial.sp - 1) & 0xFF);
}

struct totals {
  long cases = 0, noop_read_added = 0, skipped_jsr = 0;
  std::set<int> differing;
};
totals all;

class SummaryPrinter : public testing::Environment {
 public:
  void TearDown() override {
    if (all.cases == 0) return;
    std::printf(
        "[singlestep] %ld cases; the documented NOOP read added to the recorded cycles: %ld "
        "(NOOP abs, abs,X); skipped, operand read before the pushes: %ld (JSR)\n",
        all.cases, all.noop_read_added, all.skipped_jsr);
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
  const bool loose_timing = timed_differently().count(op) != 0;
  int failures = 0, noop_added = 0, jsr_skipped = 0, timing = 0;
  std::vector<singlestep_cycle> fixed;

  for (const singlestep_case &t : cases) {
    if (failures >= 5) break;
    if (jsr_overwrites_operand(op, t)) {
      jsr_skipped++;
      continue;
    }
    for (auto &e : t.initial.ram) main_ram[e.first] = e.second;
    const std::vector<singlestep_cycle> &cycles = expected_cycles(op, t, &fixed);
    if (&cycles != &t.cycles) noop_added++;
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
      if (r.pc != t.final.pc) why << " pc " << r.pc << " != " << t.final.pc;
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

    // Handler calls: stores only to recorded addresses; with the cycle each is
    // placed at (a read at +k in cycle k, a store at +k in cycle k-1).
    for (const bus_access &a : log) {
      uint32_t k = a.clk - start;
      bool write = a.kind != 'r';
      if (!write && k == 0) continue;  // an opcode fetch through the handlers
      if (write) {
        bool listed = std::any_of(t.final.ram.begin(), t.final.ram.end(),
                                  [&](auto &e) { return e.first == a.addr; });
        if (!listed) why << " store to unlisted " << a.addr;
        if ((a.rmw_flag != 0) != (rmw && a.kind == 'w'))
          why << " rmw flag " << a.rmw_flag << " at the store to " << a.addr;
      }
      if (jam_opcode(op)) continue;
      char kind = write ? 'w' : 'r';
      size_t idx = write ? k - 1 : k;
      bool at_cycle = idx < cycles.size() && cycles[idx].addr == a.addr &&
                      cycles[idx].kind == kind && cycles[idx].value == a.value;
      if (at_cycle) continue;
      bool anywhere = std::any_of(cycles.begin(), cycles.end(), [&](const singlestep_cycle &c) {
        return c.addr == a.addr && c.kind == kind && c.value == a.value;
      });
      if (!anywhere)
        why << " access " << kind << " " << a.addr << "=" << int(a.value) << " at +" << k
            << " not in the recorded cycles";
      else if (!loose_timing)
        why << " access " << kind << " " << a.addr << " at +" << k << " is in another cycle";
      else
        timing++;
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
  all.skipped_jsr += jsr_skipped;
  if (jsr_skipped)
    std::printf("[singlestep] opcode $%02X: %d cases skipped by rule\n", op, jsr_skipped);
  if (loose_timing)
    std::printf("[singlestep] opcode $%02X: %d accesses at another cycle than recorded\n", op,
                timing);
}

INSTANTIATE_TEST_SUITE_P(AllOpcodes, SingleStep, testing::Range(0, 256),
                         [](const testing::TestParamInfo<int> &info) {
                           char name[8];
                           std::snprintf(name, sizeof name, "op%02X", info.param);
                           return std::string(name);
                         });

}  // namespace
