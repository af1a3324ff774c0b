// The headless script's machine commands.
#include "platform/script_machine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "c64/c64.h"
#include "c64/keyboard_matrix.h"
#include "c64/maincpu.h"
#include "c64/mem.h"
#include "core/log.h"
#include "core/util.h"
#include "platform/headless_script.h"
#include "platform/keyboard_c64.h"
#include "platform/keyboard_router.h"
#include "vicii/vicii_chip.h"

namespace {

constexpr int SCREEN_COLUMNS = 40, SCREEN_LINES = 25;

// Screen code (reverse bit cleared) to ASCII; lower_case: the VIC-II uses the
// second half of the character set, where 1-26 are small and 65-90 capital letters.
char screen_code_to_ascii(uint8_t code, bool lower_case) {
  // Bit 7 only marks a reversed character, so 0x81 is treated as 0x01 and comes out as 'A'.
  code &= 0x7F;
  if (code == 0x00) return '@';
  // Codes 1-26 become capitals whichever half is in use, so small letters lose their case in the
  // text.
  if (code >= 0x01 && code <= 0x1A) return static_cast<char>('A' + code - 1);
  if (code == 0x1B) return '[';
  if (code == 0x1D) return ']';
  if (code >= 0x20 && code <= 0x3F) return static_cast<char>(code);
  // Only the second half has letters at 0x41-0x5A; with the first half these codes fall through to
  // '.'.
  if (lower_case && code >= 0x41 && code <= 0x5A) return static_cast<char>('A' + code - 0x41);
  return '.';
}

// Carries a pointer and its length through the single data argument of script_file_replace. It
// does not own the bytes, which must stay valid until the write is over.
struct whole_file {
  const void *data;
  size_t size;
};

int write_whole_file(const char *name, void *data) {
  const auto *w = static_cast<const whole_file *>(data);
  return file_write_all(name, w->data, w->size);
}

int replace_with_bytes(const char *name, const void *data, size_t size) {
  whole_file w{data, size};
  return script_file_replace(name, write_whole_file, &w);
}

// The trap runs after request_snapshot has returned, so the name is kept as a copy here instead of
// as a pointer to the caller's text. There is room for one request only: a later one overwrites
// the name and the direction.
std::string pending_snapshot_name;
bool pending_is_load = false;

void snapshot_trap(uint16_t, void *) {
  const char *name = pending_snapshot_name.c_str();
  int result = 0;
  if (pending_is_load) {
    result = c64_snapshot_load(name);
    if (result < 0) log_err(LOG_MAIN, "Cannot load snapshot `%s'.", name);
  } else {
    result = c64_snapshot_save(name, 0, 0);
    if (result < 0) log_err(LOG_MAIN, "Cannot save snapshot `%s'.", name);
  }
  // Reached on success and on failure alike, because the command answered SCRIPT_COMMAND_PENDING
  // and its result arrives only through this call.
  headless_script_command_done(result);
}

int request_snapshot(const char *name, bool load) {
  pending_snapshot_name = name;
  pending_is_load = load;
  interrupt_request_trap(&maincpu_int_lines, snapshot_trap, nullptr);
  return SCRIPT_COMMAND_PENDING;
}

}  // namespace

int script_file_check(const char *args) { return *args ? 0 : -1; }

// See file_replace: a regular file is replaced whole, a device or pipe is
// written to as it is.
int script_file_replace(const char *name, int (*write)(const char *file_name, void *data),
                        void *data) {
  // The failures differ only in the logged message; callers get -1 for each of them.
  switch (file_replace(name, write, data)) {
    case 0:
      return 0;
    case FILE_REPLACE_NO_TEMPORARY:
      log_err(LOG_MAIN, "Cannot create a file beside `%s'.", name);
      return -1;
    case FILE_REPLACE_RENAME_FAILED:
      log_err(LOG_MAIN, "Cannot replace `%s'.", name);
      return -1;
    default:
      log_err(LOG_MAIN, "Cannot write `%s'.", name);
      return -1;
  }
}

