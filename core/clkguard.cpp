// Clock-overflow guard: lowers a CPU clock by a multiple of its base once it has
// passed the limit and tells every hook the amount.
#include "core/clkguard.h"

#include <cstdlib>

#include "core/util.h"

void clock_guard_setup(clock_guard *guard, uint32_t *clock, uint32_t limit) {
  guard->clock = clock;
  guard->base = 0;
  guard->limit = limit;
  guard->hooks = nullptr;
}

clock_guard *clock_guard_create(uint32_t *clock, uint32_t limit) {
  clock_guard *guard = static_cast<clock_guard *>(mem_alloc(sizeof(clock_guard)));
  clock_guard_setup(guard, clock, limit);
  return guard;
}

void clock_guard_free(clock_guard *guard) {
  clock_guard_hook *hook = guard->hooks;
  while (hook) {
    clock_guard_hook *next = hook->next;
    std::free(hook);
    hook = next;
  }
  std::free(guard);
}

void clock_guard_set_base(clock_guard *guard, uint32_t base) { guard->base = base; }

uint32_t clock_guard_get_base(const clock_guard *guard) { return guard->base; }

void clock_guard_add_hook(clock_guard *guard, clock_guard_callback callback, void *data) {
  clock_guard_hook *hook = static_cast<clock_guard_hook *>(mem_alloc(sizeof(clock_guard_hook)));
  hook->callback = callback;
  hook->data = data;
  hook->next = guard->hooks;
  guard->hooks = hook;
}

uint32_t clock_guard_check(clock_guard *guard) {
  if (*guard->clock < guard->limit) return 0;
  // Keep at least 0xFFFFF of headroom above 0; with a base the amount is a whole
  // number of base steps, so the clock's phase within a step is unchanged.
  uint32_t amount = guard->limit - 0xFFFFFu;
  if (guard->base) amount = (amount / guard->base) * guard->base;
  *guard->clock -= amount;  // once, even for a clock far above the limit
  for (clock_guard_hook *hook = guard->hooks; hook; hook = hook->next)
    hook->callback(amount, hook->data);
  return amount;
}
