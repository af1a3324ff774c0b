// The command grammar, written by hand as a recursive descent over the
// scanner's tokens with one token of look-ahead. A command's operation is
// called once the token that ends it (";" or the end of the line) is read, so
// the commands before a failing one have run and the failing one has not.
#include "monitor/mon_parse.h"

#include <array>
#include <cstdint>
#include <string>

#include "monitor/mon_commands.h"
#include "monitor/mon_grammar.h"
#include "monitor/mon_scan.h"
#include "monitor/mon_table.h"

namespace {

constexpr uint32_t ADDRESS_MAX = 0xFFFF;
constexpr uint32_t BYTE_MAX = 0xFF;
constexpr int DECIMAL = 10;

// "mc" shows characters of 8 lines of 8 bits, "ms" sprites of 21 lines of 24 bits.
constexpr int CHAR_BITS_PER_LINE = 8, CHAR_LINES = 8;
// A sprite line is 3 bytes, so a sprite takes 63 bytes, against 8 for a character.
constexpr int SPRITE_BITS_PER_LINE = 24, SPRITE_LINES = 21;

// What an absent count or checkpoint number gives.
constexpr int ABSENT = -1;

// The deepest nesting of parentheses in an expression or condition: more than
// a console line can hold, so only longer lines from elsewhere meet it.
constexpr int MAX_NESTING = MON_LINE_MAX + 1;

// Covers both the numbers with a settled radix and the three _GUESS kinds, whose value
// number_value() has to work out. A new number token has to be added here, or expressions,
// addresses, data lists and operands will refuse it.
bool is_number(int token) {
  switch (token) {
    case H_NUMBER:
    case D_NUMBER:
    case O_NUMBER:
    case B_NUMBER:
    case B_NUMBER_GUESS:
    case O_NUMBER_GUESS:
    case D_NUMBER_GUESS:
      return true;
    default:
      return false;
  }
}

bool is_memspace(int token) { return token == MEM_COMP || token == MEM_DISK8 || token == MEM_DISK9; }
bool ends_command(int token) { return token == CMD_SEP || token == TRAIL; }

// Wraps to a signed 32-bit value, as every number of the monitor is.
int to_int32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

class parser {
 public:
  // The scanner works on the caller's text, so the characters behind line must outlive the parser.
  explicit parser(std::string_view line) : ops_(mon_grammar()) { mon_scan_begin(&scan_, line); }

  // The column is the one the scanner last set, so it depends on what was read before the failure.
  // A check made on peek() points at the offending token; one made just after take(), such as the
  // address range check, still points at the token taken.
  mon_parse_result run() {
    bool ok = line();
    return {ok ? mon_parse_error::none : error_, scan_.token_column};
  }

 private:
  // Assembly mode is kept behind these operations and not in the parser, which is how it lasts
  // from one line to the next.
  const mon_grammar_ops &ops_;
  mon_scanner scan_{};
  mon_scan_token token_{};
  bool have_token_ = false;
  mon_parse_error error_ = mon_parse_error::none;
  std::array<uint8_t, MON_DATA_LIST_MAX> data_{};
  int data_count_ = 0;
  int nesting_ = 0;  // open parentheses being parsed

  // --- tokens ---
  const mon_scan_token &peek() {
    // The token is scanned by the mode in force at this moment and is not scanned again if the
    // mode changes. Code that switches assembly mode must therefore do so while no token is
    // waiting, that is, after a take() and before the next peek().
    if (!have_token_) {
      token_ = mon_scan_next(&scan_, ops_.assembly_mode() != 0);
      have_token_ = true;
    }
    return token_;
  }
  // Returns a copy, since the next peek() overwrites token_. Nothing further is scanned here,
  // which leaves room for an operation to change the mode before the next token is read.
  mon_scan_token take() {
    peek();
    have_token_ = false;
    return token_;
  }
  bool fail(mon_parse_error error) {
    error_ = error;
    return false;
  }
  // The token ending a command: ";" or the end of the line.
  bool end_command() {
    // On failure the token stays unread and the caller returns before running its operation. On
    // success the token after the separator is not yet scanned, so the operation runs first and
    // its effect on assembly mode counts for the next command.
    if (!ends_command(peek().token)) return fail(mon_parse_error::unexpected_token);
    take();
    return true;
  }

