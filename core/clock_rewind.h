// Work that a chip does at a cycle earlier than the processor's clock shows:
// the first store of a read-modify-write instruction, replayed one cycle
// before the store that the processor makes, and the catch-up of a store
// up to the store's own cycle. The clock is lowered for the work's duration
// and raised by the same number of cycles afterwards, so that whatever the
// work adds to the clock itself (stolen cycles) stays added.
//
// Inline here: clock_rewind_run.
#pragma once
#include <cstdint>

template <typename Work>
inline void clock_rewind_run(uint32_t *clock, uint32_t cycles, Work &&work) {
  *clock -= cycles;
  work();
  *clock += cycles;
}
