// The hot keys' command queue: the keyboard handler appends, the frame's
// keyboard duty runs and empties it. A ring with one producer and one
// consumer: the producer writes an entry before it publishes the new head
// (release), the consumer reads the head (acquire), copies the entry out
// and only then frees the slot by publishing the new tail (release). The
// indices run freely and wrap as unsigned numbers; head - tail is the count.
#include <atomic>
#include <cstdint>

#include "c64/c64.h"
#include "c64/maincpu.h"
#include "core/log.h"
#include "core/resources.h"
#include "media/fliplist.h"
#include "platform/keyboard_c64.h"
#include "platform/pacer.h"

namespace {

static_assert((KEYBOARD_QUEUE_SIZE & (KEYBOARD_QUEUE_SIZE - 1)) == 0,
              "the free-running indices wrap onto the slots only for a power of two");

keyboard_queued queue[KEYBOARD_QUEUE_SIZE];
std::atomic<uint32_t> queue_head{0};  // written by the producer only
std::atomic<uint32_t> queue_tail{0};  // written by the consumer only
void (*special_key_callback)() = nullptr;
void (*menu_request)(int hotkey) = nullptr;

// The user interface opens the menu at the next instruction boundary, through the CPU's trap.
void run_menu(int32_t hotkey) {
  if (menu_request) menu_request(hotkey);
}

// The time until the machine runs again is no emulated time: the speed
// measurement starts afresh, as after the menu's resets.
void run_reset(int32_t) {
  pacer_hold_measurement();
  interrupt_request(&maincpu_int_lines, PENDING_RESET);
}

void run_hard_reset(int32_t) {
  pacer_hold_measurement();
  c64_cold_start();
}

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

int keyboard_queue_command(int32_t command, int32_t argument) {
  const uint32_t head = queue_head.load(std::memory_order_relaxed);
  if (head - queue_tail.load(std::memory_order_acquire) >= KEYBOARD_QUEUE_SIZE) return -1;
  queue[head % KEYBOARD_QUEUE_SIZE] = {command, argument};
  queue_head.store(head + 1, std::memory_order_release);
  return 0;
}

int keyboard_take_command(keyboard_queued *out) {
  const uint32_t tail = queue_tail.load(std::memory_order_relaxed);
  if (tail == queue_head.load(std::memory_order_acquire)) return 0;
  *out = queue[tail % KEYBOARD_QUEUE_SIZE];
  queue_tail.store(tail + 1, std::memory_order_release);
  return 1;
}

void keyboard_run_commands() {
  keyboard_queued q{};
  while (keyboard_take_command(&q)) run_one(q);
}

int keyboard_command_count() {
  const uint32_t tail = queue_tail.load(std::memory_order_acquire);
  return static_cast<int>(queue_head.load(std::memory_order_acquire) - tail);
}

keyboard_queued keyboard_command_at(int index) {
  if (index < 0 || index >= keyboard_command_count()) return {-1, 0};
  const uint32_t slot = queue_tail.load(std::memory_order_acquire) + static_cast<uint32_t>(index);
  return queue[slot % KEYBOARD_QUEUE_SIZE];
}

void keyboard_clear_commands() {
  queue_tail.store(queue_head.load(std::memory_order_acquire), std::memory_order_release);
}

void keyboard_set_special_key_callback(void (*callback)()) { special_key_callback = callback; }

void keyboard_set_menu_request(void (*request)(int hotkey)) { menu_request = request; }
