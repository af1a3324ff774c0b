// VIA registers, interrupt flag and enable rules, the control-line inputs and
// the CA2/CB2 handshake and pulse outputs with their clearing on port access,
// reset, and the table of the drives' instances.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "via_rig.h"

using via_test::chip;
using via_test::Rig;

namespace {

uint8_t read(int reg) { return via_register_read(&chip, static_cast<uint32_t>(reg)); }
uint8_t peek(int reg) { return via_register_peek(&chip, static_cast<uint32_t>(reg)); }
void store(int reg, uint8_t value) { via_register_store(&chip, static_cast<uint32_t>(reg), value); }

TEST(Via, InstanceTable) {
  struct Row {
    const char *name;
    int drive;
    const char *t1, *t2;
    int source;
  };
  const Row rows[] = {
      {"VIA1D0", 0, "Drive0Via1T1", "Drive0Via1T2", 3},
      {"VIA1D1", 1, "Drive1Via1T1", "Drive1Via1T2", 3},
      {"VIA2D0", 0, "Drive0Via2T1", "Drive0Via2T2", 11},
      {"VIA2D1", 1, "Drive2Via2T1", "Drive2Via2T2", 11},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const via_instance_row *found = via_instance_find(row.name);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->drive, row.drive);
    EXPECT_STREQ(found->timer1_name, row.t1);
    EXPECT_STREQ(found->timer2_name, row.t2);
    EXPECT_EQ(found->int_source, row.source);
    Rig r(row.name);
    EXPECT_STREQ(r.wiring.module_name, row.name);
    EXPECT_STREQ(chip.t1_alarm.name, row.t1);
    EXPECT_STREQ(chip.t2_alarm.name, row.t2);
    r.store_at(1000, VIA_IER, 0x82);
    via_signal_line(&chip, VIA_SIG_CA1, 0);
    EXPECT_EQ(interrupt_source_irq(&r.lines, row.source), SOURCE_IRQ);
  }
  EXPECT_EQ(via_instance_find("VIA3D0"), nullptr);
  EXPECT_EQ(via_instance_find(nullptr), nullptr);
  via_wiring w{};
  EXPECT_EQ(via_wiring_make(&w, "CIA1", {}, {}, nullptr, nullptr), -1);
}

TEST(Via, RegistersAddressedByTheLowFourBits) {
  Rig r;
  store(0x1C03, 0xF0);  // DDRA through a mirror
  EXPECT_EQ(read(0x03), 0xF0);
  EXPECT_EQ(read(0x1833), 0xF0);
}

// A store to register 15 writes register 1 too, and the reverse; only
// register 1 tells the port code it was the handshake register.
TEST(Via, PortAStoresWriteBothRegisters) {
  Rig r;
  r.store_at(1000, VIA_DDRA, 0x0F);
  r.store_at(1001, VIA_PRA_NHS, 0x05);
  EXPECT_EQ(chip.regs[VIA_PRA], 0x05);
  r.store_at(1002, VIA_PRA, 0x0A);
  EXPECT_EQ(chip.regs[VIA_PRA_NHS], 0x0A);
  ASSERT_EQ(r.port_a_values.size(), 3u);
  EXPECT_EQ(r.port_a_values[0].value, 0xF0);
  EXPECT_FALSE(r.port_a_values[0].is_ora);
  EXPECT_EQ(r.port_a_values[1].value, 0xF5);
  EXPECT_FALSE(r.port_a_values[1].is_ora);
  EXPECT_EQ(r.port_a_values[2].value, 0xFA);
  EXPECT_TRUE(r.port_a_values[2].is_ora);
  EXPECT_EQ(chip.pa_out, 0xFA);
  r.port_a_in = 0x30;
  EXPECT_EQ(read(VIA_PRA), 0x3A);
  EXPECT_EQ(chip.pa_in, 0x3A);
}

// Port B output is NOT DDRB OR ORB, given with the previous output; a read
// merges the inputs under DDRB with ORB.
TEST(Via, PortBOutputAndInput) {
  Rig r;
  r.store_at(1000, VIA_PRB, 0x55);
  r.store_at(1001, VIA_DDRB, 0x0F);
  ASSERT_EQ(r.port_b_values.size(), 2u);
  EXPECT_EQ(r.port_b_values[0], std::make_pair(uint8_t{0xFF}, uint8_t{0xFF}));
  EXPECT_EQ(r.port_b_values[1], std::make_pair(uint8_t{0xF5}, uint8_t{0xFF}));
  EXPECT_EQ(chip.pb_out, 0xF5);
  r.port_b_in = 0xA0;
  EXPECT_EQ(read(VIA_PRB), 0xA5);
  EXPECT_EQ(chip.pb_in, 0xA0);
}

