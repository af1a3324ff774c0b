// The monitor's command grammar: parses one line with the scanner, calls each
// command's operation as soon as its form is recognised, and reports the first
// syntax error with a caret under the token where it was found.
//
// mon_parse.cpp: mon_parse_line, mon_parse_error_message, mon_execute_line
#pragma once
#include <string_view>

// The syntax errors, each with its message.
enum class mon_parse_error : int {
  none,
  bad_command,           // "Bad command:"
  checkpoint_expected,   // "Checkpoint number expected:"
  unexpected_token,      // "Unexpected token:"
  close_paren_expected,  // "')' expected:"
  missing_operand,       // "Compare operation missing an operand:"
  filename_expected,     // "Expecting a filename:"
  address_too_large,     // "Address too large:"
  immediate_too_large,   // "Immediate argument too large:"
  string_expected,       // "Expecting a string."
  undefined_label,       // "Found an undefined label."
  wrong_syntax,          // "Wrong syntax:"
};

struct mon_parse_result {
  mon_parse_error error;
  int column;  // the start column of the last token scanned, when error is set
};

// Parses and runs the commands of the line (which ends with a newline) up to
// the first error.
mon_parse_result mon_parse_line(std::string_view line);
// The message of an error, line end included.
const char *mon_parse_error_message(mon_parse_error error);

// One command line as typed (declared in mon_core.h too): run, with the
// report of a syntax error printed.
void mon_execute_line(const char *text);
