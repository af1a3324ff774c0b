// Emulated cycles per second of the main CPU alone, on a flat 64 KiB RAM map:
// Klaus Dormann's functional test (a broad instruction mix) and a tight loop.
// The test-data folder is TREL_TESTDATA, or ../shared/testdata beside the checkout.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "c64/maincpu.h"
#include "c64/mem.h"
#include "core/log.h"

namespace {

// Measures the main CPU with every page table entry leading to plain RAM. Both benchmarks call
// install_flat_map first, place their code in main_ram, start the CPU at its address and run it in
// slices, adding up how far maincpu_clock moved. They share one CPU, one RAM and one clock, so
// each loads its own code before it starts.
byte_reader read_row[C64MEM_PAGES];
byte_writer write_row[C64MEM_PAGES];
const uint8_t *base_row[C64MEM_PAGES];
int32_t limit_row[C64MEM_PAGES];

uint8_t ram_read(uint32_t addr) { return main_ram[addr]; }
void ram_write(uint32_t addr, uint8_t value) { main_ram[addr] = value; }

// The benchmark library may call a benchmark function several times, so the set-up is done once
// only. The log is redirected before maincpu_setup to keep log lines out of the results.
void install_flat_map() {
  static bool done = false;
  if (done) return;
  done = true;
  static FILE *devnull = std::fopen("/dev/null", "w");
  log_use_stream(devnull);
  maincpu_setup();
  for (int p = 0; p < C64MEM_PAGES; p++) {
    read_row[p] = ram_read;
    write_row[p] = ram_write;
    // The mask wraps the page number at 256: entry 0x12 points at main_ram + 0x1200, while entry
    // 256 starts again at main_ram.
    base_row[p] = main_ram + (p & 0xFF) * 256;
    limit_row[p] = p == 256 ? 0 : 0xFFFD;
  }
  c64mem_cur_read = read_row;
  c64mem_cur_write = write_row;
  c64mem_cur_base = base_row;
  c64mem_cur_limit = limit_row;
  maincpu_zero_page_store = ram_write;
}

std::string testdata(const char *relative) {
  const char *env = std::getenv("TREL_TESTDATA");
  std::string dir;
  if (env && *env) {
    dir = env;
  } else {
    // Cuts the file name off this source's path, then climbs from bench past the checkout to its
    // sibling folder shared.
    dir = __FILE__;
    dir = dir.substr(0, dir.find_last_of('/')) + "/../../shared/testdata";
  }
  return dir + "/" + relative;
}

uint32_t current_pc() {
  maincpu_export_registers();
  return maincpu_registers.pc;
}

void BM_FunctionalTest(benchmark::State &state) {
  install_flat_map();
  std::string path = testdata("6502/klaus-dormann/6502_functional_test.bin");
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) {
    state.SkipWithError(("missing " + path).c_str());
    return;
  }
  static uint8_t image[0x10000];
  size_t n = std::fread(image, 1, sizeof image, f);
  std::fclose(f);
  if (n != sizeof image) {
    state.SkipWithError("short test image");
    return;
  }
  uint64_t cycles = 0;
  for (auto _ : state) {
    // The test writes to its own memory, so each iteration needs a fresh image; the copy is part
    // of the timed work.
    for (size_t i = 0; i < sizeof image; i++) main_ram[i] = image[i];
    maincpu_start(0x0400);
    // Run in slices until the success loop at $3469 is reached.
    while (current_pc() != 0x3469) {
      // Counts the distance really run, not the 100000 asked for, and the unsigned subtraction
      // stays right if the 32-bit clock wraps within a slice.
      uint32_t before = maincpu_clock;
      maincpu_execute(maincpu_clock + 100000);
      cycles += maincpu_clock - before;
      // A failed check in the test loops on its own address and never reaches $3469; this limit
      // ends the wait, and the test after the loop reports the failure.
      if (cycles > 4000000000ull) break;
    }
  }
  if (current_pc() != 0x3469) state.SkipWithError("the functional test did not pass");
  state.counters["cycles/s"] =
      benchmark::Counter(static_cast<double>(cycles), benchmark::Counter::kIsRate);
  state.counters["x PAL"] =
      benchmark::Counter(static_cast<double>(cycles) / 985248.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FunctionalTest)->Unit(benchmark::kMillisecond);

// loop: LDA $10 / CLC / ADC #3 / STA $10 / INC $2000 / DEX / BNE loop / JMP loop
void BM_TightLoop(benchmark::State &state) {
  install_flat_map();
  // The branch offset 0xF3 is -13, counted from $100D after the BNE, which gives $1000; the
  // closing JMP goes there too when X reaches 0.
  const uint8_t code[] = {0xA5, 0x10, 0x18, 0x69, 0x03, 0x85, 0x10, 0xEE,
                          0x00, 0x20, 0xCA, 0xD0, 0xF3, 0x4C, 0x00, 0x10};
  for (size_t i = 0; i < sizeof code; i++) main_ram[0x1000 + i] = code[i];
  maincpu_start(0x1000);
  uint64_t cycles = 0;
  for (auto _ : state) {
    uint32_t before = maincpu_clock;
    maincpu_execute(maincpu_clock + 1000000);
    cycles += maincpu_clock - before;
    // Pulls the clock back well before 32 bits overflow. The slice has already been added to
    // cycles, so the total is not affected.
    if (maincpu_clock > 0xF0000000u) maincpu_clock = 6;
  }
  state.counters["cycles/s"] =
      benchmark::Counter(static_cast<double>(cycles), benchmark::Counter::kIsRate);
  // Emulated seconds per host second: 98524800 cycles run in one second would show as 100.
  state.counters["x PAL"] =
      benchmark::Counter(static_cast<double>(cycles) / 985248.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TightLoop)->Unit(benchmark::kMillisecond);

}  // namespace