  // The _GUESS tokens carry digits whose radix is still open, so number_by_radix() decides from
  // the text and the kind of guess. The copy gives it a terminated string. Other number tokens
  // already hold their value.
  int number_value(const mon_scan_token &t) {
    std::string digits(t.text);
    switch (t.token) {
      case B_NUMBER_GUESS: return ops_.number_by_radix(MON_GUESS_BINARY, digits.c_str());
      case O_NUMBER_GUESS: return ops_.number_by_radix(MON_GUESS_OCTAL, digits.c_str());
      case D_NUMBER_GUESS: return ops_.number_by_radix(MON_GUESS_DECIMAL, digits.c_str());
      default: return t.value;
    }
  }
  bool number(int *value) {
    if (!is_number(peek().token)) return fail(mon_parse_error::wrong_syntax);
    *value = number_value(take());
    return true;
  }

  // --- addresses ---
  bool starts_address() {
    // Tells an absent optional address from a faulty one. If the next token cannot start an
    // address, it is left for the caller, where end_command() usually rejects it as unexpected.
    int t = peek().token;
    return is_number(t) || is_memspace(t) || t == LABEL;
  }
  // A number, a memory space and a number, or a label. A number address read
  // while the "a" command word is pending turns assembly mode on at once, so
  // that the rest of the line is scanned as assembly.
  bool address(mon_addr *out, bool *from_label = nullptr) {
    if (from_label) *from_label = false;
    if (peek().token == LABEL) {
      std::string name(take().text);
      // The name is looked up in the default space, and a negative result means there is no such
      // label. Labels are accepted without a memory space in front; after one, a number is
      // required.
      int location = ops_.address_for_label(ops_.default_space(), name.c_str());
      if (location < 0) return fail(mon_parse_error::undefined_label);
      *out = mon_addr_make(MON_SPACE_DEFAULT, static_cast<uint32_t>(location));
      if (from_label) *from_label = true;
      return true;
    }
    int space = MON_SPACE_DEFAULT;
    if (is_memspace(peek().token)) space = take().value;
    if (!is_number(peek().token)) return fail(mon_parse_error::wrong_syntax);
    int value = number_value(take());
    // The cast turns a negative value into a very large one, so a single comparison refuses both
    // -1 and $10000.
    if (static_cast<uint32_t>(value) > ADDRESS_MAX) return fail(mon_parse_error::address_too_large);
    *out = mon_addr_make(space, static_cast<uint32_t>(value));
    // No token is waiting here because number_value() was given the result of take(). Peeking
    // before this block would scan the first mnemonic by the rules for commands.
    if (scan_.assemble_pending) {
      ops_.start_assembly(*out);
      mon_scan_new_command(&scan_);
    }
    return true;
  }
  bool optional_address(mon_addr *out) {
    *out = MON_ADDR_INVALID;
    return !starts_address() || address(out);
  }
  // [address [address]]
  bool optional_range(mon_addr *start, mon_addr *end) {
    *end = MON_ADDR_INVALID;
    if (!optional_address(start)) return false;
    // When start is absent, the end is not tried and stays MON_ADDR_INVALID. The caller thus sees
    // no address, a start alone, or both, but not an end alone.
    return !mon_addr_is_valid(*start) || optional_address(end);
  }
  bool optional_memspace(int *space) {
    *space = MON_SPACE_DEFAULT;
    if (is_memspace(peek().token)) *space = take().value;
    return true;
  }

