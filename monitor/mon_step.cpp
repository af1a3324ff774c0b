// Not built yet: stepping does nothing.
#include "monitor/mon_core.h"

void mon_step(int) {}
void mon_next(int) {}
void mon_return() {}
void mon_step_tick(uint32_t) {}
