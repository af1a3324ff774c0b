// The monitor's scanner: cuts one command line into the tokens of the command
// language, with the states that command words, quotes, "if", "=" and "," select,
// and the columns that a syntax error report points at.
//
// mon_scan.cpp: mon_scan_begin, mon_scan_next, mon_scan_new_command, mon_scan_number_value
#pragma once
#include <cstddef>
#include <string_view>

#include "monitor/mon_table.h"

// One token: its kind (mon_token or a character code), its value (a number's,
// an operator's, a register's, a space's) and its text (a view into the line:
// the digits of a guessed number, a label, a string, a file name, a rest of line).
struct mon_scan_token {
  int token;
  int value;
  std::string_view text;
  int column;  // where it starts
};

struct mon_scanner {
  std::string_view line;  // ends with a newline
  size_t pos;
  mon_scan_state state;
  bool new_command;       // the next token starts a command
  int column;             // the current column
  int token_column;       // the start column of the last token
  bool in_string;         // inside a quoted string of the normal state
  bool assemble_pending;  // the "a" command word was scanned on this line
  bool immediate;         // the assembly state's immediate flag
};

// Starts on a line (which must end with a newline); the first token starts a command.
void mon_scan_begin(mon_scanner *scanner, std::string_view line);
// The next token; MON_TOKEN_END past the end of the line. assembly_mode tells
// which state a new command starts in.
mon_scan_token mon_scan_next(mon_scanner *scanner, bool assembly_mode);
// The next token starts a command (the parser, when assembly mode begins).
void mon_scan_new_command(mon_scanner *scanner);
// The value of digits in a base (2, 8, 10 or 16): the longest run of valid
// digits, as a signed 32-bit number (wrapping).
int mon_scan_number_value(std::string_view digits, int base);
