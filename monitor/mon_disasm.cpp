// The disassembler: one instruction's text, one line of the "d" command and
// the command itself.
#include <cstdarg>
#include <cstdio>

#include "monitor/mon_asm.h"
#include "monitor/mon_commands.h"

namespace {

constexpr int DISASSEMBLE_DEFAULT_LENGTH = 40;  // bytes shown by "d" without an end

// Appends the formatted text whole, however long (labels have no limit).
void append_format(std::string &out, const char *format, ...) TREL_PRINTF(2, 3);
void append_format(std::string &out, const char *format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (n > 0) {
    size_t at = out.size();
    out.resize(at + static_cast<size_t>(n) + 1);
    std::vsnprintf(out.data() + at, static_cast<size_t>(n) + 1, format, again);
    out.resize(at + static_cast<size_t>(n));
  }
  va_end(again);
}

// The bytes and the mnemonic, by the instruction's length.
void append_bytes(std::string &out, int length, uint8_t opcode, uint8_t byte1, uint8_t byte2,
                  const char *mnemonic) {
  if (length == 1)
    append_format(out, "%02X         %s", opcode, mnemonic);
  else if (length == 2)
    append_format(out, "%02X %02X      %s", opcode, byte1, mnemonic);
  else
    append_format(out, "%02X %02X %02X   %s", opcode, byte1, byte2, mnemonic);
}

// The operand text of each mode: the plain form with its number, and the
// form with a label (nullptr when the mode never shows one).
struct operand_format {
  const char *plain;
  const char *labelled;
};
constexpr operand_format operand_formats[ASM_MODE_COUNT] = {
    {"", nullptr},              // implied
    {" A", nullptr},            // accumulator
    {" #$%02X", nullptr},       // immediate
    {" $%02X", nullptr},        // zero page: never looked up
    {" $%02X,X", " %s,X"},      // zero page,X
    {" $%02X,Y", " %s,Y"},      // zero page,Y
    {" $%04X", " %s"},          // absolute (and label+1, below)
    {" $%04X,X", " %s,X"},      // absolute,X
    {" $%04X,Y", " %s,Y"},      // absolute,Y
    {" ($%04X)", " (%s)"},      // indirect
    {" ($%02X,X)", " (%s,X)"},  // (zero page,X)
    {" ($%02X),Y", " (%s),Y"},  // (zero page),Y
    {" $%04X", " %s"},          // relative, with the branch target
};

}  // namespace

std::string mon_disassemble_to_string(mon_addr address, uint8_t opcode, uint8_t byte1,
                                      uint8_t byte2) {
  const asm_opcode_info &info = opcode_info(opcode);
  int length = addressing_mode_length(info.mode);
  mon_addr resolved = mon_resolve_address(address);
  int space = mon_addr_space(resolved);
  uint16_t location = mon_addr_location(resolved);
  std::string out;
  append_bytes(out, length, opcode, byte1, byte2, info.mnemonic);

  unsigned value = length == 3 ? (byte1 | byte2 << 8) : byte1;
  if (info.mode == asm_mode::relative)
    value = (location + 2 + static_cast<int8_t>(byte1)) & 0xFFFF;
  const operand_format &format = operand_formats[static_cast<int>(info.mode)];
  const char *label = format.labelled ? mon_label_for_address(space, static_cast<uint16_t>(value))
                                      : nullptr;
  if (label) {
    append_format(out, format.labelled, label);
  } else if (info.mode == asm_mode::absolute &&
             (label = mon_label_for_address(space, static_cast<uint16_t>(value - 1))) != nullptr) {
    append_format(out, " %s+1", label);
  } else {
    append_format(out, format.plain, value);
  }
  return out;
}

int mon_disassemble_line(mon_addr address) {
  mon_addr resolved = mon_resolve_address(address);
  int space = mon_addr_space(resolved);
  uint16_t location = mon_addr_location(resolved);
  uint8_t opcode = mon_read(space, location);
  uint8_t byte1 = mon_read(space, static_cast<uint16_t>(location + 1));
  uint8_t byte2 = mon_read(space, static_cast<uint16_t>(location + 2));
  const char *prompt = mon_space_prompt_names[space];
  if (const char *label = mon_label_for_address(space, location))
    mon_out(".%s:%04x   %s:\n", prompt, location, label);
  std::string text = mon_disassemble_to_string(resolved, opcode, byte1, byte2);
  mon_out(".%s:%04x   %s\n", prompt, location, text.c_str());
  return addressing_mode_length(opcode_info(opcode).mode);
}

void mon_disassemble_range(mon_addr start, mon_addr end) {
  int length = mon_evaluate_address_range(&start, &end, false, DISASSEMBLE_DEFAULT_LENGTH);
  int space = mon_addr_space(start);
  mon_set_dot_address(space, start);
  int shown = 0;
  do {
    mon_addr dot = mon_dot_address(space);
    int n = mon_disassemble_line(dot);
    mon_set_dot_address(space, mon_addr_add(dot, n));
    shown += n;
  } while (shown <= length && !mon_state.stop);
}
