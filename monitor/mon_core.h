// The monitor's core: memory spaces and monitor addresses, the monitor's state,
// memory and register access through the CPU links, the one print function,
// numbers by the default radix, address ranges, conditions and the checkpoint
// and stepping operations the command grammar calls.
//
// mon_core.cpp:       mon_state, mon_space_long_names, mon_space_prompt_names,
//                     mon_register_names, mon_setup, mon_space_link, mon_take_reg_change,
//                     mon_note_reg_change, mon_set_caller_space, mon_dot_address,
//                     mon_set_dot_address, mon_space_mode, mon_space_mode_set,
//                     mon_space_mode_clear
// mon_space.cpp:      mon_read, mon_write, mon_get_register, mon_set_register,
//                     mon_evaluate_address_range, mon_number_by_radix, mon_resolve_address
// mon_loop.cpp:       mon_out, mon_flush, mon_forget_last_line, mon_set_console,
//                     mon_console_at_end, mon_enter
// mon_watch.cpp:      mon_handle_watch_hits (the recorders: mon_watch.h)
// mon_checkpoint.cpp: mon_add_checkpoint, mon_delete_checkpoint, mon_switch_checkpoint,
//                     mon_set_condition, mon_ignore_checkpoint, mon_set_command,
//                     mon_list_checkpoints, mon_match_checkpoints, mon_match_break_list
// mon_condition.cpp:  mon_condition_number, mon_condition_register, mon_condition_join,
//                     mon_condition_free, mon_evaluate_condition, mon_print_condition
// mon_step.cpp:       mon_step, mon_next, mon_return, mon_step_tick
//
// Defined by the command grammar: mon_execute_line (until it is in the tree,
// mon_core_line_placeholder.cpp answers every line with a syntax error).
#pragma once
#include <cstdint>
#include <cstdio>

#include "core/log.h"

struct monitor_cpu_link;

// Memory spaces; a monitor address carries one in bits 16 and up.
enum mon_space : int {
  MON_SPACE_DEFAULT = 0,   // none written: the default space when used
  MON_SPACE_COMPUTER = 1,  // the C64's main CPU
  MON_SPACE_DISK8 = 2,     // the drive CPU of unit 8
  MON_SPACE_DISK9 = 3,     // the drive CPU of unit 9
  MON_SPACE_INVALID = 4,   // marks an absent address
};
constexpr int MON_FIRST_SPACE = MON_SPACE_COMPUTER;
constexpr int MON_LAST_SPACE = MON_SPACE_DISK9;
constexpr int MON_SPACE_COUNT = 5;  // 0 to 4, the table rows below

// Long names ("Default", "Computer", "Disk8", "Disk9", "<<Invalid>>") and prompt
// names ("default", "C", "8", "9", "-") by space number.
extern const char *const mon_space_long_names[MON_SPACE_COUNT];
extern const char *const mon_space_prompt_names[MON_SPACE_COUNT];

// A monitor address: the space in bits 16 and up, the 16-bit location below.
typedef uint32_t mon_addr;
constexpr int MON_SPACE_SHIFT = 16;
constexpr uint32_t MON_LOCATION_MASK = 0xFFFF;

constexpr mon_addr mon_addr_make(int space, uint32_t location) {
  return (static_cast<uint32_t>(space) << MON_SPACE_SHIFT) | (location & MON_LOCATION_MASK);
}
constexpr int mon_addr_space(mon_addr a) { return static_cast<int>(a >> MON_SPACE_SHIFT); }
constexpr uint16_t mon_addr_location(mon_addr a) {
  return static_cast<uint16_t>(a & MON_LOCATION_MASK);
}
// The same space with the location moved by delta, wrapping modulo 65536.
constexpr mon_addr mon_addr_add(mon_addr a, int32_t delta) {
  return mon_addr_make(mon_addr_space(a), static_cast<uint32_t>(mon_addr_location(a) + delta));
}
constexpr mon_addr mon_addr_with_location(mon_addr a, uint32_t location) {
  return mon_addr_make(mon_addr_space(a), location);
}
// The absent address (space 4, location 0).
constexpr mon_addr MON_ADDR_INVALID = mon_addr_make(MON_SPACE_INVALID, 0);
constexpr bool mon_addr_is_valid(mon_addr a) { return mon_addr_space(a) != MON_SPACE_INVALID; }