  // --- expressions: + and - over * and /, all from the left ---
  bool starts_expression() {
    int t = peek().token;
    return is_number(t) || t == '(';
  }
  // Each right operand is a whole term, which gives * and / their precedence, and folding it in at
  // once groups from the left: 10-4-3 is (10-4)-3 = 3. In "2+3*4" the glued "+3" is left unread,
  // term() reads it as 3 and multiplies by 4, and the sum is 14. For the same reason a second
  // expression written with a leading plus, as in "18 +1", joins the first.
  bool expression(int *value) {
    if (!term(value)) return false;
    for (;;) {
      const mon_scan_token &t = peek();
      int op;
      if (t.token == '+' || t.token == '-') {
        op = take().token;
      } else if (t.token == D_NUMBER && !t.text.empty() && t.text[0] == '+') {
        // "2+3": the scanner reads "+3" as one decimal number; after an
        // operand it is the sum's sign, and the number is the next operand.
        op = '+';
      } else {
        return true;
      }
      int right;
      if (!term(&right)) return false;
      *value = to_int32(op == '+' ? int64_t{*value} + right : int64_t{*value} - right);
    }
  }
  // Works from the left, with the product or quotient taken in 64 bits and then wrapped. Division
  // drops the fraction, so 7/2 is 3, and division by zero gives 1 instead of an error.
  bool term(int *value) {
    if (!factor(value)) return false;
    while (peek().token == '*' || peek().token == '/') {
      int op = take().token;
      int right;
      if (!factor(&right)) return false;
      if (op == '*') {
        *value = to_int32(int64_t{*value} * right);
      } else {
        *value = right == 0 ? 1 : to_int32(int64_t{*value} / right);
      }
    }
    return true;
  }
  bool factor(int *value) {
    if (is_number(peek().token)) {
      *value = number_value(take());
      return true;
    }
    // The depth limit bounds the recursion through expression() and term(). The counter is shared
    // with conditions and is lowered before the result is tested, so it is balanced on failure
    // too.
    if (peek().token != '(' || nesting_ >= MAX_NESTING) return fail(mon_parse_error::wrong_syntax);
    take();
    nesting_++;
    bool ok = expression(value);
    nesting_--;
    if (!ok) return false;
    if (peek().token != ')') return fail(mon_parse_error::close_paren_expected);
    take();
    return true;
  }
  // [count]: an expression, ABSENT when there is none.
  bool optional_count(int *count) {
    *count = ABSENT;
    return !starts_expression() || expression(count);
  }

  // --- conditions: one precedence for all eight operators, from the left ---
  // missing is the error of an absent first operand: after a comparison
  // operator (even inside parentheses) the operand is what is missing.
  bool condition(cond_node **out, mon_parse_error missing) {
    // With a single precedence, "a op1 b op2 c" becomes (a op1 b) op2 c, whatever the operators
    // are; another grouping needs parentheses. A false return leaves no nodes with the caller: the
    // left tree is freed here when the right operand fails, and an operand that fails has already
    // freed its own.
    if (!condition_operand(out, missing)) return false;
    while (peek().token == COMPARE_OP) {
      int op = take().value;
      cond_node *right = nullptr;
      if (!condition_operand(&right, mon_parse_error::missing_operand)) {
        ops_.condition_free(*out);
        *out = nullptr;
        return false;
      }
      *out = ops_.condition_join(op, *out, right);
    }
    return true;
  }
  bool condition_operand(cond_node **out, mon_parse_error missing) {
    const mon_scan_token &t = peek();
    if (is_number(t.token)) {
      *out = ops_.condition_number(number_value(take()));
      return true;
    }
    if (t.token == REGISTER) {
      *out = ops_.condition_register(ops_.default_space(), take().value);
      return true;
    }
    if (t.token != L_PAREN) return fail(missing);
    if (nesting_ >= MAX_NESTING) return fail(mon_parse_error::wrong_syntax);
    take();
    nesting_++;
    // The missing error is passed down unchanged, so "(" after a comparison operator still reports
    // a missing operand when nothing usable follows it.
    bool ok = condition(out, missing);
    nesting_--;
    if (!ok) return false;
    if (peek().token != R_PAREN) {
      ops_.condition_free(*out);
      *out = nullptr;
      return fail(mon_parse_error::close_paren_expected);
    }
    take();
    (*out)->is_parenthesized = 1;
    return true;
  }
  // "if" condition, then the end of the command; the tree is the caller's.
  bool if_condition(cond_node **out) {
    *out = nullptr;
    if (peek().token != IF) return fail(mon_parse_error::wrong_syntax);
    take();
    if (!condition(out, mon_parse_error::wrong_syntax)) return false;
    // The end of the command is consumed here, so callers must not call end_command() again. A
    // stray token after a complete condition frees the tree before the error is returned.
    if (end_command()) return true;
    ops_.condition_free(*out);
    *out = nullptr;
    return false;
  }