// The port code may change the PCR value kept (the control outputs follow
// the value stored) and the merged port B value (the PB7 timer output comes after).
TEST(Via, PortCodeAdjustsThePcrAndPortB) {
  Rig r;
  r.pcr_or = 0x22;
  r.store_at(1000, VIA_PCR, 0xCC);
  EXPECT_EQ(chip.ca2_state, 0);
  EXPECT_EQ(chip.cb2_state, 0);
  EXPECT_EQ(read(VIA_PCR), 0xEE);
  r.port_b_and = 0x7C;
  r.store_at(1001, VIA_ACR, 0xC0);
  r.store_at(1002, VIA_T1LL, 0x05);
  r.store_at(1003, VIA_T1CH, 0x00);
  EXPECT_EQ(r.read_at(1004, VIA_PRB), 0x7C);
  EXPECT_EQ(r.read_at(1003 + 7, VIA_PRB), 0xFC);
}

TEST(Via, IfrAndIerRules) {
  Rig r;
  // IER: bit 7 set enables the named bits, clear disables them; reads with bit 7 set.
  store(VIA_IER, 0x82);
  EXPECT_EQ(read(VIA_IER), 0x82);
  store(VIA_IER, 0xE0);
  EXPECT_EQ(read(VIA_IER), 0xE2);
  store(VIA_IER, 0x02);
  EXPECT_EQ(read(VIA_IER), 0xE0);
  store(VIA_IER, 0x7F);
  EXPECT_EQ(read(VIA_IER), 0x80);
  // IFR bit 7 only while an enabled flag is set.
  via_signal_line(&chip, VIA_SIG_CA1, 0);
  via_signal_line(&chip, VIA_SIG_CB1, 0);
  EXPECT_EQ(read(VIA_IFR), 0x12);
  EXPECT_FALSE(r.irq());
  store(VIA_IER, 0x90);
  EXPECT_EQ(read(VIA_IFR), 0x92);
  EXPECT_TRUE(r.irq());
  // A store to the IFR clears the bits written as 1; 0x7F clears every flag.
  store(VIA_IFR, 0x10);
  EXPECT_EQ(read(VIA_IFR), 0x02);
  EXPECT_FALSE(r.irq());
  store(VIA_IER, 0x82);
  EXPECT_TRUE(r.irq());
  store(VIA_IFR, 0x7F);
  EXPECT_EQ(read(VIA_IFR), 0x00);
  EXPECT_FALSE(r.irq());
  EXPECT_EQ(r.lines.nirq, 0);
}

struct LineCase {
  const char *name;
  uint8_t pcr;
  int line;
  int level;
  int32_t flag;  // expected IFR bits afterwards
};

TEST(Via, ControlLineInputs) {
  const LineCase cases[] = {
      {"CA1 falling, level 0", 0x00, VIA_SIG_CA1, 0, VIA_IM_CA1},
      {"CA1 falling, level 1", 0x00, VIA_SIG_CA1, 1, 0},
      {"CA1 rising, level 1", 0x01, VIA_SIG_CA1, 1, VIA_IM_CA1},
      {"CA1 rising, level 0", 0x01, VIA_SIG_CA1, 0, 0},
      {"CA2 input falling", 0x00, VIA_SIG_CA2, 0, VIA_IM_CA2},
      {"CA2 input falling, level 1", 0x00, VIA_SIG_CA2, 1, 0},
      {"CA2 input rising", 0x04, VIA_SIG_CA2, 1, VIA_IM_CA2},
      {"CA2 independent rising", 0x06, VIA_SIG_CA2, 1, VIA_IM_CA2},
      {"CA2 output ignores the line", 0x0E, VIA_SIG_CA2, 0, 0},
      {"CB1 falling", 0x00, VIA_SIG_CB1, 0, VIA_IM_CB1},
      {"CB1 rising, level 0", 0x10, VIA_SIG_CB1, 0, 0},
      {"CB1 rising", 0x10, VIA_SIG_CB1, 1, VIA_IM_CB1},
      {"CB2 input falling", 0x00, VIA_SIG_CB2, 0, VIA_IM_CB2},
      {"CB2 input rising, level 0", 0x40, VIA_SIG_CB2, 0, 0},
      {"CB2 input rising", 0x40, VIA_SIG_CB2, 1, VIA_IM_CB2},
      {"CB2 output ignores the line", 0x80, VIA_SIG_CB2, 0, 0},
      {"another line number", 0x00, 4, 0, 0},
  };
  for (const LineCase &c : cases) {
    SCOPED_TRACE(c.name);
    Rig r;
    store(VIA_PCR, c.pcr);
    store(VIA_IER, 0xFF);
    via_signal_line(&chip, c.line, c.level);
    EXPECT_EQ(chip.ifr, c.flag);
    EXPECT_EQ(r.irq(), c.flag != 0);
  }
}