// Registers by number, as conditions and the register commands name them.
enum mon_register : int {
  MON_REG_A = 0,
  MON_REG_X = 1,
  MON_REG_Y = 2,
  MON_REG_PC = 3,
  MON_REG_SP = 4,
};
constexpr int MON_REGISTER_COUNT = 5;
extern const char *const mon_register_names[MON_REGISTER_COUNT];  // "A" "X" "Y" "PC" "SP"

// The default radix.
enum mon_radix : int {
  MON_RADIX_HEX = 1,
  MON_RADIX_DEC = 2,
  MON_RADIX_OCT = 3,
  MON_RADIX_BIN = 4,
};

// What the scanner guessed of a number written without a radix prefix.
enum mon_number_guess : int {
  MON_GUESS_BINARY = 0,   // digits 0 and 1 only
  MON_GUESS_OCTAL = 1,    // digits 0 to 7 only, not all 0 and 1
  MON_GUESS_DECIMAL = 2,  // decimal digits with an 8 or 9
};

// The exit request: what the loop does after the current line.
enum mon_exit : int {
  MON_EXIT_NONE = 0,
  MON_EXIT_CLOSE = 1,  // x, goto, step, next, return
  MON_EXIT_QUIT = 2,   // quit: close the monitor and end the program
};

// The lists of a space that the checkpoint walk takes.
enum mon_checkpoint_list : int {
  MON_LIST_BREAK = 0,  // breakpoints and tracepoints
  MON_LIST_LOAD = 1,   // load watchpoints
  MON_LIST_STORE = 2,  // store watchpoints
};
constexpr int MON_LIST_COUNT = 3;

// The mode word of a space: what the CPU loop asks the monitor about.
constexpr uint32_t MON_MODE_BREAK = 0x01;  // break or trace points present
constexpr uint32_t MON_MODE_WATCH = 0x02;  // watchpoints present
constexpr uint32_t MON_MODE_STEP = 0x04;   // stepping

// The bytes that fill, hunt and enter-data take.
constexpr int MON_DATA_LIST_MAX = 256;
// The longest command line the loop reads.
constexpr int MON_LINE_MAX = 1023;

// One node of a condition tree. Operators: 0 an operand, then ==, !=, >, <,
// >=, <=, &&, ||.
enum mon_cond_op : int {
  MON_COND_OPERAND = 0,
  MON_COND_EQ = 1,
  MON_COND_NE = 2,
  MON_COND_GT = 3,
  MON_COND_LT = 4,
  MON_COND_GE = 5,
  MON_COND_LE = 6,
  MON_COND_AND = 7,
  MON_COND_OR = 8,
};
struct cond_node {
  int operation;        // mon_cond_op
  int value;            // a number operand's constant, else the latest result
  int reg_num;          // space << 16 | register number, for a register operand
  int is_reg;           // non-zero: a register operand
  int is_parenthesized;  // printed in "( " and " )"
  cond_node *child1;    // left
  cond_node *child2;    // right
};

// The monitor's global state (the per-space state is inside mon_core.cpp;
// recording and playback are the command files' own, mon_commands.h, and the
// data list belongs to the command being parsed).
struct mon_global_state {
  int default_space;    // 1 to 3; set by the device command
  int caller_space;     // the space of the processor that entered the monitor
  int default_radix;    // mon_radix
  int sidefx;           // the side-effects flag
  int asm_mode;         // assembly mode on
  mon_addr asm_address;  // where the next instruction is assembled
  int next_checkpoint;  // the number the next checkpoint gets
  int step_count;
  int call_depth;
  int next_flag;
  int exit_request;     // mon_exit
  int in_monitor;       // the monitor is open (the watch recorders ignore accesses)
  int own_access;       // inside mon_read or mon_write (the recorders ignore it too)
  volatile int stop;    // set by the break signal; long outputs stop at the next line
  int load_pending;     // set by the watch recorders
  int store_pending;
};
extern mon_global_state mon_state;

// Once, by machine set-up (declared in mon.h): the three links, the computer's first.

