// The machine-state commands: the register display and assignment, goto, the
// number conversion, banks, the default device, side effects, the default
// radix, and the commands that close the monitor.
#include "monitor/mon.h"
#include "monitor/mon_commands.h"
#include "monitor/mon_core.h"

namespace {

constexpr uint16_t PROCESSOR_PORT = 0x0001;  // shown in the register display's "01" column
constexpr int BYTE_LIMIT = 256;
constexpr int OCTAL_SHORT_LIMIT = 512;
constexpr int BINARY_SHORT_LIMIT = 4096;
constexpr int BINARY_DIGITS_BYTE = 8;
constexpr int BINARY_DIGITS_SHORT = 12;
constexpr int BINARY_DIGITS_WORD = 16;
constexpr int BINARY_GAP_AFTER_WEIGHT = 8;  // a blank after the digit of weight 256

// Reduces a masked bit to 0 or 1, so that each flag prints as one digit under its letter.
int bit_of(uint8_t value, uint8_t mask) { return (value & mask) ? 1 : 0; }

// Indexed by the default radix, in the order of the "HDOB" letters that the scanner numbers 1 to
// 4; entry 0 serves a value outside that range.
const char *const radix_names[] = {"Unknown", "Hexadecimal", "Decimal", "Octal", "Binary"};

}  // namespace

void mon_print_registers(int space) {
  if (space == MON_SPACE_DEFAULT) space = mon_state.default_space;
  const int pc = mon_get_register(space, MON_REG_PC);
  const int a = mon_get_register(space, MON_REG_A);
  const int x = mon_get_register(space, MON_REG_X);
  const int y = mon_get_register(space, MON_REG_Y);
  const int sp = mon_get_register(space, MON_REG_SP);
  const uint8_t port = mon_read(space, PROCESSOR_PORT);
  const monitor_cpu_link *link = mon_space_link(space);
  // N and Z are not read from the status byte: N is a bit of r.n, and Z counts as set when r.z is
  // 0. Without registers to read, the zeroed copy therefore shows Z as 1.
  const cpu_registers r = link && link->registers ? *link->registers : cpu_registers{};
  mon_out("  ADDR AC XR YR SP 01 NV-BDIZC\n");
  mon_out(".;%04x %02x %02x %02x %02x %02x %d%d%c%d%d%d%d%d\n", pc, a, x, y, sp, port,
          bit_of(r.n, CPU_FLAG_N), bit_of(r.p, CPU_FLAG_V), '1', bit_of(r.p, CPU_FLAG_B),
          bit_of(r.p, CPU_FLAG_D), bit_of(r.p, CPU_FLAG_I), r.z == 0 ? 1 : 0, bit_of(r.p, CPU_FLAG_C));
}

void mon_assign_register(int reg, int value) {
  // mon_set_register narrows further for the byte registers: 0x1234 leaves 0x34 in A, while the PC
  // takes all 16 bits.
  mon_set_register(mon_state.default_space, reg, value & 0xffff);
}

void mon_goto(mon_addr address) {
  // Must come before the space is taken from the address: an invalid address becomes the dot
  // address, and one without a space gets the default space.
  address = mon_resolve_address(address);
  mon_set_register(mon_addr_space(address), MON_REG_PC, mon_addr_location(address));
  mon_state.exit_request = MON_EXIT_CLOSE;
}

// 300 prints as +300, $012c, 0454 and 0001 00101100. A negative value fails the lower bound of
// each test and takes the wide form.
void mon_print_convert(int value) {
  mon_out("+%d\n", value);
  mon_out(value >= 0 && value < BYTE_LIMIT ? "$%02x\n" : "$%04x\n", value);
  mon_out(value >= 0 && value < OCTAL_SHORT_LIMIT ? "0%03o\n" : "0%06o\n", value);
  const int digits = value >= 0 && value < BYTE_LIMIT           ? BINARY_DIGITS_BYTE
                     : value >= 0 && value < BINARY_SHORT_LIMIT ? BINARY_DIGITS_SHORT
                                                                : BINARY_DIGITS_WORD;
  // Eight digits start at bit 7, below the gap, so a byte prints unbroken.
  for (int bit = digits - 1; bit >= 0; bit--) {
    mon_out("%c", (static_cast<unsigned>(value) >> bit) & 1 ? '1' : '0');
    if (bit == BINARY_GAP_AFTER_WEIGHT) mon_out(" ");
  }
  mon_out("\n");
}

void mon_bank_command(int space, const char *bank_name) {
  if (space == MON_SPACE_DEFAULT) space = mon_state.default_space;
  monitor_cpu_link *link = mon_space_link(space);
  if (!link || !link->bank_names || !link->bank_number) {
    mon_out("Banks not available in this memspace\n");
    return;
  }
  if (bank_name) {
    const int bank = link->bank_number(bank_name);
    if (bank < 0) {
      mon_out("Unknown bank name `%s'\n", bank_name);
      return;
    }
    // mon_read and mon_write pass this bank with each access, so the choice holds for later
    // commands on the space. An unknown name has returned above and leaves it unchanged.
    link->bank = bank;
    return;
  }
  mon_out("Available banks (some may be equivalent to others):\n");
  for (const char **name = link->bank_names(); name && *name; name++) mon_out("%s\t", *name);
  mon_out("\n");
}

void mon_device_command(int space) {
  // Checked first because the space indexes the table of names.
  if (space < MON_SPACE_COMPUTER || space > MON_SPACE_DISK9) return;
  mon_out("Setting default device to `%s'\n", mon_space_long_names[space]);
  mon_state.default_space = space;
}

void mon_sidefx_command(int mode) {
  switch (mode) {
    case MON_SIDEFX_ON: mon_state.sidefx = 1; break;
    case MON_SIDEFX_OFF: mon_state.sidefx = 0; break;
    case MON_SIDEFX_TOGGLE: mon_state.sidefx = !mon_state.sidefx; break;
    default: mon_out("I/O side effects are %s\n", mon_state.sidefx ? "enabled" : "disabled"); break;
  }
}

void mon_radix_command(int radix) {
  if (radix != MON_RADIX_SHOW) {
    mon_state.default_radix = radix;
    return;
  }
  const int r = mon_state.default_radix;
  // The radix is stored above without a check, so the index is bounded here.
  mon_out("Default radix is %s\n", radix_names[r >= 1 && r <= 4 ? r : 0]);
}

void mon_exit_command() { mon_state.exit_request = MON_EXIT_CLOSE; }

void mon_quit_command() { mon_state.exit_request = MON_EXIT_QUIT; }
