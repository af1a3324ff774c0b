// The monitor's state, the names of spaces and registers, set-up, and each
// space's link, dot address, mode word and register-changed flag.
#include "monitor/mon.h"
#include "monitor/mon_commands.h"
#include "monitor/mon_core.h"
#include "monitor/mon_watch.h"

// Indexed by space number; the last row serves MON_SPACE_INVALID.
const char *const mon_space_long_names[MON_SPACE_COUNT] = {"Default", "Computer", "Disk8", "Disk9",
                                                          "<<Invalid>>"};
const char *const mon_space_prompt_names[MON_SPACE_COUNT] = {"default", "C", "8", "9", "-"};
const char *const mon_register_names[MON_REGISTER_COUNT] = {"A", "X", "Y", "PC", "SP"};

mon_global_state mon_state;

namespace {

struct space_state {
  monitor_cpu_link *link;  // nullptr: a drive that is not there
  mon_addr dot;
  uint32_t mode;  // MON_MODE_* bits
  int reg_changed;
};

// Indexed directly by space number. Element 0 belongs to no CPU, as the default space has to be
// resolved to a real one first.
space_state spaces[MON_SPACES];

// The bounds check the accessors below make before indexing spaces: 0 (default) and 4 (invalid)
// fail it, and the accessors then do nothing or return a neutral value.
bool is_cpu_space(int space) { return space >= MON_FIRST_SPACE && space <= MON_LAST_SPACE; }

}  // namespace

void mon_setup(monitor_cpu_link *main_cpu, monitor_cpu_link *drive8, monitor_cpu_link *drive9) {
  mon_state.sidefx = 1;
  mon_state.default_radix = MON_RADIX_HEX;
  mon_state.default_space = MON_SPACE_COMPUTER;
  mon_state.caller_space = MON_SPACE_COMPUTER;
  mon_state.step_count = 0;
  mon_state.call_depth = 0;
  mon_state.next_flag = 0;
  mon_state.next_checkpoint = 1;
  mon_state.asm_mode = 0;
  mon_state.asm_address = MON_ADDR_INVALID;
  mon_state.load_pending = 0;
  mon_state.store_pending = 0;
  mon_state.exit_request = MON_EXIT_NONE;
  mon_forget_last_line();
  // The position in this list is the space number, hence the leading nullptr for space 0.
  monitor_cpu_link *links[MON_SPACES] = {nullptr, main_cpu, drive8, drive9};
  for (int space = MON_FIRST_SPACE; space <= MON_LAST_SPACE; space++) {
    // Replaces the whole record, so earlier mode bits and the change flag are lost. The dot starts
    // at location 0 of its own space, 0x20000 for space 2.
    spaces[space] = space_state{.link = links[space],
                                .dot = mon_addr_make(space, 0),
                                .mode = 0,
                                .reg_changed = 0};
    mon_load_queue[space].count = 0;
    mon_store_queue[space].count = 0;
    mon_clear_labels(space);
  }
}

monitor_cpu_link *mon_space_link(int space) {
  return is_cpu_space(space) ? spaces[space].link : nullptr;
}

// Reading consumes the flag: a second call gives 0 until mon_note_reg_change sets it again.
int mon_take_reg_change(int space) {
  if (!is_cpu_space(space)) return 0;
  const int changed = spaces[space].reg_changed;
  spaces[space].reg_changed = 0;
  return changed;
}

void mon_note_reg_change(int space) {
  if (is_cpu_space(space)) spaces[space].reg_changed = 1;
}

void mon_set_caller_space(int space) {
  if (is_cpu_space(space)) mon_state.caller_space = space;
}

mon_addr mon_dot_address(int space) {
  return is_cpu_space(space) ? spaces[space].dot : MON_ADDR_INVALID;
}

void mon_set_dot_address(int space, mon_addr address) {
  // Only the location is taken from the address, so a dot stays in its own space: 0x1C000 set for
  // space 2 is stored as 0x2C000.
  if (is_cpu_space(space)) spaces[space].dot = mon_addr_make(space, mon_addr_location(address));
}

uint32_t mon_space_mode(int space) { return is_cpu_space(space) ? spaces[space].mode : 0; }

void mon_space_mode_set(int space, uint32_t bits) {
  if (!is_cpu_space(space)) return;
  spaces[space].mode |= bits;
  monitor_cpu_link *link = spaces[space].link;
  // The mode bits are stored before the request is raised. For an absent drive they are still
  // recorded, but there is no CPU to ask.
  if (link && link->int_lines) interrupt_request(link->int_lines, PENDING_MONITOR);
}

void mon_space_mode_clear(int space, uint32_t bits) {
  if (!is_cpu_space(space)) return;
  spaces[space].mode &= ~bits;
  monitor_cpu_link *link = spaces[space].link;
  // The request is shared by all mode bits, so it is withdrawn only once none is left: clearing
  // 0x04 from 0x05 leaves 0x01 and the request stands. The mask leaves other pending bits alone.
  if (spaces[space].mode == 0 && link && link->int_lines)
    link->int_lines->pending &= ~PENDING_MONITOR;
}
