// Not built yet: no checkpoint is kept.
#include "monitor/mon_core.h"

int mon_add_checkpoint(mon_addr, mon_addr, bool, bool, bool) { return 0; }
void mon_delete_checkpoint(int) {}
void mon_switch_checkpoint(int, int) {}
void mon_set_condition(int, cond_node *tree) { mon_condition_free(tree); }
void mon_ignore_checkpoint(int, int) {}
void mon_set_command(int, const char *) {}
void mon_list_checkpoints() {}
int mon_match_checkpoints(int, uint32_t, mon_checkpoint_list) { return 0; }
