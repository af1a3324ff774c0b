// Reads arbitrary bytes as monitor command lines (one per line end) and runs
// each through the scanner and the grammar. The operations that reach files,
// folders, the disk or the console are replaced by ones that do nothing; the
// condition trees are the real ones, so a tree lost or freed twice is found.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "monitor/mon.h"
#include "monitor/mon_core.h"
#include "monitor/mon_grammar.h"

namespace {

int quiet(const char *, ...) { return 0; }
void no_name(const char *) {}
void no_space_name(int, const char *) {}

mon_grammar_ops quiet_ops() {
  mon_grammar_ops ops = mon_grammar_real_ops();
  ops.out = quiet;
  ops.load_file = [](const char *, mon_addr, int) {};
  ops.save_file = [](const char *, mon_addr, mon_addr, int) {};
  ops.verify_file = [](const char *, mon_addr) {};
  ops.record_start = no_name;
  ops.request_playback = no_name;
  ops.load_labels = no_space_name;
  ops.save_labels = no_space_name;
  ops.dump_snapshot = no_name;
  ops.undump_snapshot = no_name;
  ops.change_dir = no_name;
  ops.disk_command = no_name;
  ops.block_command = [](int, int, int, mon_addr) {};
  ops.set_condition = [](int, cond_node *tree) { mon_condition_free(tree); };
  // Commands that would read or change a processor: there is none here.
  ops.display_memory = [](int, mon_addr, mon_addr) {};
  ops.display_bitmap = [](mon_addr, mon_addr, int, int) {};
  ops.fill_memory = [](mon_addr, mon_addr, std::span<const uint8_t>) {};
  ops.hunt_memory = [](mon_addr, mon_addr, std::span<const uint8_t>) {};
  ops.compare_memory = [](mon_addr, mon_addr, mon_addr) {};
  ops.move_memory = [](mon_addr, mon_addr, mon_addr) {};
  ops.show_io = [] {};
  ops.print_registers = [](int) {};
  ops.assign_register = [](int, int) {};
  ops.goto_address = [](mon_addr) {};
  ops.disassemble_range = [](mon_addr, mon_addr) {};
  ops.assemble_instruction = [](const char *, asm_operand) { return 1; };
  ops.step = [](int) {};
  ops.next = [](int) {};
  ops.return_ = [] {};
  ops.add_checkpoint = [](mon_addr, mon_addr, bool, bool, bool) { return 1; };
  return ops;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const mon_grammar_ops ops = [] {
    mon_setup(nullptr, nullptr, nullptr);
    // What the real operations print themselves goes nowhere.
    static FILE *nowhere = std::fopen("/dev/null", "w");
    mon_set_console(nullptr, nowhere);
    return quiet_ops();
  }();
  mon_grammar_use(&ops);
  std::string input(reinterpret_cast<const char *>(data), size);
  size_t start = 0;
  while (start <= input.size()) {
    size_t end = input.find('\n', start);
    if (end == std::string::npos) end = input.size();
    std::string line = input.substr(start, end - start);
    mon_execute_line(line.c_str());
    start = end + 1;
  }
  mon_state.asm_mode = 0;
  return 0;
}
