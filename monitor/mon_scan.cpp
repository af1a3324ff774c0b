// The scanner. Every state takes the longest match among its rules; between
// rules of the same length the one listed first wins.
#include "monitor/mon_scan.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <string>

namespace {

// One rule's match at the scan position: its length (0: no match), the token
// it gives and the token's value. A rule with trailing context matches more
// than it takes: take is then the length of its token.
struct match {
  size_t length;
  int token;
  int value;
  size_t take = 0;  // 0: the whole length
};

// Keeps the longest match so far; an equal length later does not replace it.
void consider(match *best, match candidate) {
  // A rule that does not apply hands in length 0, which can never be longer than the best, so
  // callers need no test of their own.
  if (candidate.length > best->length) *best = candidate;
}

// The newline is left out on purpose: it has to reach mon_scan_next as the end of the line and not
// be skipped.
bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit_in(char c, int base) {
  switch (base) {
    case 2: return c == '0' || c == '1';
    case 8: return c >= '0' && c <= '7';
    case 10: return c >= '0' && c <= '9';
    default: return std::isxdigit(static_cast<unsigned char>(c)) != 0;
  }
}
bool is_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
// The colon counts as a label character, so a label takes in a ':' that directly follows it; a
// blank between them keeps the ':' a token of its own.
bool is_label_start(char c) { return is_letter(c) || c == '_' || c == ':' || c == '?' || c == '@'; }
bool is_label_char(char c) {
  return is_label_start(c) || std::isdigit(static_cast<unsigned char>(c)) != 0;
}
// The four commands that are one character and need no blank after them.
bool is_single_command(char c) { return std::string_view("~>@]").find(c) != std::string_view::npos; }
// The word also ends before a single-character command. A ';' does not end it, so a separator
// needs a blank before it when it follows a command word.
bool is_word_char(char c) { return !is_blank(c) && c != '\n' && !is_single_command(c); }
bool is_bank_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

size_t run_length(std::string_view s, size_t from, bool (*in_run)(char)) {
  size_t n = from;
  while (n < s.size() && in_run(s[n])) n++;
  return n - from;
}
size_t digit_run(std::string_view s, size_t from, int base) {
  size_t n = from;
  while (n < s.size() && is_digit_in(s[n], base)) n++;
  return n - from;
}

// substr shortens itself at the end of the text, so a word longer than what is left simply
// compares unequal.
bool starts_with(std::string_view s, std::string_view word) { return s.substr(0, word.size()) == word; }

// A number in any of its forms, the prefixed ones first, then the guesses,
// then hexadecimal digits with a letter among them.
match number_rule(std::string_view s) {
  match best{0, 0, 0};
  struct prefix_form {
    char prefix;
    int base;
    int token;
  };
  static constexpr std::array<prefix_form, 4> prefixed = {{
      {'$', 16, H_NUMBER},
      {'+', 10, D_NUMBER},
      {'&', 8, O_NUMBER},
      {'%', 2, B_NUMBER},
  }};
  for (const prefix_form &form : prefixed) {
    if (s.empty() || s[0] != form.prefix) continue;
    size_t digits = digit_run(s, 1, form.base);
    // A prefix without a digit of its base is no number, and the character is left to the later
    // rules. "$c000" gives length 5 with the prefix counted, and the value 49152 from the four
    // digits.
    if (digits > 0) {
      consider(&best, {digits + 1, form.token,
                       mon_scan_number_value(s.substr(1, digits), form.base)});
    }
  }
  // Digits without a prefix get the narrowest kind that covers them all: "101" ties at length 3
  // and stays binary, "178" matches 1, 2 and 3 digits and becomes decimal. The value stays 0
  // because it depends on the default radix, which mon_number_by_radix applies to the text.
  consider(&best, {digit_run(s, 0, 2), B_NUMBER_GUESS, 0});
  consider(&best, {digit_run(s, 0, 8), O_NUMBER_GUESS, 0});
  consider(&best, {digit_run(s, 0, 10), D_NUMBER_GUESS, 0});
  size_t hex = digit_run(s, 0, 16);
  bool has_letter = false;
  for (size_t i = 0; i < hex; i++) has_letter = has_letter || is_letter(s[i]);
  // A letter settles the base: "12ab" is 4 digits long here against 2 for the decimal guess.
  // Without one, "12" has to remain a guess.
  if (has_letter) consider(&best, {hex, H_NUMBER, mon_scan_number_value(s.substr(0, hex), 16)});
  return best;
}

// The comparison is case-sensitive, so "on" is a keyword and "ON" is not.
match literal_rule(std::string_view s, std::string_view word, int token, int value) {
  return {starts_with(s, word) ? word.size() : 0, token, value};
}

// "c:" (either case), "8:" and "9:".
match memspace_rule(std::string_view s) {
  if (s.size() < 2 || s[1] != ':') return {0, 0, 0};
  if (s[0] == 'c' || s[0] == 'C') return {2, MEM_COMP, 1};
  if (s[0] == '8') return {2, MEM_DISK8, 2};
  if (s[0] == '9') return {2, MEM_DISK9, 3};
  return {0, 0, 0};
}

match label_rule(std::string_view s) {
  // A digit is accepted from the second character of the name on. The dot belongs to the length
  // and the text: ".loop" gives 5.
  if (s.size() < 2 || s[0] != '.' || !is_label_start(s[1])) return {0, 0, 0};
  return {2 + run_length(s, 2, is_label_char), LABEL, 0};
}

// The fallback of the states that call it: one character is consumed whatever it is, so scanning
// goes on and the parser sees the character's own code. The unsigned cast keeps codes above 127
// from turning negative. The text must not be empty.
match character_rule(std::string_view s) {
  return {1, static_cast<unsigned char>(s[0]), static_cast<unsigned char>(s[0])};
}

match normal_state(std::string_view s) {
  match best{0, 0, 0};
  consider(&best, literal_rule(s, ";", CMD_SEP, 0));
  consider(&best, literal_rule(s, "on", TOGGLE, 0));
  consider(&best, literal_rule(s, "off", TOGGLE, 1));
  consider(&best, literal_rule(s, "toggle", TOGGLE, 2));
  consider(&best, literal_rule(s, "load", MEM_OP, 0));
  consider(&best, literal_rule(s, "store", MEM_OP, 1));
  consider(&best, literal_rule(s, "if", IF, 0));
  static constexpr std::string_view radix_letters = "HDOB";
  size_t radix = radix_letters.find(s[0]);
  // Listed before the numbers so that a lone "B" or "D" is a radix letter; "BA" is longer as a
  // hexadecimal number and wins as one. The values run from 1 for H to 4 for B.
  if (radix != std::string_view::npos) consider(&best, {1, RADIX_TYPE, static_cast<int>(radix) + 1});
  consider(&best, memspace_rule(s));
  consider(&best, label_rule(s));
  consider(&best, number_rule(s));
  consider(&best, character_rule(s));
  return best;
}

match condition_state(std::string_view s) {
  match best = number_rule(s);
  static constexpr std::array<std::string_view, 8> operators = {"==", "!=", ">", "<",
                                                                ">=", "<=", "&&", "||"};
  // The value is the position plus 1, from 1 for "==" to 8 for "||", so the order of the list is
  // part of the token's meaning. It does not affect matching: ">=" beats ">" by length.
  for (size_t i = 0; i < operators.size(); i++) {
    consider(&best, literal_rule(s, operators[i], COMPARE_OP, static_cast<int>(i) + 1));
  }
  static constexpr std::array<std::string_view, 5> registers = {".A", ".X", ".Y", ".PC", ".SP"};
  for (size_t i = 0; i < registers.size(); i++) {
    consider(&best, literal_rule(s, registers[i], REGISTER, static_cast<int>(i)));
  }
  consider(&best, literal_rule(s, "(", L_PAREN, 0));
  consider(&best, literal_rule(s, ")", R_PAREN, 0));
  consider(&best, literal_rule(s, ",", REG_ASGN_SEP, 0));
  consider(&best, character_rule(s));
  return best;
}

// Names stand here without the dot that a condition needs, and numbers are not recognised at all:
// "A" would otherwise compete with a hexadecimal digit. The "=" moves the scanner to the condition
// state, where the number is read.
match register_list_state(std::string_view s) {
  match best{0, 0, 0};
  static constexpr std::array<std::string_view, 5> registers = {"A", "X", "Y", "PC", "SP"};
  for (size_t i = 0; i < registers.size(); i++) {
    consider(&best, literal_rule(s, registers[i], REGISTER, static_cast<int>(i)));
  }
  consider(&best, literal_rule(s, "=", EQUALS, 0));
  consider(&best, character_rule(s));
  return best;
}

match bank_name_state(std::string_view s) {
  // "c:" is 2 long and beats the bank name "c"; in "cpu" the second character is no colon, so the
  // whole word is the name.
  match best = memspace_rule(s);
  consider(&best, {run_length(s, 0, is_bank_char), BANKNAME, 0});
  consider(&best, character_rule(s));
  return best;
}

// "a" or "A" followed by blanks and then ":" or the end of the line: the
// length counts that trailing context, the token takes only the letter.
size_t accumulator_context(std::string_view s) {
  if (s[0] != 'a' && s[0] != 'A') return 0;
  size_t n = 1 + run_length(s, 1, is_blank);
  if (n < s.size() && (s[n] == ':' || s[n] == '\n')) return n + 1;
  return 0;
}

match assembly_state(std::string_view s, bool immediate) {
  match best{0, 0, 0};
  constexpr size_t OPCODE_MIN = 3, OPCODE_MAX = 4;
  size_t letters = run_length(s, 0, is_letter);
  // Placed before the numbers because some mnemonics are hexadecimal digits too: "adc" ties at 3
  // and stays an opcode. At most 4 letters are taken, so "abcde" is longer as a number and becomes
  // one.
  if (letters >= OPCODE_MIN) consider(&best, {letters < OPCODE_MAX ? letters : OPCODE_MAX, OPCODE, 0});
  constexpr int ACCUMULATOR_AS_NUMBER = 0x0A;
  // The counted context makes "a" beat the hexadecimal digit: "a  :" has length 4 against 1, yet
  // just the letter is consumed. In immediate mode the same letter is the number 10.
  consider(&best, {accumulator_context(s), immediate ? H_NUMBER : REG_A,
                   immediate ? ACCUMULATOR_AS_NUMBER : 0, 1});
  if (s[0] == 'x' || s[0] == 'X') consider(&best, {1, REG_X, 0});
  if (s[0] == 'y' || s[0] == 'Y') consider(&best, {1, REG_Y, 0});
  consider(&best, literal_rule(s, ",", COMMA, 0));
  consider(&best, literal_rule(s, "(", L_PAREN, 0));
  consider(&best, literal_rule(s, ")", R_PAREN, 0));
  consider(&best, literal_rule(s, "#", ARG_IMMEDIATE, 0));
  consider(&best, literal_rule(s, ":", INST_SEP, 0));
  consider(&best, number_rule(s));
  consider(&best, label_rule(s));
  consider(&best, character_rule(s));
  return best;
}

// A double quote of the normal state opens a string, one of the string state
// closes it; neither gives a token.
void quote(mon_scanner *s, bool opens) {
  s->in_string = opens;
  s->state = opens ? mon_scan_state::string : mon_scan_state::normal;
  // The quote gives no token but still moves the column, so that a caret further on stays under
  // its text.
  s->column++;
  s->pos++;
}

}  // namespace

