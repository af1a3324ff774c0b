// Not built yet: each command does nothing.
#include "monitor/mon_commands.h"

void mon_add_label(uint32_t, const char *) {}
void mon_remove_label(int, const char *) {}
void mon_show_labels(int) {}
void mon_save_labels(int, const char *) {}
const char *mon_label_for_address(int, uint16_t) { return nullptr; }
int mon_address_for_label(int, const char *) { return -1; }
void mon_clear_labels(int) {}
