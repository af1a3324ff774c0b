// The headless driver's script: one command a line, "FRAME COMMAND ARGS",
// carried out at the end of that frame (the first frame is 1). A '#' at the
// start of a line or after a blank starts a comment. An unknown command, a
// malformed line or a failing command is reported with its line and ends the
// program with exit code 2.
//
// headless_script.cpp:  headless_script_load, headless_script_parse_line,
//                       headless_script_run_frame, headless_script_run_next,
//                       headless_script_command_done, headless_script_clear,
//                       headless_script_line_count
// script_commands.cpp:  script_commands (the command table)
// pacer_script.cpp:     script_pacer_commands (the frame pacer's `speed`)
#pragma once
#include <cstdint>

struct script_command {
  const char *name;  // nullptr ends the table
  // Checks the arguments when the script is read: 0 well-formed, -1 malformed.
  int (*check)(const char *args);
  // Carries the command out at the end of its frame: 0, or -1 when it failed,
  // or SCRIPT_COMMAND_PENDING when the machine finishes it later (between two
  // instructions) and reports through headless_script_command_done.
  int (*run)(const char *args);
};

// Every command of this build, one row each; a command for something new in
// the machine gets its row here.
extern const script_command script_commands[];
// The frame pacer's commands, looked up after script_commands.
extern const script_command script_pacer_commands[];

constexpr int SCRIPT_ERROR_EXIT = 2;
constexpr int SCRIPT_COMMAND_PENDING = 1;

// Reads the whole script; a bad line ends the program with SCRIPT_ERROR_EXIT.
void headless_script_load(const char *file_name);
// Parses one line: 1 a command line (stored), 0 blank or comment, -1 malformed
// or unknown command (*error tells which). Exposed for the tests.
int headless_script_parse_line(const char *line, int line_num, const char **error);
// Carries out the commands of that frame, in the order of the file. After a
// pending command the following lines wait until it is done.
void headless_script_run_frame(uint64_t frame);
// Carries out the next line not yet run, whatever its frame (the text screen
// asks for keys while no frames pass): 1 when a line ran, 0 when none is left,
// -1 when a pending command holds the rest back (the machine finishes it only
// once the emulation runs again).
int headless_script_run_next();
// The pending command finished: 0 done (the lines after it that are due run
// now), negative failed (the program ends with SCRIPT_ERROR_EXIT).
void headless_script_command_done(int result);
void headless_script_clear();
int headless_script_line_count();
