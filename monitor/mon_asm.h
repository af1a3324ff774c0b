// The monitor's assembler and disassembler: the opcode table of the 6502/6510
// (all 256 opcodes, the undocumented ones included), the instruction text of
// one instruction, the "d" command and the "a" command's assembly of one
// instruction at the assembly address.
//
// mon_opcodes.cpp: opcode_info, addressing_mode_length
// mon_disasm.cpp:  mon_disassemble_to_string, mon_disassemble_line, mon_disassemble_range
// mon_asm.cpp:     mon_start_assembly, mon_assemble_instruction
#pragma once
#include <cstdint>
#include <string>

#include "monitor/mon_core.h"

// Addressing modes, numbered as the monitor's grammar delivers them.
enum class asm_mode : int {
  implied = 0,
  accumulator = 1,
  immediate = 2,
  zero_page = 3,
  zero_page_x = 4,
  zero_page_y = 5,
  absolute = 6,
  absolute_x = 7,
  absolute_y = 8,
  indirect = 9,
  indirect_x = 10,  // (zero page,X)
  indirect_y = 11,  // (zero page),Y
  relative = 12,
};
constexpr int ASM_MODE_COUNT = 13;
constexpr int OPCODE_COUNT = 256;

// One row of the opcode table.
struct asm_opcode_info {
  const char *mnemonic;  // three or four upper-case letters
  asm_mode mode;
};

// An instruction's operand as the grammar delivers it: the mode it was
// written in and its value (a byte or a 16-bit address; 0 when there is none).
struct asm_operand {
  asm_mode mode;
  int value;
};

// The mnemonic and mode of an opcode.
const asm_opcode_info &opcode_info(uint8_t opcode);
// The length in bytes of an instruction in the mode (1 to 3).
int addressing_mode_length(asm_mode mode);

// The instruction text without the address part: the bytes in upper-case
// hexadecimal, the mnemonic and the operand, shown through the labels of the
// address's space (the default space when it has none). The address is the
// instruction's own, used for the target of a branch.
std::string mon_disassemble_to_string(mon_addr address, uint8_t opcode, uint8_t byte1,
                                      uint8_t byte2);
// Prints the instruction at the monitor address (with its label line first
// when the location has a label); returns its length.
int mon_disassemble_line(mon_addr address);
// The "d" command: from start (the dot address of the default space when
// absent) while the bytes shown are at most the range's length (40 without an
// end); the dot address moves on to the first location not shown.
void mon_disassemble_range(mon_addr start, mon_addr end);

// Assembly mode on at the address (the default space when it has none).
void mon_start_assembly(mon_addr address);
// Assembles one instruction at the assembly address and moves the address
// on; returns the length, or -1 (with the message printed) when it cannot.
int mon_assemble_instruction(const char *mnemonic, asm_operand operand);
