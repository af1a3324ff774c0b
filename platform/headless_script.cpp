// Reading and carrying out the headless script.
#include "platform/headless_script.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/log.h"

namespace {

struct script_line {
  uint64_t frame;
  const script_command *command;
  std::string args;
  int line_num;
};

std::vector<script_line> *lines = nullptr;  // in file order until sorted
bool sorted = true;  // lines from next_line on are in frame order, file order kept within a frame
size_t next_line = 0;
std::string script_name;
uint64_t due_frame = 0;    // the last frame whose lines are due
int pending_line_num = 0;  // the line of the command the machine is finishing, or 0

std::vector<script_line> &script() {
  if (!lines) lines = new std::vector<script_line>();
  return *lines;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

const script_command *command_named(const std::string &name) {
  for (const script_command *table : {script_commands, script_pacer_commands})
    for (const script_command *c = table; c->name; c++)
      if (name == c->name) return c;
  return nullptr;
}

[[noreturn]] void script_fail(int line_num, const char *what) {
  std::fprintf(stderr, "TREL_SCRIPT %s, line %d: %s\n", script_name.c_str(), line_num, what);
  log_err(LOG_MAIN, "TREL_SCRIPT %s, line %d: %s", script_name.c_str(), line_num, what);
  std::exit(SCRIPT_ERROR_EXIT);
}

}  // namespace

int headless_script_parse_line(const char *text, int line_num, const char **error) {
  std::string line = text;
  // A comment starts at a '#' that begins the line or follows a blank.
  for (size_t i = 0; i < line.size(); i++) {
    if (line[i] == '#' && (i == 0 || is_blank(line[i - 1]))) {
      line.erase(i);
      break;
    }
  }
  size_t p = 0;
  while (p < line.size() && is_blank(line[p])) p++;
  if (p == line.size()) return 0;
  size_t start = p;
  while (p < line.size() && line[p] >= '0' && line[p] <= '9') p++;
  if (p == start || p - start > 18 || (p < line.size() && !is_blank(line[p]))) {
    *error = "malformed line (expected FRAME COMMAND ARGS)";
    return -1;
  }
  uint64_t frame = std::strtoull(line.substr(start, p - start).c_str(), nullptr, 10);
  if (frame == 0) {
    *error = "malformed line (frames count from 1)";
    return -1;
  }
  while (p < line.size() && is_blank(line[p])) p++;
  start = p;
  while (p < line.size() && !is_blank(line[p])) p++;
  if (p == start) {
    *error = "malformed line (no command)";
    return -1;
  }
  std::string name = line.substr(start, p - start);
  while (p < line.size() && is_blank(line[p])) p++;
  std::string args = line.substr(p);
  while (!args.empty() && is_blank(args.back())) args.pop_back();
  const script_command *command = command_named(name);
  if (!command) {
    *error = "unknown command";
    return -1;
  }
  if (command->check && command->check(args.c_str()) < 0) {
    *error = "malformed arguments";
    return -1;
  }
  script().push_back(script_line{frame, command, args, line_num});
  sorted = false;
  return 1;
}

void headless_script_load(const char *file_name) {
  script_name = file_name;
  FILE *f = std::fopen(file_name, "rb");
  if (!f) {
    std::string what = std::string("cannot open the script: ") + std::strerror(errno);
    script_fail(0, what.c_str());
  }
  // The whole file first: a read error (a directory, say) is not an empty script.
  std::string text;
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
  const bool read_failed = std::ferror(f) != 0;
  const int read_errno = errno;
  std::fclose(f);
  if (read_failed) {
    std::string what = std::string("cannot read the script: ") + std::strerror(read_errno);
    script_fail(0, what.c_str());
  }
  // Lines end with LF, CR LF or a lone CR.
  int line_num = 0;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') start++;
    line_num++;
    if (line.find('\0') != std::string::npos)
      script_fail(line_num, "malformed line (holds a NUL byte)");
    const char *error = nullptr;
    if (headless_script_parse_line(line.c_str(), line_num, &error) < 0) script_fail(line_num, error);
  }
  log_info(LOG_MAIN, "Headless script `%s': %d commands.", file_name, headless_script_line_count());
}

namespace {

// Sorts the lines not yet run by frame, once; lines of one frame keep their
// file order.
void sort_lines() {
  std::vector<script_line> &s = script();
  std::stable_sort(s.begin() + static_cast<std::ptrdiff_t>(next_line), s.end(),
                   [](const script_line &a, const script_line &b) { return a.frame < b.frame; });
  sorted = true;
}

void run_line() {
  // Copy: a command may end the program or change the script.
  script_line line = script()[next_line++];
  const int result = line.command->run(line.args.c_str());
  if (result < 0) script_fail(line.line_num, "command failed");
  if (result == SCRIPT_COMMAND_PENDING) pending_line_num = line.line_num;
}

void run_due_lines() {
  if (!sorted) sort_lines();
  std::vector<script_line> &s = script();
  while (pending_line_num == 0 && next_line < s.size() && s[next_line].frame <= due_frame) run_line();
}

}  // namespace

void headless_script_run_frame(uint64_t frame) {
  due_frame = frame;
  run_due_lines();
}

int headless_script_run_next() {
  if (!sorted) sort_lines();
  if (pending_line_num != 0) return -1;
  if (next_line >= script().size()) return 0;
  run_line();
  return 1;
}

void headless_script_command_done(int result) {
  const int line_num = pending_line_num;
  if (line_num == 0) return;
  pending_line_num = 0;
  if (result < 0) script_fail(line_num, "command failed");
  run_due_lines();
}

void headless_script_clear() {
  delete lines;
  lines = nullptr;
  next_line = 0;
  sorted = true;
  due_frame = 0;
  pending_line_num = 0;
}

int headless_script_line_count() { return static_cast<int>(script().size()); }
