// Not built yet: each command does nothing.
#include "monitor/mon_commands.h"

void mon_disk_command(const char *) {}
void mon_block_command(int, int, int, uint32_t) {}