// Which port accesses clear the control-line flags: register 1 clears CA1
// and CA2 (not an independent CA2), register 0 CB1 and CB2 likewise,
// register 15 nothing.
enum class Access { read, store, peek };

struct ClearCase {
  const char *name;
  uint8_t pcr;
  Access access;
  int reg;
  int32_t left;  // of all four flags set
};

TEST(Via, PortAccessClearsTheControlLineFlags) {
  constexpr int32_t all = VIA_IM_CA1 | VIA_IM_CA2 | VIA_IM_CB1 | VIA_IM_CB2;
  const ClearCase cases[] = {
      {"read ORA", 0x00, Access::read, VIA_PRA, VIA_IM_CB1 | VIA_IM_CB2},
      {"store ORA", 0x00, Access::store, VIA_PRA, VIA_IM_CB1 | VIA_IM_CB2},
      {"read ORA, CA2 independent", 0x02, Access::read, VIA_PRA,
       VIA_IM_CA2 | VIA_IM_CB1 | VIA_IM_CB2},
      {"read ORA, CA2 output", 0x0E, Access::read, VIA_PRA, VIA_IM_CB1 | VIA_IM_CB2},
      {"read ORA without handshake", 0x00, Access::read, VIA_PRA_NHS, all},
      {"store ORA without handshake", 0x00, Access::store, VIA_PRA_NHS, all},
      {"read ORB", 0x00, Access::read, VIA_PRB, VIA_IM_CA1 | VIA_IM_CA2},
      {"store ORB", 0x00, Access::store, VIA_PRB, VIA_IM_CA1 | VIA_IM_CA2},
      {"store ORB, CB2 independent", 0x20, Access::store, VIA_PRB,
       VIA_IM_CA1 | VIA_IM_CA2 | VIA_IM_CB2},
      {"peek ORA", 0x00, Access::peek, VIA_PRA, all},
      {"peek ORB", 0x00, Access::peek, VIA_PRB, all},
  };
  for (const ClearCase &c : cases) {
    SCOPED_TRACE(c.name);
    Rig r;
    store(VIA_PCR, c.pcr);
    chip.ifr = all;
    store(VIA_IER, 0xFF);
    if (c.access == Access::peek)
      peek(c.reg);
    else if (c.access == Access::store)
      store(c.reg, 0x00);
    else
      read(c.reg);
    EXPECT_EQ(chip.ifr, c.left);
  }
}

// CA2 and CB2 as handshake and pulse outputs: a port access takes the line
// low (port A read or store, port B store only), the active CA1 or CB1 edge
// brings a handshake output back high; the manual modes set it at the PCR store.
struct OutputCase {
  const char *name;
  uint8_t pcr;
  bool port_a;
  bool is_store;
  int reg;
  int32_t after_access;
  int32_t after_edge;
};

TEST(Via, Ca2Cb2HandshakeAndPulseOutputs) {
  const OutputCase cases[] = {
      {"CA2 handshake, read ORA", 0x08, true, false, VIA_PRA, 0, 1},
      {"CA2 handshake, store ORA", 0x08, true, true, VIA_PRA, 0, 1},
      {"CA2 handshake, read register 15", 0x08, true, false, VIA_PRA_NHS, 1, 1},
      {"CA2 handshake, store register 15", 0x08, true, true, VIA_PRA_NHS, 1, 1},
      {"CA2 handshake, rising CA1", 0x09, true, false, VIA_PRA, 0, 1},
      {"CA2 pulse, store ORA", 0x0A, true, true, VIA_PRA, 0, 0},
      {"CA2 input, read ORA", 0x00, true, false, VIA_PRA, 1, 1},
      {"CB2 handshake, store ORB", 0x80, false, true, VIA_PRB, 0, 1},
      {"CB2 handshake, read ORB", 0x80, false, false, VIA_PRB, 1, 1},
      {"CB2 handshake, rising CB1", 0x90, false, true, VIA_PRB, 0, 1},
      {"CB2 pulse, store ORB", 0xA0, false, true, VIA_PRB, 0, 0},
  };
  for (const OutputCase &c : cases) {
    SCOPED_TRACE(c.name);
    Rig r;
    store(VIA_PCR, c.pcr);
    const int32_t &state = c.port_a ? chip.ca2_state : chip.cb2_state;
    ASSERT_EQ(state, 1);
    if (c.is_store)
      store(c.reg, 0x00);
    else
      read(c.reg);
    EXPECT_EQ(state, c.after_access);
    const int edge_level = (c.pcr & (c.port_a ? VIA_PCR_CA1_RISING : VIA_PCR_CB1_RISING)) ? 1 : 0;
    via_signal_line(&chip, c.port_a ? VIA_SIG_CA1 : VIA_SIG_CB1, edge_level ^ 1);
    EXPECT_EQ(state, c.after_access) << "the inactive edge";
    via_signal_line(&chip, c.port_a ? VIA_SIG_CA1 : VIA_SIG_CB1, edge_level);
    EXPECT_EQ(state, c.after_edge);
  }
}

