// Checkpoints: break, trace and watch points with their conditions, ignore
// counts and commands; the lists of each space and the walk the CPU loops call.
//
// A checkpoint deleted while the walk is handling a hit (by a command attached
// to a checkpoint) is unlinked at once and freed when the walk is over, so the
// walk never follows a freed entry.
#include <cstdlib>
#include <cstring>

#include "monitor/mon.h"
#include "monitor/mon_asm.h"
#include "monitor/mon_core.h"
#include "monitor/mon_watch.h"

namespace {

struct checkpoint_entry {
  int number;
  mon_addr start;
  mon_addr end;
  bool trace;
  bool disabled;
  bool load;
  bool store;
  int hit_count;
  int ignore_count;
  cond_node *condition;
  char *command;
  checkpoint_entry *doomed_next;  // deleted while a walk was running: freed when it ends
};

// One link of a list; the lists own their links, the entries are shared by a
// watchpoint's two lists.
struct list_link {
  checkpoint_entry *entry;  // nullptr once unlinked during a walk
  list_link *next;
  list_link *doomed_next;
};

list_link *lists[MON_SPACES][MON_LIST_COUNT];

int walk_depth = 0;  // walks in progress
// What was deleted during a walk, freed when the last walk ends.
checkpoint_entry *doomed_entries = nullptr;
list_link *doomed_links = nullptr;

void free_entry(checkpoint_entry *cp) {
  mon_condition_free(cp->condition);
  std::free(cp->command);
  delete cp;
}

bool range_holds(const checkpoint_entry *cp, uint16_t location) {
  const uint16_t start = mon_addr_location(cp->start);
  const uint16_t end = mon_addr_location(cp->end);
  if (end >= start) return location >= start && location <= end;
  return location >= start || location <= end;
}

void list_insert(list_link **head, checkpoint_entry *cp) {
  const uint16_t start = mon_addr_location(cp->start);
  list_link **at = head;
  while (*at && mon_addr_location((*at)->entry->start) <= start) at = &(*at)->next;
  *at = new list_link{.entry = cp, .next = *at, .doomed_next = nullptr};
}

// Unlinks the entry from the list; its link is freed now or, during a walk, later.
bool list_remove(list_link **head, const checkpoint_entry *cp) {
  for (list_link **at = head; *at; at = &(*at)->next) {
    if ((*at)->entry != cp) continue;
    list_link *gone = *at;
    *at = gone->next;
    if (walk_depth > 0) {
      // The walk may hold this link as its next one: it keeps its own next.
      gone->entry = nullptr;
      gone->doomed_next = doomed_links;
      doomed_links = gone;
    } else {
      delete gone;
    }
    return true;
  }
  return false;
}

checkpoint_entry *find_checkpoint(int number) {
  for (int space = MON_FIRST_SPACE; space <= MON_LAST_SPACE; space++)
    for (int list = 0; list < MON_LIST_COUNT; list++)
      for (list_link *l = lists[space][list]; l; l = l->next)
        if (l->entry && l->entry->number == number) return l->entry;
  return nullptr;
}

checkpoint_entry *find_or_report(int number) {
  checkpoint_entry *cp = find_checkpoint(number);
  if (!cp) mon_out("#%d not a valid breakpoint\n", number);
  return cp;
}

void print_checkpoint(const checkpoint_entry *cp) {
  const char *kind = cp->trace ? "TRACE: " : (cp->load || cp->store) ? "WATCH: " : "BREAK: ";
  mon_out("%s%d A:$%04x", kind, cp->number, mon_addr_location(cp->start));
  if (mon_addr_location(cp->end) != mon_addr_location(cp->start))
    mon_out("-$%04x", mon_addr_location(cp->end));
  if (cp->load) mon_out(" load");
  if (cp->store) mon_out(" store");
  mon_out("   %s\n", cp->disabled ? "disabled" : "enabled");
  if (cp->condition) {
    mon_out("\tCondition: ");
    mon_print_condition(cp->condition);
    mon_out("\n");
  }
  if (cp->command) mon_out("\tCommand: %s\n", cp->command);
}

void set_watch_mode(int space, int on) {
  monitor_cpu_link *link = mon_space_link(space);
  if (link && link->set_watch_mode) link->set_watch_mode(on);
}

void remove_checkpoint(checkpoint_entry *cp) {
  const int space = mon_addr_space(cp->start);
  if (list_remove(&lists[space][MON_LIST_BREAK], cp) && !lists[space][MON_LIST_BREAK])
    mon_space_mode_clear(space, MON_MODE_BREAK);
  const bool was_watched = lists[space][MON_LIST_LOAD] || lists[space][MON_LIST_STORE];
  if (list_remove(&lists[space][MON_LIST_LOAD], cp)) mon_load_watch_count[space]--;
  if (list_remove(&lists[space][MON_LIST_STORE], cp)) mon_store_watch_count[space]--;
  if (was_watched && !lists[space][MON_LIST_LOAD] && !lists[space][MON_LIST_STORE]) {
    set_watch_mode(space, 0);
    mon_space_mode_clear(space, MON_MODE_WATCH);
  }
  if (walk_depth > 0) {
    cp->doomed_next = doomed_entries;
    doomed_entries = cp;
    return;
  }
  free_entry(cp);
}

void free_doomed() {
  while (doomed_entries) {
    checkpoint_entry *cp = doomed_entries;
    doomed_entries = cp->doomed_next;
    free_entry(cp);
  }
  while (doomed_links) {
    list_link *gone = doomed_links;
    doomed_links = gone->doomed_next;
    delete gone;
  }
}

const char *hit_kind(const checkpoint_entry *cp) {
  if (cp->trace) return "Trace";
  if (cp->load) return "Watch-load";
  if (cp->store) return "Watch-store";
  return "Break";
}

// Runs a checkpoint's command while the monitor is closed. A command that
// closes the monitor has nothing to close: its request is dropped, so the next
// opening is not closed at once; quit still ends the program.
void run_attached_command(const char *command) {
  mon_out("Executing: %s\n", command);
  // The command may replace or delete its own text.
  char *line = strdup(command);
  if (!line) return;
  const int before = mon_state.exit_request;
  mon_execute_line(line);
  std::free(line);
  if (!mon_state.in_monitor) {
    if (mon_state.exit_request == MON_EXIT_QUIT) {
      mon_flush();
      std::exit(0);
    }
    mon_state.exit_request = before;
  }
}

}  // namespace

