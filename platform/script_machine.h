// The headless script's commands that look at and drive the running machine:
// `screen FILE`, `ram FILE`, `type TEXT`, `key SCANCODE...`, `joy PORT BITS`, `snapshot FILE` and
// `loadsnapshot FILE`.
//
// script_machine.cpp: script_file_check, script_file_replace, script_screen_run, script_ram_run,
//                     script_type_check, script_type_run, script_key_check,
//                     script_key_run, script_joy_check, script_joy_run, script_snapshot_run,
//                     script_loadsnapshot_run, script_screen_text
#pragma once
#include <string>

// A file name argument: anything but nothing.
int script_file_check(const char *args);
// Writes a file through a temporary one beside it, renamed over the old file
// only once write (given the temporary name and data) has succeeded, so that a
// failed write (a full disk) leaves the old file whole; 0, or -1 logged.
// Through a symbolic link the file it names is replaced; a name that is no
// regular file (a device, a pipe) is written to directly.
int script_file_replace(const char *name, int (*write)(const char *file_name, void *data),
                        void *data);
// The 25 lines of 40 characters of the text screen the VIC-II shows: screen
// codes as upper-case ASCII, reversed characters as their plain ones, codes
// without an ASCII character as '.'. Each line ends with '\n'.
std::string script_screen_text();
int script_screen_run(const char *args);
// The 64 KiB of RAM.
int script_ram_run(const char *args);
int script_type_check(const char *args);
int script_type_run(const char *args);
// Set-1 scancode bytes, one or two hex digits each, between blanks (at most
// 256), fed in order to where the keyboard router sends the host's keys.
int script_key_check(const char *args);
int script_key_run(const char *args);
// "PORT BITS": control port 1 or 2 gets the direction and fire bits (decimal
// 0-31: 1 up, 2 down, 4 left, 8 right, 16 fire), until the next change.
int script_joy_check(const char *args);
int script_joy_run(const char *args);
// Saving and loading a snapshot happen between instructions: the command asks
// the CPU for a trap (SCRIPT_COMMAND_PENDING) and the trap does it and reports
// to the script; a failure is logged there (a load that fails leaves the
// machine as it was) and ends the script.
int script_snapshot_run(const char *args);
int script_loadsnapshot_run(const char *args);
