// The assembler: assembly mode and one instruction at the assembly address.
#include <strings.h>

#include "monitor/mon_asm.h"

namespace {

constexpr int ACCUMULATOR_AS_NUMBER = 0x0A;  // the letter A read as a hexadecimal number
constexpr int BRANCH_MIN = -128;
constexpr int BRANCH_MAX = 127;

bool is_zero_page_or_absolute(asm_mode mode) {
  return mode == asm_mode::zero_page || mode == asm_mode::absolute;
}

// The first opcode with the mnemonic and the mode, or -1.
int find_exact(const char *mnemonic, asm_mode mode) {
  for (int op = 0; op < OPCODE_COUNT; op++) {
    const asm_opcode_info &info = opcode_info(static_cast<uint8_t>(op));
    if (info.mode == mode && strcasecmp(info.mnemonic, mnemonic) == 0) return op;
  }
  return -1;
}

// The first opcode with the mnemonic to which one of the substitutions
// applies, with the operand value that entry takes; -1 when none does.
// *branch_too_far is set when the first such entry is a branch out of reach.
int find_substitute(const char *mnemonic, asm_operand operand, uint16_t location, int *value,
                    bool *branch_too_far) {
  for (int op = 0; op < OPCODE_COUNT; op++) {
    const asm_opcode_info &info = opcode_info(static_cast<uint8_t>(op));
    if (strcasecmp(info.mnemonic, mnemonic) != 0) continue;
    if (operand.mode == asm_mode::implied && info.mode == asm_mode::accumulator) {
      *value = 0;
      return op;
    }
    if (is_zero_page_or_absolute(operand.mode) && info.mode == asm_mode::relative) {
      int offset = operand.value - (location + 2);
      if (offset < BRANCH_MIN || offset > BRANCH_MAX) {
        *branch_too_far = true;
        return -1;
      }
      *value = offset & 0xFF;
      return op;
    }
    if (operand.mode == asm_mode::accumulator && is_zero_page_or_absolute(info.mode)) {
      *value = ACCUMULATOR_AS_NUMBER;
      return op;
    }
  }
  return -1;
}

}  // namespace

void mon_start_assembly(mon_addr address) {
  mon_state.asm_mode = 1;
  mon_state.asm_address = mon_resolve_address(address);
}

int mon_assemble_instruction(const char *mnemonic, asm_operand operand) {
  mon_addr at = mon_resolve_address(mon_state.asm_address);
  int space = mon_addr_space(at);
  uint16_t location = mon_addr_location(at);
  int value = operand.value;
  int op = find_exact(mnemonic, operand.mode);
  if (op < 0) {
    bool branch_too_far = false;
    op = find_substitute(mnemonic, operand, location, &value, &branch_too_far);
    if (branch_too_far) {
      mon_out("Branch offset too large.\n");
      return -1;
    }
  }
  if (op < 0) {
    mon_out("Instruction not valid.\n");
    return -1;
  }
  int length = addressing_mode_length(opcode_info(static_cast<uint8_t>(op)).mode);
  mon_write(space, location, static_cast<uint8_t>(op));
  if (length >= 2) mon_write(space, static_cast<uint16_t>(location + 1), value & 0xFF);
  if (length == 3) mon_write(space, static_cast<uint16_t>(location + 2), (value >> 8) & 0xFF);
  mon_addr next = mon_addr_add(at, length);
  mon_state.asm_address = next;
  mon_set_dot_address(space, next);
  return length;
}