  // --- the other parts ---
  bool checkpoint_number(int *number) {
    const mon_scan_token &t = peek();
    // Checkpoint numbers are decimal whatever the default radix: "10" is read again from its
    // digits and means checkpoint ten. Numbers explicitly hexadecimal, octal or binary are
    // refused, and so are expressions.
    switch (t.token) {
      case B_NUMBER_GUESS:
      case O_NUMBER_GUESS:
      case D_NUMBER_GUESS:
        *number = mon_scan_number_value(take().text, DECIMAL);
        return true;
      case D_NUMBER:
        *number = take().value;
        return true;
      default:
        return fail(mon_parse_error::checkpoint_expected);
    }
  }
  bool filename(std::string *name) {
    if (peek().token != FILENAME) return fail(mon_parse_error::filename_expected);
    *name = take().text;
    return true;
  }
  bool text_of(int token, std::string *text) {
    if (peek().token != token) return fail(mon_parse_error::wrong_syntax);
    *text = take().text;
    return true;
  }
  bool add_data(uint8_t byte) {
    // A list that is too long fails the command as a whole; it is not cut short and run.
    if (data_count_ >= MON_DATA_LIST_MAX) return fail(mon_parse_error::wrong_syntax);
    data_[data_count_++] = byte;
    return true;
  }
  // One or more numbers (a byte below 256, else two, low first) and strings.
  bool data_list() {
    // Reads on until a token is neither number nor string, and leaves that token to the caller.
    // $12 adds one byte and $1234 adds $34 then $12; bits above the sixteenth are dropped. An
    // empty string counts as an element but adds no bytes, so success does not promise that data()
    // has any.
    data_count_ = 0;
    int elements = 0;
    for (;; elements++) {
      const mon_scan_token &t = peek();
      if (is_number(t.token)) {
        uint32_t value = static_cast<uint32_t>(number_value(take()));
        if (!add_data(static_cast<uint8_t>(value))) return false;
        if (value > BYTE_MAX && !add_data(static_cast<uint8_t>(value >> 8))) return false;
      } else if (t.token == STRING) {
        for (char c : take().text) {
          if (!add_data(static_cast<uint8_t>(c))) return false;
        }
      } else {
        break;
      }
    }
    return elements > 0 || fail(mon_parse_error::wrong_syntax);
  }
  std::span<const uint8_t> data() const {
    // A view into the parser's own buffer, which the next data_list() overwrites. An operation
    // that needs the bytes after it returns has to copy them.
    return std::span<const uint8_t>(data_.data(), static_cast<size_t>(data_count_));
  }

