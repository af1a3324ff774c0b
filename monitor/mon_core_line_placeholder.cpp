// Until the command grammar (mon_execute_line) is in the tree: every line is
// answered as not understood. This file goes when the grammar arrives.
#include "monitor/mon_core.h"

void mon_execute_line(const char *) { mon_out("ERROR -- Wrong syntax:\n"); }
