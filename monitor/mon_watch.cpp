// The watchpoint counts and hit queues of the memory spaces, and the handing of
// queued hits to the checkpoint walk between instructions.
#include "monitor/mon_watch.h"

#include "monitor/mon_core.h"

int mon_load_watch_count[MON_SPACES];
int mon_store_watch_count[MON_SPACES];
mon_watch_queue mon_load_queue[MON_SPACES];
mon_watch_queue mon_store_queue[MON_SPACES];

namespace {

void queue_hit(mon_watch_queue *queues, int *pending, uint32_t addr, int space) {
  if (mon_state.in_monitor || mon_state.own_access || space < MON_FIRST_SPACE ||
      space > MON_LAST_SPACE)
    return;
  *pending = 1;
  mon_watch_queue &q = queues[space];
  if (q.count < MON_WATCH_QUEUE_SIZE) q.addr[q.count++] = static_cast<uint16_t>(addr);
}

// Matches every queued location of each space against its watch list, newest
// first, then opens the monitor once for a space with a stopping hit.
void handle_queues(mon_watch_queue *queues, mon_checkpoint_list list, uint32_t pc) {
  for (int space = MON_FIRST_SPACE; space <= MON_LAST_SPACE; space++) {
    mon_watch_queue &q = queues[space];
    const int count = q.count;
    q.count = 0;
    int stop = 0;
    for (int i = count - 1; i >= 0; i--) {
      if (mon_match_checkpoints(space, q.addr[i], list)) stop = 1;
    }
    if (stop) {
      mon_state.caller_space = space;
      mon_enter(pc);
    }
  }
}

}  // namespace

void mon_queue_load_hit(uint32_t addr, int space) {
  queue_hit(mon_load_queue, &mon_state.load_pending, addr, space);
}

void mon_queue_store_hit(uint32_t addr, int space) {
  queue_hit(mon_store_queue, &mon_state.store_pending, addr, space);
}

int mon_has_watchpoints(int space) {
  if (space < 0 || space >= MON_SPACES) return 0;
  return mon_load_watch_count[space] > 0 || mon_store_watch_count[space] > 0;
}

void mon_handle_watch_hits(uint32_t pc) {
  if (mon_state.load_pending) {
    handle_queues(mon_load_queue, MON_LIST_LOAD, pc);
    mon_state.load_pending = 0;
  }
  if (mon_state.store_pending) {
    handle_queues(mon_store_queue, MON_LIST_STORE, pc);
    mon_state.store_pending = 0;
  }
}