// The link of a space 1 to 3, nullptr for an absent drive or another space.
monitor_cpu_link *mon_space_link(int space);
// Returns the space's register-changed flag and clears it; the second sets it.
int mon_take_reg_change(int space);
void mon_note_reg_change(int space);
// The space's current address (dot) and its setter; spaces 1 to 3.
mon_addr mon_dot_address(int space);
void mon_set_dot_address(int space, mon_addr address);

// One byte through the space's link with its current bank (the low 16 bits of
// the location). A space without a link prints "Korvo1541 emulation not
// supported for this machine.\n"; a read then gives 0.
uint8_t mon_read(int space, uint32_t location);
void mon_write(int space, uint32_t location, uint8_t value);
// Registers by mon_register number; PC is 16 bits, the others 8.
int mon_get_register(int space, int reg);
void mon_set_register(int space, int reg, int value);

// Space 0 becomes the default space; the invalid address the default space's dot address.
mon_addr mon_resolve_address(mon_addr a);
// Resolves start and end in place; the number of bytes covered, or -1 when
// must_be_range is set and the pair is not a range in one space.
int mon_evaluate_address_range(mon_addr *start, mon_addr *end, bool must_be_range,
                               int default_length);
// A number the scanner only guessed, by the default radix (longest run of
// valid digits, signed 32-bit).
int mon_number_by_radix(mon_number_guess kind, const char *text);

// Output: everything the monitor prints goes through mon_out, to the console's
// output stream (standard output unless mon_set_console named others).
int mon_out(const char *format, ...) TREL_PRINTF(1, 2);
void mon_flush();
// Set-up: no line to repeat yet.
void mon_forget_last_line();
// The console streams (nullptr: standard input and output).
void mon_set_console(FILE *input, FILE *output);
// 1 when the console's input is at its end (the monitor would close at once
// on opening), 0 otherwise; never waits for input.
int mon_console_at_end();
// Opens the monitor for the caller space at pc and runs command lines until
// one closes it (end of input closes it as x does).
void mon_enter(uint32_t pc);

// The mode word of a space; setting a bit also asks the processor's loop for
// the monitor check, a word that becomes 0 stops asking.
uint32_t mon_space_mode(int space);
void mon_space_mode_set(int space, uint32_t bits);
void mon_space_mode_clear(int space, uint32_t bits);

// Watch hits the recorders queued since the last instruction (CPU loops).
void mon_handle_watch_hits(uint32_t pc);

// Checkpoints. Adding resolves the pair and prints the new checkpoint; its
// number. An unknown number prints "#%d not a valid breakpoint\n".
int mon_add_checkpoint(mon_addr start, mon_addr end, bool trace, bool load, bool store);
void mon_delete_checkpoint(int number);  // -1: all
void mon_switch_checkpoint(int disabled, int number);
void mon_set_condition(int number, cond_node *tree);  // takes the tree
void mon_ignore_checkpoint(int number, int count);    // count -1: 1
void mon_set_command(int number, const char *text);   // copies the text
void mon_list_checkpoints();
// Walks the space's list at the location (CPU loops, watch hits); non-zero
// when a stopping checkpoint was hit.
int mon_match_checkpoints(int space, uint32_t location, mon_checkpoint_list list);

// The CPU loops' side of the protocol, in the form of their call records
// (maincpu_monitor_calls and the drives' own): the caller space, and the walk
// of the space's break list at the program counter.
void mon_set_caller_space(int space);
int mon_match_break_list(int space, uint32_t pc);

// Condition trees: built by the grammar, owned by the checkpoint they are set on.
cond_node *mon_condition_number(int value);
cond_node *mon_condition_register(int space, int reg);
cond_node *mon_condition_join(int operation, cond_node *left, cond_node *right);
void mon_condition_free(cond_node *tree);
int mon_evaluate_condition(cond_node *tree);
void mon_print_condition(const cond_node *tree);

// Stepping; count -1 means 1. Each closes the monitor.
void mon_step(int count);
void mon_next(int count);
void mon_return();
// The CPU loop of the caller space, while its step bit is set.
void mon_step_tick(uint32_t pc);

// One command line: scanned, parsed and run (the command grammar).
void mon_execute_line(const char *text);
