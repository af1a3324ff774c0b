// CIA1 and CIA2 of the C64 on the main CPU's clock, alarms and interrupt
// record: the keyboard matrix and joysticks through both ports of CIA1, the
// light-pen trigger, the interrupt wiring of both, CIA2's video bank and
// serial-bus lines, and CIA2's snapshot putting its ports back silently.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "c64/c64.h"
#include "c64/cia_c64.h"
#include "c64/iecbus.h"
#include "c64/keyboard_matrix.h"
#include "c64/maincpu.h"
#include "core/snapshot.h"
#include "flat_bus.h"
#include "support/tempdir.h"

namespace {

std::vector<int> banks_set;
std::vector<uint32_t> light_pen_clocks;

void record_bank(int bank) { banks_set.push_back(bank); }
void record_light_pen(uint32_t clk) { light_pen_clocks.push_back(clk); }

class CiaC64 : public ::testing::Test {
 protected:
  void SetUp() override {
    // The main CPU is set up once per test program, by the flat test bus.
    flat_bus_install();
    static bool once = false;
    if (!once) {
      once = true;
      cia1_enable_extra_keys(0);
      ciatimer_build_table();
      cia1_setup();
      cia2_setup();
    }
    cia_c64_video.set_vic_bank = record_bank;
    cia_c64_video.latch_light_pen = record_light_pen;
    maincpu_clock = 1000;
    maincpu_rmw_flag = 0;
    keyboard_matrix_clear();
    joy_port_value[0] = 0;
    joy_port_value[1] = 0;
    cia1_reset_state();
    cia2_reset_state();
    banks_set.clear();
    light_pen_clocks.clear();
  }
  void TearDown() override {
    cia1_enable_extra_keys(0);
    cia_c64_video.set_vic_bank = nullptr;
    cia_c64_video.latch_light_pen = nullptr;
  }

