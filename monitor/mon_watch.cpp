// The watchpoint counts and hit queues of the memory spaces. The monitor's
// command language maintains the counts and empties the queues.
#include "monitor/mon_watch.h"

int mon_load_watch_count[MON_SPACES];
int mon_store_watch_count[MON_SPACES];
mon_watch_queue mon_load_queue[MON_SPACES];
mon_watch_queue mon_store_queue[MON_SPACES];
int mon_accessing_memory = 0;

namespace {

void queue_hit(mon_watch_queue *queues, uint32_t addr, int space) {
  if (mon_accessing_memory || space < 0 || space >= MON_SPACES) return;
  mon_watch_queue &q = queues[space];
  if (q.count < MON_WATCH_QUEUE_SIZE) q.addr[q.count++] = static_cast<uint16_t>(addr);
}

}  // namespace

void mon_queue_load_hit(uint32_t addr, int space) { queue_hit(mon_load_queue, addr, space); }

void mon_queue_store_hit(uint32_t addr, int space) { queue_hit(mon_store_queue, addr, space); }

int mon_has_watchpoints(int space) {
  if (space < 0 || space >= MON_SPACES) return 0;
  return mon_load_watch_count[space] > 0 || mon_store_watch_count[space] > 0;
}
