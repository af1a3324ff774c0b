// What the memory maps need of the monitor's watchpoints: whether a memory
// space has load or store watchpoints, and the queues of watched addresses that
// the watching handlers fill and the monitor checks between instructions.
//
// mon_watch.cpp: mon_load_watch_count, mon_store_watch_count, mon_watch_queues,
//                mon_queue_load_hit, mon_queue_store_hit, mon_has_watchpoints
#pragma once
#include <cstdint>

// Memory spaces: 1 the computer (main CPU), 2 drive 8, 3 drive 9.
constexpr int MON_SPACES = 4;
constexpr int MON_WATCH_QUEUE_SIZE = 64;

// Number of entries in each space's load-watch and store-watch lists.
extern int mon_load_watch_count[MON_SPACES];
extern int mon_store_watch_count[MON_SPACES];

// The addresses queued since the monitor last looked; a full queue drops
// further hits until it is emptied.
struct mon_watch_queue {
  uint16_t addr[MON_WATCH_QUEUE_SIZE];
  int count;
};
extern mon_watch_queue mon_load_queue[MON_SPACES];
extern mon_watch_queue mon_store_queue[MON_SPACES];
// Set while the monitor itself reads or writes memory: its accesses are not queued.
extern int mon_accessing_memory;

void mon_queue_load_hit(uint32_t addr, int space);
void mon_queue_store_hit(uint32_t addr, int space);
// Non-zero when the space's load-watch or store-watch list is not empty.
int mon_has_watchpoints(int space);
