// What the memory maps need of the monitor's watchpoints: whether a memory
// space has load or store watchpoints, and the queues of watched locations that
// the watching handlers fill and the monitor examines between instructions.
//
// mon_watch.cpp: mon_load_watch_count, mon_store_watch_count, mon_load_queue,
//                mon_store_queue, mon_queue_load_hit, mon_queue_store_hit,
//                mon_has_watchpoints
#pragma once
#include <cstdint>

// Memory spaces: 1 the computer (main CPU), 2 drive 8, 3 drive 9.
constexpr int MON_SPACES = 4;
// Locations each queue keeps; hits past that are dropped until it is emptied
// (one instruction makes at most a handful of accesses).
constexpr int MON_WATCH_QUEUE_SIZE = 10;

// Number of entries in each space's load-watch and store-watch lists.
extern int mon_load_watch_count[MON_SPACES];
extern int mon_store_watch_count[MON_SPACES];

// The locations queued since the monitor last looked.
struct mon_watch_queue {
  uint16_t addr[MON_WATCH_QUEUE_SIZE];
  int count;
};
extern mon_watch_queue mon_load_queue[MON_SPACES];
extern mon_watch_queue mon_store_queue[MON_SPACES];

// Called by the watching memory handlers; nothing while the monitor is open
// or makes an access of its own (those never count).
void mon_queue_load_hit(uint32_t addr, int space);
void mon_queue_store_hit(uint32_t addr, int space);
// Non-zero when the space's load-watch or store-watch list is not empty.
int mon_has_watchpoints(int space);