  // --- instructions ---
  bool register_token(int token) {
    // Despite its name this expects and consumes a given token of any kind; it also serves for
    // "=", ")" and the end of the line.
    if (peek().token != token) return fail(mon_parse_error::wrong_syntax);
    take();
    return true;
  }
  static asm_mode by_size(int value, asm_mode zero_page, asm_mode absolute) {
    // Only the value counts, not how it was written: $12 and $0012 both give zero page, $0100
    // gives absolute. The mnemonic is not consulted, so an instruction without a zero page form,
    // such as JMP, can arrive with a zero page mode.
    return static_cast<uint32_t>(value) <= BYTE_MAX ? zero_page : absolute;
  }
  bool operand(asm_operand *out) {
    *out = {asm_mode::implied, 0};
    const mon_scan_token &t = peek();
    // An instruction with nothing after it is implied, even where the opcode table says
    // accumulator: "ASL" alone gives implied, and "ASL A" gives accumulator.
    if (t.token == TRAIL || t.token == INST_SEP) return true;
    if (t.token == REG_A) {
      take();
      out->mode = asm_mode::accumulator;
      return true;
    }
    if (t.token == ARG_IMMEDIATE) {
      take();
      if (!number(&out->value)) return false;
      // The unsigned comparison refuses negative values as well as those above 255.
      if (static_cast<uint32_t>(out->value) > BYTE_MAX) {
        return fail(mon_parse_error::immediate_too_large);
      }
      out->mode = asm_mode::immediate;
      return true;
    }
    if (is_number(t.token)) {
      out->value = number_value(take());
      if (peek().token != COMMA) {
        out->mode = by_size(out->value, asm_mode::zero_page, asm_mode::absolute);
        return true;
      }
      take();
      if (peek().token == REG_X) {
        take();
        out->mode = by_size(out->value, asm_mode::zero_page_x, asm_mode::absolute_x);
        return true;
      }
      if (!register_token(REG_Y)) return false;
      out->mode = by_size(out->value, asm_mode::zero_page_y, asm_mode::absolute_y);
      return true;
    }
    if (t.token != L_PAREN) return fail(mon_parse_error::wrong_syntax);
    take();
    if (!number(&out->value)) return false;
    // What follows the number separates the three bracketed forms: a comma inside the parentheses
    // means (n,X), a comma after them means (n),Y, and neither means plain indirect.
    if (peek().token == COMMA) {
      take();
      if (!register_token(REG_X) || !register_token(R_PAREN)) return false;
      out->mode = asm_mode::indirect_x;
      return true;
    }
    if (!register_token(R_PAREN)) return false;
    if (peek().token != COMMA) {
      out->mode = asm_mode::indirect;
      return true;
    }
    take();
    if (!register_token(REG_Y)) return false;
    out->mode = asm_mode::indirect_y;
    return true;
  }
  // One instruction, assembled at the assembly address.
  bool instruction() {
    if (peek().token != OPCODE) return fail(mon_parse_error::wrong_syntax);
    std::string mnemonic(take().text);
    asm_operand value;
    if (!operand(&value)) return false;
    // Runs as soon as the operand is complete, before the following token is checked by the
    // caller. In a line of several instructions, those before an error have therefore already been
    // assembled.
    ops_.assemble_instruction(mnemonic.c_str(), value);
    return true;
  }
  // The "a" command after its word.
  bool assemble_command() {
    mon_addr start;
    bool from_label;
    // For a number address, assembly mode is already on when this returns.
    if (!address(&start, &from_label)) return false;
    if (from_label) {
      // A label does not start assembly mode at once: only once the command ends.
      if (!end_command()) return false;
      ops_.start_assembly(start);
      return true;
    }
    // An address alone, or an address and one instruction, ends here or below with assembly mode
    // left on, so the next line is taken as an instruction.
    if (peek().token == TRAIL) {
      take();
      return true;
    }
    if (!instruction()) return false;
    if (peek().token == TRAIL) {
      take();
      return true;
    }
    if (peek().token != INST_SEP) return fail(mon_parse_error::wrong_syntax);
    take();
    // A ":" straight before the end of the line closes a single instruction and turns the mode
    // off. After two or more, a final ":" is an error, because the loop then requires another
    // instruction.
    if (peek().token != TRAIL) {
      // Two or more instructions: each is ended by ":" but the last.
      for (;;) {
        if (!instruction()) return false;
        if (peek().token != INST_SEP) break;
        take();
      }
    }
    if (peek().token != TRAIL) return fail(mon_parse_error::wrong_syntax);
    take();
    ops_.assembly_mode_off();
    return true;
  }

  // --- lines and commands ---
  bool line() {
    for (;;) {
      // Sampled before peek(), since scanning a token can change the scanner's state.
      bool in_assembly = scan_.new_command && ops_.assembly_mode();
      int t = peek().token;
      if (t == MON_TOKEN_END) return true;
      if (t == TRAIL) {
        take();
        // A line end met where a command could start means an empty line, or a ";" with nothing
        // after it. This is how a blank line leaves assembly mode.
        ops_.assembly_mode_off();
        continue;
      }
      bool ok = in_assembly ? instruction() && register_token(TRAIL) : command();
      if (!ok) return false;
    }
  }

