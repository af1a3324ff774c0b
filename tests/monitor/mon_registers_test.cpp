// The machine-state commands: register display and assignment, goto, the
// number conversion, banks, the default device, side effects, the radix and
// the closing commands.
#include <string>

#include "mon_commands_fixture.h"

namespace {

using mon_test::Commands;

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class State : public Commands {};

// N and Z are not taken from p. N is bit 7 of the field n, and Z is shown set when the field z is
// zero, so n = 0x80 and z = 0 give 1 for both. The column under the dash is 1 in both displays. V,
// D and C come from p, which makes 11101011.
TEST_F(State, RegisterDisplayShowsEachFlagAndTheProcessorPort) {
  computer().registers = cpu_registers{.pc = 0xe5cd, .a = 0x12, .x = 0x34, .y = 0x56, .sp = 0xf3,
                                          .p = CPU_FLAG_V | CPU_FLAG_D | CPU_FLAG_C, .n = 0x80, .z = 0};
  // The 01 column is read from memory address 1, not from the register structure.
  ram()[1] = 0x37;
  mon_print_registers(MON_SPACE_DEFAULT);
  EXPECT_EQ(output(), "  ADDR AC XR YR SP 01 NV-BDIZC\n.;e5cd 12 34 56 f3 37 11101011\n");
  computer().registers.p = CPU_FLAG_B | CPU_FLAG_I;
  // The reverse case: 0x7f has bit 7 clear and z is not zero, so N and Z are both 0. Reading
  // output() above has emptied it, so the next check sees the second display alone.
  computer().registers.n = 0x7f;
  computer().registers.z = 1;
  mon_print_registers(MON_SPACE_COMPUTER);
  EXPECT_EQ(output(), "  ADDR AC XR YR SP 01 NV-BDIZC\n.;e5cd 12 34 56 f3 37 00110100\n");
}

TEST_F(State, RegistersOfTheDefaultSpaceAreAssignedAndNoted) {
  mon_state.default_space = MON_SPACE_DISK9;
  // Values are cut to the register's width: 0x1ff leaves 0xff in A, and 0x12345 leaves 0x2345 in
  // the PC.
  mon_assign_register(MON_REG_A, 0x1ff);
  mon_assign_register(MON_REG_PC, 0x12345);
  mon_assign_register(MON_REG_SP, 0x80);
  EXPECT_EQ(drive9().registers.a, 0xff);
  EXPECT_EQ(drive9().registers.pc, 0x2345u);
  EXPECT_EQ(drive9().registers.sp, 0x80);
  // Three registers were assigned, but only the PC's assignment is passed on as a PC change.
  EXPECT_EQ(drive9().pc_changes, 1);
  // The change is noted for the space that was written; the computer's note must stay clear.
  EXPECT_EQ(mon_take_reg_change(MON_SPACE_DISK9), 1);
  EXPECT_EQ(mon_take_reg_change(MON_SPACE_COMPUTER), 0);
  EXPECT_EQ(output(), "");
}

TEST_F(State, GotoSetsThePcOfTheAddressedSpaceAndClosesTheMonitor) {
  mon_goto(Commands::at(0xc000));
  EXPECT_EQ(computer().registers.pc, 0xc000u);
  EXPECT_EQ(mon_state.exit_request, MON_EXIT_CLOSE);
  // Cleared so that the second goto has to make the request itself.
  mon_state.exit_request = MON_EXIT_NONE;
  mon_goto(Commands::at(0x0500, MON_SPACE_DISK9));
  EXPECT_EQ(drive9().registers.pc, 0x0500u);
  // The address named the drive, so the computer keeps the PC of the first goto.
  EXPECT_EQ(computer().registers.pc, 0xc000u);
  EXPECT_EQ(mon_state.exit_request, MON_EXIT_CLOSE);
  mon_state.exit_request = MON_EXIT_NONE;
}

// The rows sit on both sides of the limits where the width grows. Hexadecimal goes from two digits
// to four at 256, and octal from four to seven at 512, so 511 is 0777 and 512 is 0001000. Binary
// shows 8 bits up to 255, 12 bits for 256 to 768, and 16 bits for 4096.
TEST_F(State, ConversionPrintsFourBasesWithWidthsByMagnitude) {
  const struct {
    int value;
    const char *expected;
  } cases[] = {
      {768, "+768\n$0300\n0001400\n0011 00000000\n"},
      {0, "+0\n$00\n0000\n00000000\n"},
      {255, "+255\n$ff\n0377\n11111111\n"},
      {256, "+256\n$0100\n0400\n0001 00000000\n"},
      {511, "+511\n$01ff\n0777\n0001 11111111\n"},
      {512, "+512\n$0200\n0001000\n0010 00000000\n"},
      {4096, "+4096\n$1000\n0010000\n00010000 00000000\n"},
  };
  for (const auto &c : cases) {
    mon_print_convert(c.value);
    EXPECT_EQ(output(), c.expected) << c.value;
  }
}

TEST_F(State, BankCommandListsSetsAndRefuses) {
  mon_bank_command(MON_SPACE_DEFAULT, nullptr);
  EXPECT_EQ(output(), "Available banks (some may be equivalent to others):\nram\tio\t\n");
  mon_bank_command(MON_SPACE_COMPUTER, "io");
  EXPECT_EQ(computer().link.bank, mon_test::BANK_IO);
  mon_read(MON_SPACE_COMPUTER, 0x1000);
  EXPECT_EQ(computer().read_banks.back(), mon_test::BANK_IO) << "later reads use the bank";
  // Bank names are case-sensitive. A refused name leaves the bank chosen before in place.
  mon_bank_command(MON_SPACE_DEFAULT, "IO");
  EXPECT_EQ(output(), "Unknown bank name `IO'\n");
  EXPECT_EQ(computer().link.bank, mon_test::BANK_IO);
  // The drives refuse both listing and choosing; the output is read once after the two calls, so
  // it holds the message twice.
  mon_bank_command(MON_SPACE_DISK9, nullptr);
  mon_bank_command(MON_SPACE_DISK8, "ram");
  EXPECT_EQ(output(), "Banks not available in this memspace\nBanks not available in this memspace\n");
}

TEST_F(State, DeviceSideEffectsAndRadix) {
  mon_device_command(MON_SPACE_DISK8);
  EXPECT_EQ(output(), "Setting default device to `Disk8'\n");
  EXPECT_EQ(mon_state.default_space, MON_SPACE_DISK8);
  mon_device_command(MON_SPACE_COMPUTER);
  EXPECT_EQ(output(), "Setting default device to `Computer'\n");

  const struct {
    int mode;
    const char *shown;
  } sidefx[] = {{MON_SIDEFX_OFF, "disabled"}, {MON_SIDEFX_TOGGLE, "enabled"},
                {MON_SIDEFX_TOGGLE, "disabled"}, {MON_SIDEFX_ON, "enabled"}};
  // The order of the rows matters, since a toggle acts on the state the row before left. Setting
  // prints nothing, so the output is just the line from the show call.
  for (const auto &s : sidefx) {
    mon_sidefx_command(s.mode);
    mon_sidefx_command(MON_SIDEFX_SHOW);
    EXPECT_EQ(output(), std::string("I/O side effects are ") + s.shown + "\n");
  }

  const struct {
    int radix;
    const char *name;
  } radixes[] = {{MON_RADIX_DEC, "Decimal"}, {MON_RADIX_OCT, "Octal"}, {MON_RADIX_BIN, "Binary"},
                 {MON_RADIX_HEX, "Hexadecimal"}, {7, "Unknown"}};
  // A radix outside the known four, such as 7, is stored as given and only named "Unknown" when
  // shown.
  for (const auto &r : radixes) {
    mon_radix_command(r.radix);
    mon_radix_command(MON_RADIX_SHOW);
    EXPECT_EQ(output(), std::string("Default radix is ") + r.name + "\n");
  }
  // The last row left 7 as the radix, so a usable one is put back.
  mon_state.default_radix = MON_RADIX_HEX;
}

TEST_F(State, ExitAndQuitRequestTheirClosing) {
  mon_exit_command();
  EXPECT_EQ(mon_state.exit_request, MON_EXIT_CLOSE);
  // The earlier request is still standing here, so this also shows that quitting replaces it.
  mon_quit_command();
  EXPECT_EQ(mon_state.exit_request, MON_EXIT_QUIT);
  mon_state.exit_request = MON_EXIT_NONE;
}

}  // namespace
