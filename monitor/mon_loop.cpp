// The monitor's console and loop: the one print function, opening the monitor,
// the prompt, reading and running command lines until one closes it.
#include <poll.h>

#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "monitor/mon.h"
#include "monitor/mon_commands.h"
#include "monitor/mon_core.h"
#include "platform/pacer.h"
#include "platform/video.h"

namespace {

FILE *console_in = nullptr;   // nullptr: standard input
FILE *console_out = nullptr;  // nullptr: standard output

FILE *out_stream() { return console_out ? console_out : stdout; }
FILE *in_stream() { return console_in ? console_in : stdin; }

// The line before the current one, repeated by an empty line.
char last_line[MON_LINE_MAX + 1];
int have_last_line = 0;

constexpr size_t PROMPT_SIZE = 32;
constexpr const char *TERMINAL_NOTE = "The monitor is open in the terminal.";
constexpr uint8_t TERMINAL_NOTE_ATTRIBUTE = 0x07;  // light grey on black

void break_handler(int) { mon_state.stop = 1; }

// While the monitor is open the window shows one line saying where it is.
void show_terminal_note() {
  video_text_cell *cells = video_text_cells();
  const size_t length = std::strlen(TERMINAL_NOTE);
  for (size_t i = 0; i < length && i < static_cast<size_t>(VIDEO_TEXT_COLUMNS); i++)
    cells[i] = video_text_cell{.character = static_cast<uint8_t>(TERMINAL_NOTE[i]),
                               .attribute = TERMINAL_NOTE_ATTRIBUTE};
  video_text_refresh();
}

// One line from the console, at most MON_LINE_MAX characters (the rest of a
// longer line is dropped) without its line end; -1 at the end of input.
int read_line(char *line) {
  FILE *in = in_stream();
  int length = 0;
  int c;
  int got = 0;
  while ((c = std::fgetc(in)) != EOF) {
    got = 1;
    if (c == '\n') break;
    if (length < MON_LINE_MAX) line[length++] = static_cast<char>(c);
  }
  line[length] = '\0';
  if (!got) return -1;
  while (length > 0 && (line[length - 1] == '\r' || line[length - 1] == '\n'))
    line[--length] = '\0';
  return 0;
}

void build_prompt(char *prompt) {
  if (mon_state.asm_mode) {
    std::snprintf(prompt, PROMPT_SIZE, ".%04x  ", mon_addr_location(mon_state.asm_address));
    return;
  }
  const int space = mon_state.default_space;
  std::snprintf(prompt, PROMPT_SIZE, "(%s:$%04x) ", mon_space_prompt_names[space],
                mon_addr_location(mon_dot_address(space)));
}

// Runs one line the user typed (or repeats the last one).
void handle_line(const char *typed) {
  const char *line = typed;
  if (typed[0] == '\0' && !mon_state.asm_mode) {
    if (!have_last_line) return;
    line = last_line;
  }
  char copy[MON_LINE_MAX + 1];
  std::snprintf(copy, sizeof copy, "%s", line);
  mon_record_line(copy);
  mon_execute_line(copy);
  if (mon_playback_requested()) mon_play_file();
  std::memcpy(last_line, copy, sizeof last_line);
  have_last_line = 1;
}

}  // namespace

int mon_out(const char *format, ...) {
  va_list args;
  va_start(args, format);
  const int written = std::vfprintf(out_stream(), format, args);
  va_end(args);
  return written < 0 ? -1 : 0;
}

void mon_flush() { std::fflush(out_stream()); }

void mon_forget_last_line() { have_last_line = 0; }

void mon_set_console(FILE *input, FILE *output) {
  console_in = input;
  console_out = output;
}

// Without waiting: a terminal with nothing typed yet is not at its end,
// /dev/null or a pipe whose writer is gone is. A byte read to find out is put back.
int mon_console_at_end() {
  FILE *in = in_stream();
  if (std::feof(in)) return 1;
  pollfd p = {.fd = fileno(in), .events = POLLIN, .revents = 0};
  if (poll(&p, 1, 0) < 0) return 0;
  if (p.revents & POLLNVAL) return 1;
  if (!(p.revents & (POLLIN | POLLHUP))) return 0;
  const int c = std::fgetc(in);
  if (c == EOF) return 1;
  std::ungetc(c, in);
  return 0;
}

void mon_enter(uint32_t pc) {
  vga_enter_text_mode();
  show_terminal_note();
  struct sigaction previous = {};
  struct sigaction handler = {};
  handler.sa_handler = break_handler;
  sigemptyset(&handler.sa_mask);
  sigaction(SIGINT, &handler, &previous);
  mon_state.in_monitor = 1;
  pacer_hold_measurement();

  const int space = mon_state.caller_space;
  mon_set_dot_address(space, pc);
  mon_out("\n** Monitor\n");
  mon_flush();

  char line[MON_LINE_MAX + 1];
  char prompt[PROMPT_SIZE];
  while (mon_state.exit_request == MON_EXIT_NONE) {
    build_prompt(prompt);
    mon_out("%s", prompt);
    mon_flush();
    mon_state.stop = 0;
    if (read_line(line) < 0) {
      // The end of input closes the monitor as x does.
      mon_out("\n");
      mon_flush();
      mon_state.exit_request = MON_EXIT_CLOSE;
      break;
    }
    handle_line(line);
    mon_flush();
  }

  mon_state.in_monitor = 0;
  pacer_hold_measurement();
  const int exit_request = mon_state.exit_request;
  mon_state.exit_request = MON_EXIT_NONE;
  if (exit_request == MON_EXIT_QUIT) std::exit(0);
  sigaction(SIGINT, &previous, nullptr);
  vga_leave_text_mode();
}