  bool command() {
    // The cases below share one pattern: read the parts, call end_command(), then run the
    // operation. The && chains keep that order and stop at the first failure, whose error is
    // already set. A new command should keep end_command() last, so that bad trailing text
    // prevents it from running.
    mon_scan_token word = take();
    mon_addr a = MON_ADDR_INVALID, b = MON_ADDR_INVALID, c = MON_ADDR_INVALID;
    int n = 0, m = 0, space = MON_SPACE_DEFAULT;
    std::string text;
    switch (word.token) {
      case BAD_CMD:
        return fail(mon_parse_error::bad_command);
      case CONVERT_OP:
        if (!expression(&n) || !end_command()) return false;
        ops_.print_convert(n);
        return true;
      case CMD_ENTER_DATA:
        if (!address(&a) || !data_list() || !end_command()) return false;
        ops_.fill_memory(a, MON_ADDR_INVALID, data());
        return true;
      case CMD_DISK:
        if (!text_of(R_O_L, &text) || !end_command()) return false;
        ops_.disk_command(text.c_str());
        return true;
      case CMD_ENTER_BIN_DATA:
        if (!end_command()) return false;
        ops_.out("Not yet.\n");
        return true;
      case CMD_EXIT:
      case CMD_IO:
      case CMD_QUIT:
      case CMD_RETURN:
      case CMD_STOP: {
        if (!end_command()) return false;
        void (*op)() = word.token == CMD_EXIT     ? ops_.exit_command
                       : word.token == CMD_IO     ? ops_.show_io
                       : word.token == CMD_QUIT   ? ops_.quit_command
                       : word.token == CMD_RETURN ? ops_.return_
                                                  : ops_.record_stop;
        op();
        return true;
      }
      case CMD_DUMP:
      case CMD_UNDUMP:
      case CMD_PLAYBACK:
      case CMD_RECORD: {
        if (!filename(&text) || !end_command()) return false;
        void (*op)(const char *) = word.token == CMD_DUMP       ? ops_.dump_snapshot
                                   : word.token == CMD_UNDUMP   ? ops_.undump_snapshot
                                   : word.token == CMD_PLAYBACK ? ops_.request_playback
                                                                : ops_.record_start;
        op(text.c_str());
        return true;
      }
      case CMD_ASSEMBLE:
        return assemble_command();
      case CMD_ADD_LABEL:
        if (!address(&a) || !text_of(LABEL, &text) || !end_command()) return false;
        ops_.add_label(a, text.c_str());
        return true;
      case CMD_BANK: {
        if (!optional_memspace(&space)) return false;
        bool named = peek().token == BANKNAME;
        if (named) text = take().text;
        if (!end_command()) return false;
        ops_.bank_command(space, named ? text.c_str() : nullptr);
        return true;
      }
      case CMD_BLOAD:
      case CMD_LOAD:
        if (!filename(&text) || !optional_address(&a) || !end_command()) return false;
        ops_.load_file(text.c_str(), a, word.token == CMD_BLOAD);
        return true;
      case CMD_BLOCK_READ:
        if (!expression(&n) || !expression(&m) || !optional_address(&a) || !end_command()) {
          return false;
        }
        ops_.block_command(0, n, m, a);
        return true;
      case CMD_BLOCK_WRITE:
        if (!expression(&n) || !expression(&m) || !address(&a) || !end_command()) return false;
        ops_.block_command(1, n, m, a);
        return true;
      case CMD_BREAK:
      case CMD_TRACE:
      case CMD_WATCH:
        return checkpoint_command(word.token);
      case CMD_BRMON:
        // Scans the next token so that the error column moves past the command word.
        peek();
        return fail(mon_parse_error::wrong_syntax);
      case CMD_BSAVE:
      case CMD_SAVE:
        if (!filename(&text) || !address(&a) || !address(&b) || !end_command()) return false;
        ops_.save_file(text.c_str(), a, b, word.token == CMD_BSAVE);
        return true;
      case CMD_CHDIR:
        if (!text_of(R_O_L, &text) || !end_command()) return false;
        ops_.change_dir(text.c_str());
        return true;
      case CMD_COMMAND:
        if (!checkpoint_number(&n)) return false;
        if (peek().token != STRING) return fail(mon_parse_error::string_expected);
        text = take().text;
        if (!end_command()) return false;
        ops_.set_command(n, text.c_str());
        return true;
      case CMD_COMPARE:
      case CMD_MOVE:
        if (!address(&a) || !address(&b) || !address(&c) || !end_command()) return false;
        (word.token == CMD_COMPARE ? ops_.compare_memory : ops_.move_memory)(a, b, c);
        return true;
      case CMD_CONDITION: {
        cond_node *tree;
        if (!checkpoint_number(&n) || !if_condition(&tree)) return false;
        ops_.set_condition(n, tree);
        return true;
      }
      case CMD_DISASSEMBLE:
        if (!optional_range(&a, &b) || !end_command()) return false;
        ops_.disassemble_range(a, b);
        return true;
      case CMD_DELETE:
        // Without a number, ABSENT is handed to delete_checkpoint(), which has to tell it from a
        // real one.
        n = ABSENT;
        if (!ends_command(peek().token) && !checkpoint_number(&n)) return false;
        if (!end_command()) return false;
        ops_.delete_checkpoint(n);
        return true;
      case CMD_DEL_LABEL:
        if (!optional_memspace(&space) || !text_of(LABEL, &text) || !end_command()) return false;
        ops_.remove_label(space, text.c_str());
        return true;
      case CMD_DEVICE:
        if (!is_memspace(peek().token)) return fail(mon_parse_error::wrong_syntax);
        space = take().value;
        if (!end_command()) return false;
        ops_.device_command(space);
        return true;
      case CMD_CHECKPT_ONOFF:
        if (!checkpoint_number(&n) || !end_command()) return false;
        ops_.switch_checkpoint(word.value, n);
        return true;
      case CMD_UP:
      case CMD_DOWN: {
        // Noted before optional_count() consumes the expression. The value alone would not do,
        // since an expression may itself come to -1, the same as ABSENT.
        bool given = starts_expression();
        if (!optional_count(&n) || !end_command()) return false;
        ops_.out(word.token == CMD_UP ? "Going up %d stack frame(s).\n"
                                      : "Going down %d stack frame(s).\n",
                 given ? n : 1);
        return true;
      }
      case CMD_FILL:
      case CMD_HUNT:
        if (!address(&a) || !address(&b) || !data_list() || !end_command()) return false;
        (word.token == CMD_FILL ? ops_.fill_memory : ops_.hunt_memory)(a, b, data());
        return true;
      case CMD_GOTO:
        if (!address(&a) || !end_command()) return false;
        ops_.goto_address(a);
        return true;
      case CMD_HELP: {
        bool given = peek().token == R_O_L;
        if (given) text = take().text;
        if (!end_command()) return false;
        mon_print_help(given ? text.c_str() : nullptr);
        return true;
      }
      case CMD_TEXT_DISPLAY:
        if (!optional_range(&a, &b) || !end_command()) return false;
        ops_.display_memory(MON_DISPLAY_TEXT, a, b);
        return true;
      case CMD_IGNORE:
        if (!checkpoint_number(&n) || !optional_count(&m) || !end_command()) return false;
        ops_.ignore_checkpoint(n, m);
        return true;
      case CMD_LOAD_LABELS:
      case CMD_SAVE_LABELS:
        if (!optional_memspace(&space) || !filename(&text) || !end_command()) return false;
        (word.token == CMD_LOAD_LABELS ? ops_.load_labels : ops_.save_labels)(space, text.c_str());
        return true;
      case CMD_MEM_DISPLAY:
        // After a radix type the start address is required; without one both addresses may be left
        // out and the default radix is used.
        if (peek().token == RADIX_TYPE) {
          n = take().value;
          if (!address(&a) || !optional_address(&b)) return false;
        } else {
          n = ops_.default_radix();
          if (!optional_range(&a, &b)) return false;
        }
        if (!end_command()) return false;
        ops_.display_memory(n, a, b);
        return true;
      case CMD_CHAR_DISPLAY:
      case CMD_SPRITE_DISPLAY: {
        if (!optional_range(&a, &b) || !end_command()) return false;
        bool chars = word.token == CMD_CHAR_DISPLAY;
        ops_.display_bitmap(a, b, chars ? CHAR_BITS_PER_LINE : SPRITE_BITS_PER_LINE,
                            chars ? CHAR_LINES : SPRITE_LINES);
        return true;
      }
      case CMD_NEXT:
      case CMD_STEP:
        if (!optional_count(&n) || !end_command()) return false;
        (word.token == CMD_NEXT ? ops_.next : ops_.step)(n);
        return true;
      case CMD_PRINT:
        if (!expression(&n) || !end_command()) return false;
        ops_.out("\t%d\n", n);
        return true;
      case CMD_RADIX:
        n = MON_RADIX_SHOW;
        if (peek().token == RADIX_TYPE) n = take().value;
        if (!end_command()) return false;
        ops_.radix_command(n);
        return true;
      case CMD_REGISTERS:
        return registers_command();
      case CMD_SHOW_LABELS:
        if (!optional_memspace(&space) || !end_command()) return false;
        ops_.show_labels(space);
        return true;
      case CMD_SIDEFX:
        n = MON_SIDEFX_SHOW;
        if (peek().token == TOGGLE) n = take().value;
        if (!end_command()) return false;
        ops_.sidefx_command(n);
        return true;
      case CMD_SYSTEM:
        if (!text_of(R_O_L, &text) || !end_command()) return false;
        ops_.out("SYSTEM COMMAND: %s\n", text.c_str());
        return true;
      case CMD_VERIFY:
        if (!filename(&text) || !address(&a) || !end_command()) return false;
        ops_.verify_file(text.c_str(), a);
        return true;
      default:
        return fail(mon_parse_error::wrong_syntax);
    }
  }