// The sum is unsigned so that overflow wraps instead of being undefined: "ffffffff" gives -1.
// Without a valid digit the result is 0.
int mon_scan_number_value(std::string_view digits, int base) {
  uint32_t value = 0;
  for (char c : digits) {
    if (!is_digit_in(c, base)) break;
    int digit = std::isdigit(static_cast<unsigned char>(c))
                    ? c - '0'
                    : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
    value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
  }
  return static_cast<int32_t>(value);
}

void mon_scan_begin(mon_scanner *scanner, std::string_view line) {
  *scanner = mon_scanner{
      .line = line,
      .pos = 0,
      .state = mon_scan_state::command_start,
      .new_command = true,
      .column = 0,
      .token_column = 0,
      .in_string = false,
      .assemble_pending = false,
      .immediate = false,
  };
}

void mon_scan_new_command(mon_scanner *scanner) { scanner->new_command = true; }

mon_scan_token mon_scan_next(mon_scanner *scanner, bool assembly_mode) {
  mon_scanner &s = *scanner;
  // The state is chosen here and not at the separator, so an assembly mode that the previous
  // command switched on or off already counts. Columns restart at 0 for the new command unless the
  // assemble command was seen on this line.
  if (s.new_command) {
    s.new_command = false;
    if (!s.assemble_pending) s.column = 0;
    s.state = assembly_mode ? mon_scan_state::assembly : mon_scan_state::command_start;
  }
  for (;;) {
    if (s.pos >= s.line.size()) {
      s.token_column = s.column;
      return {MON_TOKEN_END, 0, {}, s.column};
    }
    std::string_view rest = s.line.substr(s.pos);
    // Gives the token of the first length characters of rest.
    auto give = [&](size_t length, size_t text_from, size_t text_length, int token, int value) {
      mon_scan_token t{token, value, rest.substr(text_from, text_length), s.column};
      s.token_column = s.column;
      s.column += static_cast<int>(length);
      s.pos += length;
      return t;
    };
    // Tested ahead of the states, so a newline ends the line even inside an unclosed string, and
    // no flag of this line reaches the next.
    if (rest[0] == '\n') {
      s.new_command = true;
      s.in_string = false;
      s.assemble_pending = false;
      s.immediate = false;
      s.state = mon_scan_state::normal;
      return give(1, 0, 0, TRAIL, 0);
    }
    // Blanks are text inside a string. Elsewhere they go, also those before a rest of line; a tab
    // moves the column by 1.
    if (s.state != mon_scan_state::string && is_blank(rest[0])) {
      size_t blanks = run_length(rest, 0, is_blank);
      s.column += static_cast<int>(blanks);
      s.pos += blanks;
      continue;
    }
    switch (s.state) {
      case mon_scan_state::command_start: {
        size_t length = is_single_command(rest[0]) ? 1 : run_length(rest, 0, is_word_char);
        std::string word(rest.substr(0, length));
        int row = mon_find_command(word.c_str());
        if (row < 0) return give(length, 0, length, BAD_CMD, BAD_CMD);
        const mon_command_row &command = mon_command_table()[row];
        // The row decides how the arguments are cut, for instance as a quoted file name after
        // "load".
        s.state = command.state;
        if (command.token == CMD_ASSEMBLE) s.assemble_pending = true;
        int value = command.token;
        // "enable" and "disable" share one token, and the value tells them apart: 0 and 1.
        if (command.token == CMD_CHECKPT_ONOFF) value = std::string_view(command.name) == "disable";
        return give(length, 0, length, command.token, value);
      }
      case mon_scan_state::normal: {
        if (rest[0] == '"') {
          quote(&s, true);
          continue;
        }
        match m = normal_state(rest);
        if (m.token == CMD_SEP) s.new_command = true;
        if (m.token == IF) s.state = mon_scan_state::condition;
        return give(m.length, 0, m.length, m.token, m.value);
      }
      case mon_scan_state::string: {
        if (rest[0] == '"') {
          quote(&s, false);
          continue;
        }
        size_t length = run_length(rest, 0, [](char c) { return c != '"' && c != '\n'; });
        return give(length, 0, length, STRING, 0);
      }
      case mon_scan_state::filename: {
        if (rest[0] == '"') {
          size_t inner = run_length(rest, 1, [](char c) { return c != '"' && c != '\n'; });
          // The name needs its closing quote on the same line. For "ab" in quotes, inner is 2: the
          // token covers 4 columns while its text is the 2 characters between the quotes. The
          // normal state then reads the addresses that follow.
          if (1 + inner < rest.size() && rest[1 + inner] == '"') {
            s.state = mon_scan_state::normal;
            return give(inner + 2, 1, inner, FILENAME, 0);
          }
        }
        // The memory space that load_labels and save_labels take before the name.
        match m = memspace_rule(rest);
        consider(&m, character_rule(rest));
        return give(m.length, 0, m.length, m.token, m.value);
      }
      case mon_scan_state::rest_of_line: {
        size_t length = run_length(rest, 0, [](char c) { return c != '\n'; });
        return give(length, 0, length, R_O_L, 0);
      }
      case mon_scan_state::bank_name: {
        match m = bank_name_state(rest);
        return give(m.length, 0, m.length, m.token, m.value);
      }
      case mon_scan_state::register_list: {
        match m = register_list_state(rest);
        // This and the "," in the condition state alternate: in "A=1,X=2" the "=" opens the number
        // and the "," returns to the register names.
        if (m.token == EQUALS) s.state = mon_scan_state::condition;
        return give(m.length, 0, m.length, m.token, m.value);
      }
      case mon_scan_state::condition: {
        match m = condition_state(rest);
        if (m.token == REG_ASGN_SEP) s.state = mon_scan_state::register_list;
        return give(m.length, 0, m.length, m.token, m.value);
      }
      case mon_scan_state::assembly: {
        match m = assembly_state(rest, s.immediate);
        size_t length = m.take ? m.take : m.length;
        // After "(" or "#" a lone "a" is an operand and not the accumulator; the flag holds until
        // ":" or the newline.
        if (m.token == L_PAREN || m.token == ARG_IMMEDIATE) s.immediate = true;
        if (m.token == INST_SEP) s.immediate = false;
        return give(length, 0, length, m.token, m.value);
      }
    }
  }
}
