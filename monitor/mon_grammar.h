// What the command grammar calls: one table of the monitor's operations and
// of the state it reads. The library fills it with the real operations; a test
// puts its own table in place to see which operation a line calls, with what.
//
// mon_grammar.cpp: mon_grammar, mon_grammar_use, mon_grammar_real_ops
#pragma once
#include <cstdint>
#include <span>

#include "core/log.h"
#include "monitor/mon_asm.h"
#include "monitor/mon_core.h"

struct mon_grammar_ops {
  // --- state and output (the core) ---
  int (*out)(const char *format, ...) TREL_PRINTF(1, 2);
  int (*stop_requested)();
  int (*default_space)();
  int (*default_radix)();
  int (*assembly_mode)();
  void (*assembly_mode_off)();
  int (*number_by_radix)(mon_number_guess kind, const char *text);
  // --- checkpoints, conditions and stepping ---
  int (*add_checkpoint)(mon_addr start, mon_addr end, bool trace, bool load, bool store);
  void (*delete_checkpoint)(int number);
  void (*switch_checkpoint)(int disabled, int number);
  void (*set_condition)(int number, cond_node *tree);
  void (*ignore_checkpoint)(int number, int count);
  void (*set_command)(int number, const char *text);
  void (*list_checkpoints)();
  cond_node *(*condition_number)(int value);
  cond_node *(*condition_register)(int space, int reg);
  cond_node *(*condition_join)(int operation, cond_node *left, cond_node *right);
  void (*condition_free)(cond_node *tree);
  void (*step)(int count);
  void (*next)(int count);
  void (*return_)();
  // --- memory and machine state ---
  void (*display_memory)(int type, mon_addr start, mon_addr end);
  void (*display_bitmap)(mon_addr start, mon_addr end, int bits_per_line, int lines);
  void (*fill_memory)(mon_addr start, mon_addr end, std::span<const uint8_t> data);
  void (*hunt_memory)(mon_addr start, mon_addr end, std::span<const uint8_t> data);
  void (*compare_memory)(mon_addr start, mon_addr end, mon_addr destination);
  void (*move_memory)(mon_addr start, mon_addr end, mon_addr destination);
  void (*show_io)();
  void (*print_registers)(int space);
  void (*assign_register)(int reg, int value);
  void (*goto_address)(mon_addr address);
  void (*print_convert)(int value);
  void (*bank_command)(int space, const char *bank_name);
  void (*device_command)(int space);
  void (*sidefx_command)(int mode);
  void (*radix_command)(int radix);
  void (*exit_command)();
  void (*quit_command)();
  // --- files, labels and the disk ---
  void (*load_file)(const char *name, mon_addr address, int raw);
  void (*save_file)(const char *name, mon_addr start, mon_addr end, int raw);
  void (*verify_file)(const char *name, mon_addr address);
  void (*record_start)(const char *name);
  void (*record_stop)();
  void (*request_playback)(const char *name);
  void (*load_labels)(int space, const char *name);
  void (*dump_snapshot)(const char *name);
  void (*undump_snapshot)(const char *name);
  void (*change_dir)(const char *path);
  void (*add_label)(mon_addr address, const char *name);
  void (*remove_label)(int space, const char *name);
  void (*show_labels)(int space);
  void (*save_labels)(int space, const char *name);
  int (*address_for_label)(int space, const char *name);
  void (*disk_command)(const char *text);
  void (*block_command)(int write, int track, int sector, mon_addr address);
  // --- the assembler and disassembler ---
  void (*disassemble_range)(mon_addr start, mon_addr end);
  void (*start_assembly)(mon_addr address);
  int (*assemble_instruction)(const char *mnemonic, asm_operand operand);
};

// The table the grammar and the help command call now.
const mon_grammar_ops &mon_grammar();
// Puts a table in place (nullptr: the real operations again); returns the one
// that was in place.
const mon_grammar_ops *mon_grammar_use(const mon_grammar_ops *ops);
// The real operations of the monitor.
const mon_grammar_ops &mon_grammar_real_ops();