TEST(Via, ManualOutputsSetByThePcrStore) {
  Rig r;
  const struct {
    uint8_t pcr;
    int32_t ca2, cb2;
  } cases[] = {{0xCC, 0, 0}, {0xEE, 1, 1}, {0xCE, 1, 0}, {0xEC, 0, 1}, {0x00, 1, 1}};
  for (const auto &c : cases) {
    store(VIA_PCR, c.pcr);
    EXPECT_EQ(chip.ca2_state, c.ca2) << int{c.pcr};
    EXPECT_EQ(chip.cb2_state, c.cb2) << int{c.pcr};
    EXPECT_EQ(read(VIA_PCR), c.pcr);
  }
}

// A peek gives a read's value and leaves the flags and the handshake alone.
TEST(Via, PeekHasNoSideEffects) {
  Rig r;
  r.store_at(1000, VIA_PCR, 0x08);
  r.store_at(1001, VIA_T1LL, 0x10);
  r.store_at(1002, VIA_T1CH, 0x00);
  r.store_at(1003, VIA_T2CL, 0x10);
  r.store_at(1004, VIA_T2CH, 0x00);
  r.run_to(1100);
  via_signal_line(&chip, VIA_SIG_CA1, 0);
  const int32_t flags = chip.ifr;
  EXPECT_EQ(flags, VIA_IM_CA1 | VIA_IM_T1 | VIA_IM_T2);
  chip.pb_in = 0x42;
  r.port_b_in = 0x00;
  for (int reg = 0; reg < 16; reg++) peek(reg);
  EXPECT_EQ(chip.ifr, flags);
  EXPECT_EQ(chip.ca2_state, 1);
  EXPECT_EQ(chip.pb_in, 0x42);
  EXPECT_EQ(peek(VIA_IFR), 0x00 | flags);
}

TEST(Via, ResetState) {
  Rig r;
  for (int reg : {VIA_DDRA, VIA_DDRB, VIA_PRA, VIA_PRB, VIA_T1LL, VIA_T1LH, VIA_T2CL, VIA_SR,
                  VIA_ACR, VIA_PCR})
    store(reg, 0x5A);
  store(VIA_T1CH, 0x01);
  store(VIA_T2CH, 0x01);
  store(VIA_IER, 0xFF);
  via_signal_line(&chip, VIA_SIG_CA1, 0);
  ASSERT_TRUE(r.irq());
  const int resets = r.resets;
  via_reset_state(&chip);
  EXPECT_EQ(r.resets, resets + 1);
  EXPECT_FALSE(r.irq());
  EXPECT_EQ(r.lines.nirq, 0);
  const uint8_t expect[16] = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x5A, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(chip.regs, expect, sizeof expect), 0);
  for (int reg : {VIA_DDRA, VIA_DDRB, VIA_T1LL, VIA_T1LH, VIA_ACR, VIA_PCR, VIA_SR})
    EXPECT_EQ(read(reg), expect[reg]) << reg;
  EXPECT_EQ(read(VIA_IFR), 0);
  EXPECT_EQ(read(VIA_IER), 0x80);
  EXPECT_EQ(chip.t1_alarm_clk, 0u);
  EXPECT_EQ(chip.t2_alarm_clk, 0u);
  EXPECT_EQ(chip.t1_alarm.pending_idx, -1);
  EXPECT_EQ(chip.t2_alarm.pending_idx, -1);
  EXPECT_EQ(chip.pa_out, 0xFF);
  EXPECT_EQ(chip.pb_out, 0xFF);
  EXPECT_EQ(chip.ca2_state, 1);
  EXPECT_EQ(chip.cb2_state, 1);
  EXPECT_NE(chip.log, LOG_NONE);
}

}  // namespace
