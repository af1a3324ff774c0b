// The assembler: assembly mode and one instruction at the assembly address.
#include "monitor/mon_asm.h"

void mon_start_assembly(uint32_t) {}

int mon_assemble_instruction(const char *, asm_operand) { return -1; }
