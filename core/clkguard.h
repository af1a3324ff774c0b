// Keeps a CPU clock below its limit: when it has passed the limit a multiple of
// the base is subtracted and every hook is told the amount, so that each owner
// of stored clocks rebases them.
//
// clkguard.cpp: clock_guard_setup, clock_guard_create, clock_guard_free, clock_guard_set_base,
//               clock_guard_get_base, clock_guard_add_hook, clock_guard_check
#pragma once
#include <cstdint>

constexpr uint32_t CLOCK_GUARD_LIMIT = 0xFFEFFFFFu;  // the limit every CPU's guard uses

typedef void (*clock_guard_callback)(uint32_t amount, void *data);

struct clock_guard_hook {
  clock_guard_callback callback;
  void *data;
  clock_guard_hook *next;
};

struct clock_guard {
  uint32_t *clock;
  uint32_t base;   // 0 = none
  uint32_t limit;
  clock_guard_hook *hooks;  // most recently added first
};

void clock_guard_setup(clock_guard *guard, uint32_t *clock, uint32_t limit);
clock_guard *clock_guard_create(uint32_t *clock, uint32_t limit);
void clock_guard_free(clock_guard *guard);
void clock_guard_set_base(clock_guard *guard, uint32_t base);
uint32_t clock_guard_get_base(const clock_guard *guard);
void clock_guard_add_hook(clock_guard *guard, clock_guard_callback callback, void *data);
// Rebases when the clock has reached the limit; the amount subtracted, or 0.
uint32_t clock_guard_check(clock_guard *guard);