int mon_add_checkpoint(mon_addr start, mon_addr end, bool trace, bool load, bool store) {
  mon_evaluate_address_range(&start, &end, false, 0);
  const int space = mon_addr_space(start);
  if (space < MON_FIRST_SPACE || space > MON_LAST_SPACE) return -1;
  checkpoint_entry *cp = new checkpoint_entry{.number = mon_state.next_checkpoint++,
                                              .start = start,
                                              .end = end,
                                              .trace = trace,
                                              .disabled = false,
                                              .load = load,
                                              .store = store,
                                              .hit_count = 0,
                                              .ignore_count = 0,
                                              .condition = nullptr,
                                              .command = nullptr,
                                              .doomed_next = nullptr};
  if (load || store) {
    const bool first = !lists[space][MON_LIST_LOAD] && !lists[space][MON_LIST_STORE];
    // The counts first: the memory unit reads them when it takes the watch tables.
    if (load) mon_load_watch_count[space]++;
    if (store) mon_store_watch_count[space]++;
    if (first) {
      mon_space_mode_set(space, MON_MODE_WATCH);
      set_watch_mode(space, 1);
    }
    if (load) list_insert(&lists[space][MON_LIST_LOAD], cp);
    if (store) list_insert(&lists[space][MON_LIST_STORE], cp);
  } else {
    if (!lists[space][MON_LIST_BREAK]) mon_space_mode_set(space, MON_MODE_BREAK);
    list_insert(&lists[space][MON_LIST_BREAK], cp);
  }
  print_checkpoint(cp);
  return cp->number;
}

void mon_delete_checkpoint(int number) {
  if (number < 0) {
    mon_out("Deleting all breakpoints\n");
    for (int n = 1; n < mon_state.next_checkpoint; n++) {
      checkpoint_entry *cp = find_checkpoint(n);
      if (cp) remove_checkpoint(cp);
    }
    return;
  }
  checkpoint_entry *cp = find_or_report(number);
  if (cp) remove_checkpoint(cp);
}

void mon_switch_checkpoint(int disabled, int number) {
  checkpoint_entry *cp = find_or_report(number);
  if (!cp) return;
  cp->disabled = disabled != 0;
  mon_out("Set breakpoint #%d to state: %s\n", number, cp->disabled ? "disabled" : "enabled");
}

void mon_set_condition(int number, cond_node *tree) {
  checkpoint_entry *cp = find_or_report(number);
  if (!cp) {
    mon_condition_free(tree);
    return;
  }
  mon_condition_free(cp->condition);
  cp->condition = tree;
  mon_out("Setting breakpoint %d condition to: ", number);
  mon_print_condition(tree);
  mon_out("\n");
}

void mon_ignore_checkpoint(int number, int count) {
  checkpoint_entry *cp = find_or_report(number);
  if (!cp) return;
  if (count < 0) count = 1;
  cp->ignore_count = count;
  mon_out("Ignoring the next %d crossings of breakpoint #%d\n", count, number);
}

void mon_set_command(int number, const char *text) {
  checkpoint_entry *cp = find_or_report(number);
  if (!cp) return;
  char *copy = text ? strdup(text) : nullptr;
  std::free(cp->command);
  cp->command = copy;
  mon_out("Setting breakpoint %d command to: %s\n", number, text ? text : "");
}

void mon_list_checkpoints() {
  int printed = 0;
  for (int n = 1; n < mon_state.next_checkpoint; n++) {
    const checkpoint_entry *cp = find_checkpoint(n);
    if (!cp) continue;
    print_checkpoint(cp);
    printed = 1;
  }
  if (!printed) mon_out("No breakpoints are set\n");
}

int mon_match_checkpoints(int space, uint32_t location, mon_checkpoint_list list) {
  if (space < MON_FIRST_SPACE || space > MON_LAST_SPACE || list < 0 || list >= MON_LIST_COUNT)
    return 0;
  const uint16_t at = static_cast<uint16_t>(location);
  int stop = 0;
  walk_depth++;
  // Every entry whose range holds the location, overlapping ranges included.
  for (list_link *l = lists[space][list]; l;) {
    list_link *next = l->next;
    checkpoint_entry *cp = l->entry;
    l = next;
    if (!cp || !range_holds(cp, at)) continue;
    if (cp->disabled) continue;
    if (cp->condition && mon_evaluate_condition(cp->condition) == 0) continue;
    if (cp->ignore_count > 0) {
      cp->ignore_count--;
      continue;
    }
    cp->hit_count++;
    const int pc = mon_get_register(space, MON_REG_PC);
    const char *kind = hit_kind(cp);
    if (!cp->trace) stop = 1;
    mon_out("#%d (%s) ", cp->number, kind);
    mon_disassemble_line(mon_addr_make(space, static_cast<uint32_t>(pc)));
    if (cp->command) run_attached_command(cp->command);
  }
  if (--walk_depth == 0) free_doomed();
  return stop;
}

int mon_match_break_list(int space, uint32_t pc) {
  return mon_match_checkpoints(space, pc, MON_LIST_BREAK);
}
