// Not built yet: each command does nothing.
#include "monitor/mon_commands.h"

void mon_display_memory(int, uint32_t, uint32_t) {}
void mon_display_bitmap(uint32_t, uint32_t, int, int) {}
void mon_fill_memory(uint32_t, uint32_t, std::span<const uint8_t>) {}
void mon_hunt_memory(uint32_t, uint32_t, std::span<const uint8_t>) {}
void mon_compare_memory(uint32_t, uint32_t, uint32_t) {}
void mon_move_memory(uint32_t, uint32_t, uint32_t) {}
void mon_show_io() {}
