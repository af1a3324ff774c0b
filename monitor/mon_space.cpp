// Memory and registers of a space through its link, address resolution and
// ranges, and numbers by the default radix.
#include "monitor/mon.h"
#include "monitor/mon_core.h"

namespace {

constexpr const char *NO_LINK_MESSAGE = "Korvo1541 emulation not supported for this machine.\n";

// The link of a space that can be reached, else the message and nullptr.
monitor_cpu_link *reachable_link(int space) {
  monitor_cpu_link *link = mon_space_link(space);
  if (!link) mon_out("%s", NO_LINK_MESSAGE);
  return link;
}

constexpr int LOCATION_COUNT = 0x10000;

}  // namespace

// The monitor's own accesses never count as watched ones, also when a
// checkpoint's command makes them while the monitor is closed.
uint8_t mon_read(int space, uint32_t location) {
  monitor_cpu_link *link = reachable_link(space);
  if (!link || !link->read) return 0;
  mon_state.own_access++;
  const uint8_t value = link->read(link->bank, location & MON_LOCATION_MASK);
  mon_state.own_access--;
  return value;
}

void mon_write(int space, uint32_t location, uint8_t value) {
  monitor_cpu_link *link = reachable_link(space);
  if (!link || !link->store) return;
  mon_state.own_access++;
  link->store(link->bank, location & MON_LOCATION_MASK, value);
  mon_state.own_access--;
}

int mon_get_register(int space, int reg) {
  monitor_cpu_link *link = reachable_link(space);
  if (!link || !link->registers) return 0;
  const cpu_registers &r = *link->registers;
  switch (reg) {
    case MON_REG_A: return r.a;
    case MON_REG_X: return r.x;
    case MON_REG_Y: return r.y;
    case MON_REG_PC: return static_cast<int>(r.pc & MON_LOCATION_MASK);
    case MON_REG_SP: return r.sp;
    default: return 0;
  }
}

void mon_set_register(int space, int reg, int value) {
  monitor_cpu_link *link = reachable_link(space);
  if (!link || !link->registers) return;
  cpu_registers &r = *link->registers;
  const uint8_t byte = static_cast<uint8_t>(value);
  switch (reg) {
    case MON_REG_A: r.a = byte; break;
    case MON_REG_X: r.x = byte; break;
    case MON_REG_Y: r.y = byte; break;
    case MON_REG_PC:
      r.pc = static_cast<uint32_t>(value) & MON_LOCATION_MASK;
      if (link->pc_changed) link->pc_changed();
      break;
    case MON_REG_SP: r.sp = byte; break;
    default: return;
  }
  mon_note_reg_change(space);
}

mon_addr mon_resolve_address(mon_addr a) {
  if (!mon_addr_is_valid(a)) return mon_dot_address(mon_state.default_space);
  if (mon_addr_space(a) == MON_SPACE_DEFAULT)
    return mon_addr_make(mon_state.default_space, mon_addr_location(a));
  return a;
}

int mon_evaluate_address_range(mon_addr *start, mon_addr *end, bool must_be_range,
                               int default_length) {
  if (!mon_addr_is_valid(*start) || mon_addr_space(*start) != mon_addr_space(*end)) {
    if (must_be_range) return -1;
    // Not a range: the start alone with the default length (an end in
    // another space than the start's is not used).
    *start = mon_resolve_address(*start);
    *end = mon_addr_add(*start, default_length);
    return default_length;
  }
  if (mon_addr_space(*start) == MON_SPACE_DEFAULT) {
    *start = mon_addr_make(mon_state.default_space, mon_addr_location(*start));
    *end = mon_addr_make(mon_state.default_space, mon_addr_location(*end));
  }
  const int s = mon_addr_location(*start);
  const int e = mon_addr_location(*end);
  return e >= s ? e - s + 1 : LOCATION_COUNT - s + e + 1;
}

int mon_number_by_radix(mon_number_guess kind, const char *text) {
  int base = 16;
  switch (mon_state.default_radix) {
    case MON_RADIX_DEC: base = 10; break;
    case MON_RADIX_OCT: base = kind == MON_GUESS_DECIMAL ? 10 : 8; break;
    case MON_RADIX_BIN:
      base = kind == MON_GUESS_BINARY ? 2 : kind == MON_GUESS_OCTAL ? 8 : 10;
      break;
    default: base = 16; break;
  }
  // The longest run of digits valid in the base, wrapping as a signed 32-bit value.
  uint32_t value = 0;
  for (const char *p = text; p && *p; p++) {
    int digit;
    if (*p >= '0' && *p <= '9') digit = *p - '0';
    else if (*p >= 'a' && *p <= 'f') digit = *p - 'a' + 10;
    else if (*p >= 'A' && *p <= 'F') digit = *p - 'A' + 10;
    else break;
    if (digit >= base) break;
    value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
  }
  return static_cast<int>(value);
}
