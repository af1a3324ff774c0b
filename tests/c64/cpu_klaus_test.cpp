// The main CPU on the flat test map against Klaus Dormann's functional test
// (every documented opcode, decimal mode with valid BCD) and interrupt test.
#include <gtest/gtest.h>

#include "c64/maincpu.h"
#include "c64/mem.h"
#include "cpu_test_support.h"
#include "flat_bus.h"
#include "support/testdata.h"

namespace {

TEST(KlausDormann, FunctionalTestReachesSuccess) {
  std::string path = trel_test::testdata_path("6502/klaus-dormann/6502_functional_test.bin");
  TREL_REQUIRE_TESTDATA(path);
  LogCapture log;
  flat_bus_install();
  ASSERT_TRUE(load_into_ram(path, 0));
  maincpu_start(0x0400);
  uint32_t pc = run_until_trapped(200000000);
  EXPECT_EQ(pc, 0x3469u) << "stopped in the check at $" << std::hex << pc;
}

// The feedback register at $BFFC: bit 0 drives IRQ, bit 1 NMI (1 asserts).
uint8_t feedback = 0;
constexpr int FEEDBACK_IRQ_SOURCE = 2;
constexpr int FEEDBACK_NMI_SOURCE = 3;

uint8_t feedback_read(uint32_t addr) { return addr == 0xBFFC ? feedback : flat_bus_read(addr); }

void feedback_write(uint32_t addr, uint8_t value) {
  if (addr != 0xBFFC) {
    flat_bus_write(addr, value);
    return;
  }
  feedback = value;
  set_irq(&maincpu_int_lines, FEEDBACK_IRQ_SOURCE, value & 1, maincpu_clock);
  set_nmi(&maincpu_int_lines, FEEDBACK_NMI_SOURCE, (value >> 1) & 1, maincpu_clock);
}

TEST(KlausDormann, InterruptTestReachesSuccess) {
  std::string path = trel_test::testdata_path("6502/klaus-dormann/6502_interrupt_test.bin");
  TREL_REQUIRE_TESTDATA(path);
  LogCapture log;
  flat_bus_install();
  ASSERT_TRUE(load_into_ram(path, 0x000A));
  feedback = 0;
  flat_bus_set_page(0xBF, feedback_read, feedback_write);
  maincpu_start(0x0400);
  uint32_t pc = run_until_trapped(10000000);
  EXPECT_EQ(pc, 0x06F5u) << "stopped in the check at $" << std::hex << pc;
}

}  // namespace
