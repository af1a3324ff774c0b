// Not built yet: each command does nothing.
#include "monitor/mon_commands.h"

void mon_load_file(const char *, uint32_t, int) {}
void mon_save_file(const char *, uint32_t, uint32_t, int) {}
void mon_verify_file(const char *, uint32_t) {}
void mon_record_start(const char *) {}
void mon_record_stop() {}
void mon_record_line(const char *) {}
void mon_request_playback(const char *) {}
void mon_load_labels(int, const char *) {}
int mon_playback_requested() { return 0; }
void mon_play_file() {}
void mon_dump_snapshot(const char *) {}
void mon_undump_snapshot(const char *) {}
void mon_change_dir(const char *) {}
