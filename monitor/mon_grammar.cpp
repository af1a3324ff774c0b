// The table of the monitor's real operations, and the one in place.
#include "monitor/mon_grammar.h"

#include "monitor/mon_commands.h"

namespace {

// Routes calls from the command grammar to the monitor through a table of function pointers that
// can be swapped at run time. Small functions wrap the fields of mon_state, so a caller gets the
// value at the moment of the call although the table itself is constant. Callers fetch the table
// through mon_grammar, and mon_grammar_use changes which one they get.
int stop_requested() { return mon_state.stop; }
int default_space() { return mon_state.default_space; }
int default_radix() { return mon_state.default_radix; }
int assembly_mode() { return mon_state.asm_mode; }
// Clears the mode flag alone; asm_address keeps its value.
void assembly_mode_off() { mon_state.asm_mode = 0; }

// Designated initializers must follow the member order of mon_grammar_ops, and a member left out
// would become a null pointer that crashes when called.
constexpr mon_grammar_ops real_ops = {
    .out = mon_out,
    .stop_requested = stop_requested,
    .default_space = default_space,
    .default_radix = default_radix,
    .assembly_mode = assembly_mode,
    .assembly_mode_off = assembly_mode_off,
    .number_by_radix = mon_number_by_radix,
    .add_checkpoint = mon_add_checkpoint,
    .delete_checkpoint = mon_delete_checkpoint,
    .switch_checkpoint = mon_switch_checkpoint,
    .set_condition = mon_set_condition,
    .ignore_checkpoint = mon_ignore_checkpoint,
    .set_command = mon_set_command,
    .list_checkpoints = mon_list_checkpoints,
    .condition_number = mon_condition_number,
    .condition_register = mon_condition_register,
    .condition_join = mon_condition_join,
    .condition_free = mon_condition_free,
    .step = mon_step,
    .next = mon_next,
    .return_ = mon_return,
    .display_memory = mon_display_memory,
    .display_bitmap = mon_display_bitmap,
    .fill_memory = mon_fill_memory,
    .hunt_memory = mon_hunt_memory,
    .compare_memory = mon_compare_memory,
    .move_memory = mon_move_memory,
    .show_io = mon_show_io,
    .print_registers = mon_print_registers,
    .assign_register = mon_assign_register,
    .goto_address = mon_goto,
    .print_convert = mon_print_convert,
    .bank_command = mon_bank_command,
    .device_command = mon_device_command,
    .sidefx_command = mon_sidefx_command,
    .radix_command = mon_radix_command,
    .exit_command = mon_exit_command,
    .quit_command = mon_quit_command,
    .load_file = mon_load_file,
    .save_file = mon_save_file,
    .verify_file = mon_verify_file,
    .record_start = mon_record_start,
    .record_stop = mon_record_stop,
    .request_playback = mon_request_playback,
    .load_labels = mon_load_labels,
    .dump_snapshot = mon_dump_snapshot,
    .undump_snapshot = mon_undump_snapshot,
    .change_dir = mon_change_dir,
    .add_label = mon_add_label,
    .remove_label = mon_remove_label,
    .show_labels = mon_show_labels,
    .save_labels = mon_save_labels,
    .address_for_label = mon_address_for_label,
    .disk_command = mon_disk_command,
    .block_command = mon_block_command,
    .disassemble_range = mon_disassemble_range,
    .start_assembly = mon_start_assembly,
    .assemble_instruction = mon_assemble_instruction,
};

// Never null: it starts at real_ops, and mon_grammar_use turns nullptr into real_ops. The table is
// not owned.
const mon_grammar_ops *current = &real_ops;

}  // namespace

// A reference kept by the caller does not follow a later mon_grammar_use.
const mon_grammar_ops &mon_grammar() { return *current; }

// Stores the pointer without copying the table, so the table must outlive its time in place.
// Passing the returned pointer back later restores the earlier table, which lets replacements
// nest.
const mon_grammar_ops *mon_grammar_use(const mon_grammar_ops *ops) {
  const mon_grammar_ops *previous = current;
  current = ops ? ops : &real_ops;
  return previous;
}

// Independent of the table in place, so a replacement can start as a copy of this one.
const mon_grammar_ops &mon_grammar_real_ops() { return real_ops; }
