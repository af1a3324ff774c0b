// The recording stand-in for the grammar's operations.
#include "grammar_recorder.h"

#include <cstdarg>
#include <cstdio>

#include "monitor/mon_core.h"

namespace trel_test {

namespace {

// The table entries are plain function pointers and carry no object, so they find their recorder
// here. The constructor sets it and the destructor clears it to null, so the entries that use it
// may be called only while a recorder lives, and one recorder is served at a time.
GrammarRecorder *active = nullptr;

// Formats in two passes: the first, with no buffer, only measures the text, and the second writes
// it into a string of that length, so long arguments are not cut off.
std::string format(const char *fmt, va_list args) {
  va_list copy;
  // The measuring pass uses up the list it is given. It works on a copy so that args is still at
  // its first argument for the writing pass.
  va_copy(copy, args);
  int length = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  // A negative length means vsnprintf failed, and it is treated as an empty text rather than
  // turned into a huge size_t.
  std::string text(static_cast<size_t>(length > 0 ? length : 0), '\0');
  // The extra one lets the terminator fall on the string's own closing null: "abc" measures 3 and
  // is written with a room of 4.
  std::vsnprintf(text.data(), text.size() + 1, fmt, args);
  return text;
}

void note(const char *fmt, ...) TREL_PRINTF(1, 2);
// Adds one entry to the active recorder's calls, so a test compares whole calls, arguments
// included, as single strings in the order made.
void note(const char *fmt, ...) {
  va_list args;
  va_start(args, fmt);
  active->calls.push_back(format(fmt, args));
  va_end(args);
}

int out(const char *fmt, ...) TREL_PRINTF(1, 2);
// Appends to the output instead of printing and returns the number of characters, as printf does.
int out(const char *fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string text = format(fmt, args);
  va_end(args);
  active->output += text;
  return static_cast<int>(text.size());
}

std::string bytes(std::span<const uint8_t> data) {
  std::string text;
  // Room for exactly a space, two hex digits and the terminator.
  char hex[4];
  for (uint8_t b : data) {
    // The space goes before each byte but the first, so A9 01 becomes "a9 01" with none at either
    // end.
    std::snprintf(hex, sizeof hex, "%s%02x", text.empty() ? "" : " ", b);
    text += hex;
  }
  return text;
}

// Indexed by the numeric value of asm_mode, so the names must stay in the order of that enum.
constexpr const char *mode_names[ASM_MODE_COUNT] = {
    "implied", "accumulator", "immediate", "zp", "zp,x", "zp,y", "abs",
    "abs,x", "abs,y", "ind", "(zp,x)", "(zp),y", "rel"};

// Three kinds of entry stand here: readers of the state a test has set, lambdas that only note
// their call, and the monitor's own number and condition functions, passed through so that the
// grammar builds real trees. Designated initializers must keep the order in which mon_grammar_ops
// declares its members.
const mon_grammar_ops recorder_ops = {
    .out = out,
    .stop_requested = [] { return active->stop; },
    .default_space = [] { return active->default_space; },
    .default_radix = [] { return active->default_radix; },
    .assembly_mode = [] { return active->assembly_mode; },
    .assembly_mode_off = [] { active->assembly_mode = 0; },
    .number_by_radix = mon_number_by_radix,
    .add_checkpoint =
        [](mon_addr s, mon_addr e, bool trace, bool load, bool store) {
          note("add_checkpoint %05x %05x trace=%d load=%d store=%d", s, e, trace, load, store);
          // Hands out the number and then advances, so the first checkpoint is 1 unless the test
          // set another start.
          return active->next_checkpoint++;
        },
    .delete_checkpoint = [](int n) { note("delete_checkpoint %d", n); },
    .switch_checkpoint = [](int d, int n) { note("switch_checkpoint disabled=%d %d", d, n); },
    .set_condition =
        [](int n, cond_node *tree) {
          // The tree belongs to this operation once it is passed in, so it is put into text first
          // and freed after; the other order would read freed nodes.
          note("set_condition %d %s", n, condition_text(tree).c_str());
          mon_condition_free(tree);
        },
    .ignore_checkpoint = [](int n, int count) { note("ignore_checkpoint %d %d", n, count); },
    .set_command = [](int n, const char *text) { note("set_command %d [%s]", n, text); },
    .list_checkpoints = [] { note("list_checkpoints"); },
    .condition_number = mon_condition_number,
    .condition_register = mon_condition_register,
    .condition_join = mon_condition_join,
    .condition_free = mon_condition_free,
    .step = [](int count) { note("step %d", count); },
    .next = [](int count) { note("next %d", count); },
    .return_ = [] { note("return"); },
    .display_memory =
        [](int type, mon_addr s, mon_addr e) { note("display_memory %d %05x %05x", type, s, e); },
    .display_bitmap =
        [](mon_addr s, mon_addr e, int bits, int lines) {
          note("display_bitmap %05x %05x %d %d", s, e, bits, lines);
        },
    .fill_memory =
        [](mon_addr s, mon_addr e, std::span<const uint8_t> d) {
          note("fill_memory %05x %05x [%s]", s, e, bytes(d).c_str());
        },
    .hunt_memory =
        [](mon_addr s, mon_addr e, std::span<const uint8_t> d) {
          note("hunt_memory %05x %05x [%s]", s, e, bytes(d).c_str());
        },
    .compare_memory =
        [](mon_addr s, mon_addr e, mon_addr d) { note("compare_memory %05x %05x %05x", s, e, d); },
    .move_memory =
        [](mon_addr s, mon_addr e, mon_addr d) { note("move_memory %05x %05x %05x", s, e, d); },
    .show_io = [] { note("show_io"); },
    .print_registers = [](int space) { note("print_registers %d", space); },
    .assign_register = [](int reg, int value) { note("assign_register %d %d", reg, value); },
    .goto_address = [](mon_addr a) { note("goto %05x", a); },
    .print_convert = [](int value) { note("print_convert %d", value); },
    .bank_command =
        [](int space, const char *name) { note("bank %d %s", space, name ? name : "(none)"); },
    .device_command = [](int space) { note("device %d", space); },
    .sidefx_command = [](int mode) { note("sidefx %d", mode); },
    .radix_command = [](int radix) { note("radix %d", radix); },
    .exit_command = [] { note("exit"); },
    .quit_command = [] { note("quit"); },
    .load_file =
        [](const char *name, mon_addr a, int raw) { note("load [%s] %05x raw=%d", name, a, raw); },
    .save_file =
        [](const char *name, mon_addr s, mon_addr e, int raw) {
          note("save [%s] %05x %05x raw=%d", name, s, e, raw);
        },
    .verify_file = [](const char *name, mon_addr a) { note("verify [%s] %05x", name, a); },
    .record_start = [](const char *name) { note("record [%s]", name); },
    .record_stop = [] { note("stop"); },
    .request_playback = [](const char *name) { note("playback [%s]", name); },
    .load_labels = [](int space, const char *name) { note("load_labels %d [%s]", space, name); },
    .dump_snapshot = [](const char *name) { note("dump [%s]", name); },
    .undump_snapshot = [](const char *name) { note("undump [%s]", name); },
    .change_dir = [](const char *path) { note("cd [%s]", path); },
    .add_label = [](mon_addr a, const char *name) { note("add_label %05x [%s]", a, name); },
    .remove_label = [](int space, const char *name) { note("remove_label %d [%s]", space, name); },
    .show_labels = [](int space) { note("show_labels %d", space); },
    .save_labels = [](int space, const char *name) { note("save_labels %d [%s]", space, name); },
    .address_for_label =
        [](int, const char *name) {
          auto found = active->labels.find(name);
          // A name that is not in the map gives -1, which no label's address should be.
          return found == active->labels.end() ? -1 : found->second;
        },
    .disk_command = [](const char *text) { note("disk [%s]", text); },
    .block_command =
        [](int write, int track, int sector, mon_addr a) {
          note("block write=%d %d %d %05x", write, track, sector, a);
        },
    .disassemble_range = [](mon_addr s, mon_addr e) { note("disassemble %05x %05x", s, e); },
    .start_assembly =
        [](mon_addr a) {
          note("start_assembly %05x", a);
          // The grammar sees this through the assembly_mode entry on its next question, so the
          // lines that follow are taken as instructions until assembly_mode_off clears it.
          active->assembly_mode = 1;
        },
    .assemble_instruction =
        [](const char *mnemonic, asm_operand operand) {
          note("assemble %s %s %d", mnemonic, mode_names[static_cast<int>(operand.mode)],
               operand.value);
          // Reports one byte whatever the mnemonic and mode, since nothing is assembled here.
          return 1;
        },
};

}  // namespace

// Installing the table returns the one in use before, which is kept for the destructor. The
// monitor's radix is saved as well, because run overwrites it.
GrammarRecorder::GrammarRecorder()
    : previous_(mon_grammar_use(&recorder_ops)), previous_radix_(mon_state.default_radix) {
  active = this;
}

GrammarRecorder::~GrammarRecorder() {
  // The former table goes back before active is cleared, so the grammar is never left with entries
  // that would go through a null pointer.
  mon_grammar_use(previous_);
  mon_state.default_radix = previous_radix_;
  active = nullptr;
}

// Nothing is cleared first: calls and output gather over successive lines until the test empties
// them.
void GrammarRecorder::run(const std::string &line) {
  // The real radix conversion reads the monitor's own default radix.
  mon_state.default_radix = default_radix;
  mon_execute_line(line.c_str());
}

// Works down the tree by recursion, with an operand as the leaf. Every joined pair gets round
// parentheses, and square brackets mark the nodes the user put in parentheses: (1 == 2) && 3 gives
// "([(1 == 2)] && 3)".
std::string condition_text(const cond_node *tree) {
  // Indexed by the operation's value, so the order must match the MON_COND_ constants.
  static constexpr const char *operators[] = {"", "==", "!=", ">", "<", ">=", "<=", "&&", "||"};
  if (!tree) return "(null)";
  if (tree->operation == MON_COND_OPERAND) {
    char text[32];
    if (tree->is_reg) {
      // The register number carries its space above MON_SPACE_SHIFT and the register itself in the
      // low 16 bits; the text shows both, as space:.name.
      std::snprintf(text, sizeof text, "%d:.%s", tree->reg_num >> MON_SPACE_SHIFT,
                    mon_register_names[tree->reg_num & 0xFFFF]);
    } else {
      std::snprintf(text, sizeof text, "%d", tree->value);
    }
    return tree->is_parenthesized ? std::string("[") + text + "]" : text;
  }
  std::string inner = "(" + condition_text(tree->child1) + " " + operators[tree->operation] + " " +
                      condition_text(tree->child2) + ")";
  return tree->is_parenthesized ? "[" + inner + "]" : inner;
}

}  // namespace trel_test
