// The monitor's command table and its tokens: the rows with their names,
// abbreviations, parser tokens, scanner states and help texts, the lookup of a
// command word and the help command.
//
// mon_table.cpp: mon_command_table, mon_find_command, mon_print_help
#pragma once
#include <span>

// The tokens the scanner hands to the parser. A character that no rule names
// is its own token (its code, below 256); the named tokens follow.
enum mon_token : int {
  MON_TOKEN_END = -1,  // the token of the table's end row
  MON_TOKEN_FIRST_NAMED = 256,
  // command words
  BAD_CMD = MON_TOKEN_FIRST_NAMED,
  CONVERT_OP,
  CMD_ENTER_DATA,
  CMD_DISK,
  CMD_ENTER_BIN_DATA,
  CMD_ASSEMBLE,
  CMD_ADD_LABEL,
  CMD_BANK,
  CMD_BLOAD,
  CMD_BLOCK_READ,
  CMD_BREAK,
  CMD_BRMON,
  CMD_BSAVE,
  CMD_BLOCK_WRITE,
  CMD_CHDIR,
  CMD_COMMAND,
  CMD_COMPARE,
  CMD_CONDITION,
  CMD_DISASSEMBLE,
  CMD_DELETE,
  CMD_DEL_LABEL,
  CMD_DEVICE,
  CMD_CHECKPT_ONOFF,
  CMD_DOWN,
  CMD_DUMP,
  CMD_EXIT,
  CMD_FILL,
  CMD_GOTO,
  CMD_HELP,
  CMD_HUNT,
  CMD_TEXT_DISPLAY,
  CMD_IGNORE,
  CMD_IO,
  CMD_LOAD,
  CMD_LOAD_LABELS,
  CMD_MEM_DISPLAY,
  CMD_CHAR_DISPLAY,
  CMD_MOVE,
  CMD_SPRITE_DISPLAY,
  CMD_NEXT,
  CMD_PLAYBACK,
  CMD_PRINT,
  CMD_QUIT,
  CMD_RADIX,
  CMD_RECORD,
  CMD_REGISTERS,
  CMD_RETURN,
  CMD_SAVE,
  CMD_SAVE_LABELS,
  CMD_SHOW_LABELS,
  CMD_SIDEFX,
  CMD_STEP,
  CMD_STOP,
  CMD_SYSTEM,
  CMD_TRACE,
  CMD_UNDUMP,
  CMD_UP,
  CMD_VERIFY,
  CMD_WATCH,
  // the other tokens
  TRAIL,  // the end of the line
  CMD_SEP,
  TOGGLE,
  MEM_OP,
  IF,
  RADIX_TYPE,
  MEM_COMP,
  MEM_DISK8,
  MEM_DISK9,
  LABEL,
  STRING,
  FILENAME,
  R_O_L,
  BANKNAME,
  REGISTER,
  EQUALS,
  COMPARE_OP,
  L_PAREN,
  R_PAREN,
  REG_ASGN_SEP,
  OPCODE,
  REG_A,
  REG_X,
  REG_Y,
  COMMA,
  ARG_IMMEDIATE,
  INST_SEP,
  H_NUMBER,
  D_NUMBER,
  O_NUMBER,
  B_NUMBER,
  B_NUMBER_GUESS,
  O_NUMBER_GUESS,
  D_NUMBER_GUESS,
};

// The scanner's states. A command row names the one its word selects.
enum class mon_scan_state : int {
  command_start,
  normal,
  string,
  filename,
  rest_of_line,
  bank_name,
  register_list,
  condition,
  assembly,
};

// One row of the command table.
struct mon_command_row {
  const char *name;          // "" for the first row
  const char *abbreviation;  // "" when none
  int token;                 // mon_token; MON_TOKEN_END in the end row
  mon_scan_state state;      // the scanner's state after the word
  const char *syntax;        // nullptr when absent
  const char *help;          // nullptr when absent
};

// The number of rows before the end row.
constexpr int MON_COMMAND_ROWS = 60;

// The rows in table order, the end row last.
std::span<const mon_command_row, MON_COMMAND_ROWS + 1> mon_command_table();
// The first row whose name, then whose abbreviation, equals the word ignoring
// case; -1 when none does.
int mon_find_command(const char *word);
// The help command: without text the list of commands, two to a line; with
// text the syntax and help of that command.
void mon_print_help(const char *text);
