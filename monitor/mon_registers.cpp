// Not built yet: each command does nothing.
#include "monitor/mon_commands.h"

void mon_print_registers(int) {}
void mon_assign_register(int, int) {}
void mon_goto(uint32_t) {}
void mon_print_convert(int) {}
void mon_bank_command(int, const char *) {}
void mon_device_command(int) {}
void mon_sidefx_command(int) {}
void mon_radix_command(int) {}
void mon_exit_command() {}
void mon_quit_command() {}
