// The hot keys' command queue: the keyboard handler appends, the frame's
// keyboard duty runs and empties it. One producer, one consumer; an entry is
// written before the count that publishes it, and the emptying takes the
// count back to 0 only when no entry was appended after the last one run.
#include <atomic>

#include "c64/c64.h"
#include "c64/maincpu.h"
#include "core/log.h"
#include "core/resources.h"
#include "media/fliplist.h"
#include "platform/keyboard_c64.h"
#include "ui/ui.h"

namespace {

keyboard_queued queue[KEYBOARD_QUEUE_SIZE];
std::atomic<int> queue_count{0};
void (*special_key_callback)() = nullptr;

// The menu opens at the next instruction boundary, through the CPU's trap.
void run_menu(int32_t hotkey) { ui_request_menu(hotkey); }

void run_reset(int32_t) { maincpu_int_lines.pending |= PENDING_RESET; }

void run_hard_reset(int32_t) { c64_cold_start(); }

void run_restore_press(int32_t) { c64_set_restore_nmi(1); }

void run_restore_release(int32_t) { c64_set_restore_nmi(0); }

void run_warp(int32_t) { resource_flip("WarpMode", nullptr); }

void run_flip_next(int32_t) { fliplist_attach_next(1); }

void run_flip_previous(int32_t) { fliplist_attach_next(0); }

void run_flip_add(int32_t) { fliplist_add_current(); }

void run_flip_remove(int32_t) { fliplist_remove_current(-1, 0); }

void run_freeze(int32_t) {
  if (special_key_callback) special_key_callback();
}

// action nullptr: what the command drives is not part of the program yet; the
// first such command says so once.
struct command_row {
  int32_t command;
  void (*action)(int32_t argument);
  const char *missing;  // what is not available, for the log
  bool reported;
};

command_row commands[] = {
    {KBD_CMD_MENU, run_menu, nullptr, false},
    {KBD_CMD_RESET, run_reset, nullptr, false},
    {KBD_CMD_HARD_RESET, run_hard_reset, nullptr, false},
    {KBD_CMD_RESTORE_PRESS, run_restore_press, nullptr, false},
    {KBD_CMD_RESTORE_RELEASE, run_restore_release, nullptr, false},
    {KBD_CMD_WARP, run_warp, nullptr, false},
    {KBD_CMD_FREEZE, run_freeze, nullptr, false},
    {KBD_CMD_FLIP_NEXT, run_flip_next, nullptr, false},
    {KBD_CMD_FLIP_PREVIOUS, run_flip_previous, nullptr, false},
    {KBD_CMD_FLIP_ADD, run_flip_add, nullptr, false},
    {KBD_CMD_FLIP_REMOVE, run_flip_remove, nullptr, false},
};

void run_one(const keyboard_queued &q) {
  for (command_row &row : commands) {
    if (row.command != q.command) continue;
    if (row.action) {
      row.action(q.argument);
    } else if (!row.reported) {
      row.reported = true;
      log_warn(LOG_MAIN, "%s is not available yet (keyboard command %d).", row.missing,
               static_cast<int>(q.command));
    }
    return;
  }
  log_err(LOG_MAIN, "Unknown keyboard command %d.", static_cast<int>(q.command));
}

}  // namespace

void keyboard_queue_command(int32_t command, int32_t argument) {
  const int n = queue_count.load(std::memory_order_relaxed);
  if (n >= KEYBOARD_QUEUE_SIZE) return;
  queue[n] = {command, argument};
  queue_count.store(n + 1, std::memory_order_release);
}

void keyboard_run_commands() {
  int i = 0;
  for (;;) {
    while (i < queue_count.load(std::memory_order_acquire)) run_one(queue[i++]);
    int expected = i;
    if (queue_count.compare_exchange_strong(expected, 0, std::memory_order_acq_rel)) return;
  }
}

int keyboard_command_count() { return queue_count.load(std::memory_order_acquire); }

keyboard_queued keyboard_command_at(int index) {
  if (index < 0 || index >= keyboard_command_count()) return {-1, 0};
  return queue[index];
}

void keyboard_clear_commands() { queue_count.store(0, std::memory_order_release); }

void keyboard_set_special_key_callback(void (*callback)()) { special_key_callback = callback; }