std::string script_screen_text() {
  std::string text;
  // Without a screen pointer the text keeps its shape, 25 lines of 40 dots, so its length is 25 *
  // 41 = 1025 characters either way.
  const uint8_t *screen = vicii.screen_ptr;
  const bool lower_case = (vicii.regs[0x18] & 0x02) != 0;
  for (int line = 0; line < SCREEN_LINES; line++) {
    for (int column = 0; column < SCREEN_COLUMNS; column++)
      text += screen ? screen_code_to_ascii(screen[line * SCREEN_COLUMNS + column], lower_case) : '.';
    text += '\n';
  }
  return text;
}

int script_screen_run(const char *args) {
  const std::string text = script_screen_text();
  return replace_with_bytes(args, text.data(), text.size());
}

// Takes the bytes straight from the main_ram array, not through the CPU's view of memory.
int script_ram_run(const char *args) { return replace_with_bytes(args, main_ram, 0x10000); }

namespace {

// Calls f for each byte of a list of one- or two-digit hex numbers between
// blanks; false (f called for none) when the list is empty or malformed.
template <typename F>
bool for_each_scancode(const char *args, F f) {
  // The whole list is parsed into this buffer before f sees a byte, so a bad number at the end
  // cannot leave a key sequence half fed.
  uint8_t bytes[256];
  size_t count = 0;
  for (const char *p = args; *p;) {
    if (*p == ' ' || *p == '\t') {
      p++;
      continue;
    }
    int value = 0, digits = 0;
    for (; std::isxdigit(static_cast<unsigned char>(*p)); p++, digits++) {
      const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
      // Digits sort before letters in ASCII, so one comparison tells them apart: "1d" gives 1 * 16
      // + 13 = 29.
      value = value * 16 + (c <= '9' ? c - '0' : c - 'a' + 10);
    }
    // Refuses a character that is no hex digit, a third digit, a number with something other than
    // a blank after it, and a 257th byte.
    if (digits == 0 || digits > 2 || (*p && *p != ' ' && *p != '\t') || count == sizeof bytes) return false;
    bytes[count++] = static_cast<uint8_t>(value);
  }
  if (count == 0) return false;
  for (size_t i = 0; i < count; i++) f(bytes[i]);
  return true;
}

}  // namespace

// Runs the same parser as script_key_run with a function that does nothing, so both accept exactly
// the same lists.
int script_key_check(const char *args) { return for_each_scancode(args, [](uint8_t) {}) ? 0 : -1; }

int script_key_run(const char *args) { return for_each_scancode(args, keyboard_router_feed) ? 0 : -1; }

namespace {

constexpr int JOY_BITS_MAX = 31;  // up, down, left, right, fire

// "PORT BITS": port 1 or 2, then the bits as a decimal number 0-31.
bool parse_joy(const char *args, int *port, int *bits) {
  // The tests run left to right, so an empty argument fails on args[0] and args[1] is not read.
  if ((args[0] != '1' && args[0] != '2') || args[1] != ' ') return false;
  *port = args[0] - '1';
  const char *p = args + 2;
  while (*p == ' ') p++;
  // At most two characters are left for the number, so a trailing blank is refused too, by this
  // test or by the digit test below.
  if (!*p || std::strlen(p) > 2) return false;
  for (const char *q = p; *q; q++)
    if (*q < '0' || *q > '9') return false;
  *bits = std::atoi(p);
  // Two digits can still reach 99, hence the range test. "2 17" gives port index 1 and bits 17, up
  // (1) and fire (16).
  return *bits <= JOY_BITS_MAX;
}

}  // namespace

int script_joy_check(const char *args) {
  int port = 0, bits = 0;
  return parse_joy(args, &port, &bits) ? 0 : -1;
}

int script_joy_run(const char *args) {
  int port = 0, bits = 0;
  if (!parse_joy(args, &port, &bits)) return -1;
  // Replaces the port's whole value, so "1 0" releases everything held on port 1. Relaxed order is
  // enough for the value by itself; it does not order other memory accesses.
  joy_port_value[port].store(static_cast<uint8_t>(bits), std::memory_order_relaxed);
  return 0;
}

// Empty text is refused here, before the keyboard's own check is asked.
int script_type_check(const char *args) { return *args ? keyboard_typing_check(args) : -1; }

int script_type_run(const char *args) { return keyboard_typing_queue(args); }

int script_snapshot_run(const char *args) { return request_snapshot(args, false); }

int script_loadsnapshot_run(const char *args) { return request_snapshot(args, true); }