  // "break", "trace" and "watch": alone they list the checkpoints.
  bool checkpoint_command(int word) {
    // The separator is taken here because this path does not go through end_command().
    if (ends_command(peek().token)) {
      take();
      ops_.list_checkpoints();
      return true;
    }
    bool load = false, store = false;
    if (word == CMD_WATCH) {
      load = store = true;
      if (peek().token == MEM_OP) {
        // For "watch" with no access word both kinds are watched; with one, value 0 means loads
        // and another value means stores.
        load = take().value == 0;
        store = !load;
      }
    }
    mon_addr start, end;
    if (!address(&start) || !optional_address(&end)) return false;
    // Only "break" accepts a condition here; after "trace" or "watch" an IF is an unexpected
    // token.
    if (word == CMD_BREAK && peek().token == IF) {
      cond_node *tree;
      if (!if_condition(&tree)) return false;
      int number = ops_.add_checkpoint(start, end, false, false, false);
      // The condition needs a checkpoint to belong to. If no positive number came back there is
      // none, and the tree, still owned here, has to be freed.
      if (number > 0) {
        ops_.set_condition(number, tree);
      } else {
        ops_.condition_free(tree);
      }
      return true;
    }
    if (!end_command()) return false;
    ops_.add_checkpoint(start, end, word == CMD_TRACE, load, store);
    return true;
  }

