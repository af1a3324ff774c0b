// Work run with the clock rewound: it sees the earlier cycle, the clock comes
// back by the same number of cycles, and what the work moved stays moved.
#include "core/clock_rewind.h"

#include <gtest/gtest.h>

namespace {

TEST(ClockRewind, WorkSeesTheEarlierCycleAndKeepsItsOwnMoves) {
  struct row {
    const char *name;
    uint32_t clock, cycles, seen, added_by_work, after;
  } rows[] = {
      {"one cycle", 1000, 1, 999, 0, 1000},
      {"write offset of two", 1000, 2, 998, 0, 1000},
      {"none", 1000, 0, 1000, 0, 1000},
      {"across zero", 0, 1, 0xFFFFFFFFu, 0, 0},
      {"work steals three cycles", 1000, 2, 998, 3, 1003},
  };
  for (const row &r : rows) {
    uint32_t clock = r.clock, seen = 0;
    clock_rewind_run(&clock, r.cycles, [&] {
      seen = clock;
      clock += r.added_by_work;
    });
    EXPECT_EQ(seen, r.seen) << r.name;
    EXPECT_EQ(clock, r.after) << r.name;
  }
}

}  // namespace
