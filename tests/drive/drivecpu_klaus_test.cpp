// Klaus Dormann's functional test (every documented opcode, decimal mode with
// valid BCD) and interrupt test on drive CPU instances. The test programs need
// 64 KB of RAM, which no drive type maps: the test map is the 1581's (RAM at
// $0000-$1FFF with the zero page, stack and RAM window; the ROM copy at
// $8000-$FFFF with the ROM window) with RAM in place of $2000-$7FFF and the
// ROM copy made writable.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "drivecpu_rig.h"
#include "support/log_capture.h"
#include "support/testdata.h"

using drivecpu_test::ops;
using drivecpu_test::Rig;

namespace {

constexpr uint32_t TEST_RAM_START = 0x2000;
constexpr int TEST_RAM_FIRST_PAGE = 8, TEST_RAM_LAST_PAGE = 31;
constexpr int ROM_FIRST_PAGE = 32, ROM_LAST_PAGE = 63;
constexpr uint32_t FEEDBACK = 0xBFFC;  // bit 0 drives IRQ, bit 1 NMI (1 asserts)
constexpr int FEEDBACK_PAGE = FEEDBACK >> DRIVECPU_PAGE_SHIFT;
constexpr int FEEDBACK_IRQ_SOURCE = DRIVECPU_SOURCE_VIA1;
constexpr int FEEDBACK_NMI_SOURCE = 4;

uint8_t test_ram[DRIVE_ROM_START - TEST_RAM_START];
uint8_t feedback = 0;

uint8_t test_ram_read(uint32_t addr) { return test_ram[addr - TEST_RAM_START]; }
void test_ram_store(uint32_t addr, uint8_t value) {
  test_ram[addr - TEST_RAM_START] = value;
}
template <int N>
void rom_store(uint32_t addr, uint8_t value) {
  drive_contexts[N].rom[addr - DRIVE_ROM_START] = value;
}
template <int N>
uint8_t feedback_read(uint32_t addr) {
  return addr == FEEDBACK ? feedback : drive_contexts[N].rom[addr - DRIVE_ROM_START];
}
template <int N>
void feedback_store(uint32_t addr, uint8_t value) {
  if (addr != FEEDBACK) {
    rom_store<N>(addr, value);
    return;
  }
  feedback = value;
  interrupt_lines *lines = &drivecpu_states[N].int_lines;
  set_irq(lines, FEEDBACK_IRQ_SOURCE, value & 1, drivecpu_clock[N]);
  set_nmi(lines, FEEDBACK_NMI_SOURCE, (value >> 1) & 1, drivecpu_clock[N]);
}

template <int N>
void install_test_map(Rig &rig) {
  rig.set_type(N, DRIVE_TYPE_1581);
  drivecpu_state &s = rig.state(N);
  for (int page = TEST_RAM_FIRST_PAGE; page <= TEST_RAM_LAST_PAGE; page++) {
    s.read_tab[page] = test_ram_read;
    s.store_tab[page] = test_ram_store;
  }
  for (int page = ROM_FIRST_PAGE; page <= ROM_LAST_PAGE; page++) s.store_tab[page] = rom_store<N>;
}

// After the image is loaded, so that its byte at $BFFC raises no interrupt.
template <int N>
void install_feedback_register() {
  drivecpu_state &s = drivecpu_states[N];
  s.read_tab[FEEDBACK_PAGE] = feedback_read<N>;
  s.store_tab[FEEDBACK_PAGE] = feedback_store<N>;
  feedback = 0;
}

bool load_image(int drive, const std::string &path, uint32_t at) {
  FILE *f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  std::vector<uint8_t> image(0x10000);
  const size_t got = std::fread(image.data(), 1, image.size() - at, f);
  std::fclose(f);
  for (size_t i = 0; i < got; i++) ops[drive].mem_store(static_cast<uint32_t>(at + i), image[i]);
  return got > 0;
}

// The PC of an instruction that jumps to itself (JMP * or a taken Bxx *),
// looked for between chunks.
uint32_t run_until_trapped(Rig &rig, int drive, uint64_t max_cycles) {
  const uint32_t chunk = 20000;
  uint64_t spent = 0;
  while (spent < max_cycles) {
    rig.run_to(drive, drivecpu_test::main_clock + chunk);
    spent += chunk;
    const uint32_t pc = rig.state(drive).registers.pc;
    rig.step(drive);
    if (rig.state(drive).registers.pc == pc) return pc;
  }
  return 0xFFFFFFFF;
}

template <int N>
void functional_test() {
  std::string path = trel_test::testdata_path("6502/klaus-dormann/6502_functional_test.bin");
  TREL_REQUIRE_TESTDATA(path);
  Rig rig;
  install_test_map<N>(rig);
  ASSERT_TRUE(load_image(N, path, 0));
  ops[N].build_sync_tables(drivecpu_test::UNIT_FACTOR);
  rig.set_pc(N, 0x0400);
  const uint32_t pc = run_until_trapped(rig, N, 200000000);
  EXPECT_EQ(pc, 0x3469u) << "stopped in the check at $" << std::hex << pc;
}

template <int N>
void interrupt_test() {
  std::string path = trel_test::testdata_path("6502/klaus-dormann/6502_interrupt_test.bin");
  TREL_REQUIRE_TESTDATA(path);
  Rig rig;
  install_test_map<N>(rig);
  ASSERT_TRUE(load_image(N, path, 0x000A));
  install_feedback_register<N>();
  ops[N].build_sync_tables(drivecpu_test::UNIT_FACTOR);
  rig.set_pc(N, 0x0400);
  const uint32_t pc = run_until_trapped(rig, N, 10000000);
  EXPECT_EQ(pc, 0x06F5u) << "stopped in the check at $" << std::hex << pc;
}

TEST(DriveCpuKlausDormann, FunctionalTestReachesSuccessOnUnit8) { functional_test<0>(); }
TEST(DriveCpuKlausDormann, FunctionalTestReachesSuccessOnUnit9) { functional_test<1>(); }
TEST(DriveCpuKlausDormann, InterruptTestReachesSuccess) { interrupt_test<0>(); }

}  // namespace