  // "registers" alone shows them; each "register = number" pair is assigned
  // as soon as it is read.
  bool registers_command() {
    if (peek().token != REGISTER) {
      if (!end_command()) return false;
      ops_.print_registers(MON_SPACE_DEFAULT);
      return true;
    }
    for (;;) {
      int reg = take().value;
      int value;
      if (!register_token(EQUALS) || !number(&value)) return false;
      // With two pairs, an error in the second leaves the first register changed. The same holds
      // for a separator with no register after it.
      ops_.assign_register(reg, value);
      if (peek().token != REG_ASGN_SEP) break;
      take();
      if (peek().token != REGISTER) return fail(mon_parse_error::wrong_syntax);
    }
    return end_command();
  }
};

}  // namespace

// A fresh parser for each line, so tokens, data and nesting depth do not carry over.
mon_parse_result mon_parse_line(std::string_view line) { return parser(line).run(); }

const char *mon_parse_error_message(mon_parse_error error) {
  switch (error) {
    case mon_parse_error::none: return "";
    case mon_parse_error::bad_command: return "Bad command:\n";
    case mon_parse_error::checkpoint_expected: return "Checkpoint number expected:\n";
    case mon_parse_error::unexpected_token: return "Unexpected token:\n";
    case mon_parse_error::close_paren_expected: return "')' expected:\n";
    case mon_parse_error::missing_operand: return "Compare operation missing an operand:\n";
    case mon_parse_error::filename_expected: return "Expecting a filename:\n";
    case mon_parse_error::address_too_large: return "Address too large:\n";
    case mon_parse_error::immediate_too_large: return "Immediate argument too large:\n";
    case mon_parse_error::string_expected: return "Expecting a string.\n";
    case mon_parse_error::undefined_label: return "Found an undefined label.\n";
    case mon_parse_error::wrong_syntax: return "Wrong syntax:\n";
  }
  // Reached for a value outside the enumerators. With no default label, a compiler can warn when a
  // new error lacks its message.
  return "Wrong syntax:\n";
}

void mon_execute_line(const char *text) {
  std::string line(text);
  // The newline gives the scanner its end of line. The original text is kept without it for the
  // error report below.
  line += '\n';
  mon_parse_result result = mon_parse_line(line);
  if (result.error == mon_parse_error::none) return;
  const mon_grammar_ops &ops = mon_grammar();
  ops.out("ERROR -- %s", mon_parse_error_message(result.error));
  ops.out("  %s\n", text);
  // The messages end their own line, so the text and the caret follow on separate lines. Both are
  // indented by two: column 0 pads nothing and puts the caret under the first character, column 4
  // under the fifth.
  ops.out("%*s", result.column, "");
  ops.out("  ^\n");
  // After an error the next line is read as a command, even if this one was typed in assembly
  // mode.
  ops.assembly_mode_off();
}
