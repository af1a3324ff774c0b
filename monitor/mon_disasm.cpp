// The disassembler: one instruction's text, one line of the "d" command and
// the command itself.
#include "monitor/mon_asm.h"

std::string mon_disassemble_to_string(uint32_t, uint8_t, uint8_t, uint8_t) { return {}; }

int mon_disassemble_line(uint32_t) { return 1; }

void mon_disassemble_range(uint32_t, uint32_t) {}