  static void run_to(uint32_t c) {
    alarm_queue_run_due(&maincpu_alarms, maincpu_clock);
    while (maincpu_clock < c) {
      maincpu_clock++;
      alarm_queue_run_due(&maincpu_alarms, maincpu_clock);
    }
  }
  // Stores take effect in the cycle before the clock they are made at.
  static void store1(int reg, uint8_t v) {
    maincpu_clock++;
    cia1_register_store(0xDC00u + static_cast<uint32_t>(reg), v);
  }
  static void store2(int reg, uint8_t v) {
    maincpu_clock++;
    cia2_register_store(0xDD00u + static_cast<uint32_t>(reg), v);
  }
  static uint8_t read1(int reg) {
    maincpu_clock++;
    return cia1_register_read(0xDC10u + static_cast<uint32_t>(reg));  // a mirror
  }
  static uint8_t read2(int reg) {
    maincpu_clock++;
    return cia2_register_read(0xDDF0u + static_cast<uint32_t>(reg));
  }
  static uint32_t source(int s) { return interrupt_source_state(&maincpu_int_lines, s); }
};

TEST_F(CiaC64, KeyboardThroughBothPorts) {
  struct Case {
    const char *what;
    std::vector<std::pair<int, int>> keys;  // (row, column)
    uint8_t ddra, pra, ddrb, prb;
    int reg;  // port read
    uint8_t expected;
  } cases[] = {
      {"no key, rows driven low", {}, 0xFF, 0x00, 0x00, 0x00, CIA_PRB, 0xFF},
      {"no key, rows high", {}, 0xFF, 0xFF, 0x00, 0x00, CIA_PRB, 0xFF},
      {"row 1 column 2 by row", {{1, 2}}, 0xFF, 0xFD, 0x00, 0x00, CIA_PRB, 0xFB},
      {"row 1 column 2 not selected", {{1, 2}}, 0xFF, 0xFB, 0x00, 0x00, CIA_PRB, 0xFF},
      {"row 1 column 2 by column", {{1, 2}}, 0x00, 0x00, 0xFF, 0xFB, CIA_PRA, 0xFD},
      {"keys pull only input bits of port B", {{1, 2}}, 0xFF, 0xFD, 0x04, 0x04, CIA_PRB, 0xFF},
      // Three corners of a rectangle: the fourth key is not seen (no ghosting).
      {"rectangle, row 2", {{1, 1}, {1, 2}, {2, 1}}, 0xFF, 0xFB, 0x00, 0x00, CIA_PRB, 0xFD},
      {"rectangle, row 1", {{1, 1}, {1, 2}, {2, 1}}, 0xFF, 0xFD, 0x00, 0x00, CIA_PRB, 0xF9},
      {"rectangle, column 2", {{1, 1}, {1, 2}, {2, 1}}, 0x00, 0x00, 0xFF, 0xFB, CIA_PRA, 0xFD},
      {"rectangle, both rows", {{1, 1}, {1, 2}, {2, 1}}, 0xFF, 0xF9, 0x00, 0x00, CIA_PRB, 0xF9},
      // Keys pull port A rows low even on output bits.
      {"port A output bits pulled", {{0, 7}}, 0xFF, 0xFF, 0xFF, 0x7F, CIA_PRA, 0xFE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    for (auto [row, col] : c.keys) keyboard_matrix_press(row, col);
    store1(CIA_DDRA, c.ddra);
    store1(CIA_PRA, c.pra);
    store1(CIA_DDRB, c.ddrb);
    store1(CIA_PRB, c.prb);
    EXPECT_EQ(read1(c.reg), c.expected);
  }
}

TEST_F(CiaC64, Joysticks) {
  // Port 2 fire: port A bit 4 reads 0 whatever PRA holds, and the keys of
  // column 4 pull their rows as if CIA1 drove port B bit 4 low.
  joy_port_value[JOY_PORT_2] = 0x10;
  keyboard_matrix_press(3, 4);
  store1(CIA_DDRA, 0xFF);
  store1(CIA_PRA, 0xFF);
  EXPECT_EQ(read1(CIA_PRA), 0xE7);
  // Port 1 up: port B bit 0 reads 0 even as an output.
  joy_port_value[JOY_PORT_1] = 0x01;
  store1(CIA_DDRB, 0xFF);
  store1(CIA_PRB, 0xFF);
  EXPECT_EQ(read1(CIA_PRB), 0xFE);
  // Port 1 also selects rows: right (bit 3) selects row 3, where the key sits.
  joy_port_value[JOY_PORT_1] = 0x08;
  joy_port_value[JOY_PORT_2] = 0;
  store1(CIA_DDRB, 0x00);
  EXPECT_EQ(read1(CIA_PRB), static_cast<uint8_t>(0xFF & ~0x10 & ~0x08));
}

TEST_F(CiaC64, ExtraKeyRowsOnlyWhenEnabled) {
  keyboard_matrix_press(8, 0);
  cia1_set_extra_key_lines(0xFE);
  EXPECT_EQ(read1(CIA_PRB), 0xFF);
  cia1_enable_extra_keys(1);
  EXPECT_EQ(read1(CIA_PRB), 0xFE);
  cia1_set_extra_key_lines(0xFF);
  EXPECT_EQ(read1(CIA_PRB), 0xFF);
}

TEST_F(CiaC64, LightPenOnEveryChangeOfPb4) {
  store1(CIA_DDRB, 0x10);  // PB4 output, low: 1 -> 0
  store1(CIA_PRB, 0x10);   // 0 -> 1
  store1(CIA_PRB, 0x10);   // unchanged
  store1(CIA_PRB, 0x00);   // 1 -> 0
  EXPECT_EQ(light_pen_clocks, (std::vector<uint32_t>{1000, 1001, 1003}));
}

TEST_F(CiaC64, InterruptWiringAndReadSuppression) {
  // CIA1: IRQ on source 2, stopped by an ICR read in the cycle before the
  // underflow; CIA2: NMI on source 3, not stopped.
  for (int chipno = 1; chipno <= 2; chipno++) {
    SCOPED_TRACE(chipno);
    SetUp();
    auto store = chipno == 1 ? store1 : store2;
    auto read = chipno == 1 ? read1 : read2;
    store(CIA_ICR, 0x81);
    store(CIA_TAL, 5);
    store(CIA_TAH, 0);
    store(CIA_CRA, 0x01);  // applied at 1003: underflows at 1010, 1016, ...
    run_to(1008);
    read(CIA_ICR);  // at 1009
    run_to(1010);
    if (chipno == 1) {
      EXPECT_EQ(source(MAINCPU_SOURCE_CIA1), 0u);
      run_to(1016);
      EXPECT_EQ(source(MAINCPU_SOURCE_CIA1), SOURCE_IRQ);
      EXPECT_EQ(maincpu_int_lines.irq_clk, 1017u);
      read(CIA_ICR);
    } else {
      EXPECT_EQ(source(MAINCPU_SOURCE_CIA2), SOURCE_NMI);
      EXPECT_EQ(maincpu_int_lines.nmi_clk, 1011u);
      EXPECT_EQ(maincpu_int_lines.nnmi, 1);
      // A second source before the ICR read makes no second edge.
      store(CIA_ICR, 0x90);
      cia2_pulse_flag();
      EXPECT_EQ(maincpu_int_lines.nnmi, 1);
      EXPECT_EQ(read(CIA_ICR) & 0x91, 0x91);
      EXPECT_EQ(source(MAINCPU_SOURCE_CIA2), 0u);
    }
  }
}

// A tape read edge reaches CIA1's FLAG: with FLAG enabled the IRQ is raised
// and the ICR reads $90, so a handler's BIT $DC0D / BPL takes it.
TEST_F(CiaC64, TapeEdgeOnCia1FlagSetsBit7) {
  store1(CIA_ICR, 0x90);
  run_to(1100);
  c64_tape_read_edge();
  EXPECT_EQ(source(MAINCPU_SOURCE_CIA1), SOURCE_IRQ);
  EXPECT_EQ(read1(CIA_ICR), 0x90);
  EXPECT_EQ(source(MAINCPU_SOURCE_CIA1), 0u);
}

TEST_F(CiaC64, VideoBankFromCia2PortA) {
  store2(CIA_DDRA, 0x3F);
  store2(CIA_PRA, 0x03);
  EXPECT_EQ(cia2_video_bank(), 0);
  banks_set.clear();
  for (uint8_t v : {uint8_t{0x00}, uint8_t{0x01}, uint8_t{0x02}, uint8_t{0x03}}) {
    store2(CIA_PRA, v);
    EXPECT_EQ(cia2_video_bank(), 3 - v);
    store2(CIA_PRA, v);  // the same value again calls the setter no more
  }
  EXPECT_EQ(banks_set, (std::vector<int>{3, 2, 1, 0}));
}

TEST_F(CiaC64, SerialBusLinesFromCia2PortA) {
  store2(CIA_DDRA, 0x3F);
  store2(CIA_PRA, 0x08);
  EXPECT_EQ(cia2.port_a_out, 0xC8);
  EXPECT_EQ(iecbus_state_ptr()->nodrive_port_a, 0x37);
  EXPECT_EQ(cia2_video_bank(), 3);
  // Without hardware-level drives CLK and DATA read back on bits 6 and 7.
  store2(CIA_PRA, 0x10);
  EXPECT_EQ(iecbus_state_ptr()->nodrive_port_a, 0x2F);
  EXPECT_EQ(read2(CIA_PRA), 0x90);
  store2(CIA_PRA, 0x30);
  EXPECT_EQ(read2(CIA_PRA), 0x30);
  store2(CIA_PRA, 0x00);
  EXPECT_EQ(read2(CIA_PRA), 0xC0);
}

TEST_F(CiaC64, Cia2PortBWithoutCableReadsItsOutputs) {
  store2(CIA_DDRB, 0x0F);
  store2(CIA_PRB, 0x05);
  EXPECT_EQ(read2(CIA_PRB), 0xF5);
  EXPECT_EQ(cia2_register_peek(0xDD01), 0xF5);
}

TEST_F(CiaC64, Cia2SnapshotPutsBankAndBusBackSilently) {
  trel_test::TempDir dir;
  std::string path = dir.file("cia.tsf");
  store2(CIA_DDRA, 0x3F);
  store2(CIA_PRA, 0x12);  // bank 1; ATN released, CLK pulled, DATA released
  snap_file *f = snap_file_create(path.c_str(), 1, 0, "C64");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(cia1_snapshot_save(f), 0);
  ASSERT_EQ(cia2_snapshot_save(f), 0);
  snap_file_close(f);

  store2(CIA_PRA, 0x03);  // bank 0
  uint8_t writer_value = iecbus_state_ptr()->nodrive_port_a;
  banks_set.clear();
  uint8_t major, minor;
  f = snap_file_open(path.c_str(), &major, &minor, "C64");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(cia1_snapshot_load(f), 0);
  EXPECT_EQ(cia2_snapshot_load(f), 0);
  snap_file_close(f);
  EXPECT_EQ(banks_set, std::vector<int>{1});
  EXPECT_EQ(cia2_video_bank(), 1);
  EXPECT_EQ(iecbus_state_ptr()->c64_outputs, 0x10 | 0x80);  // from writer value 0x2D
  EXPECT_EQ(iecbus_state_ptr()->nodrive_port_a, writer_value);  // nothing was written
}

}  // namespace
