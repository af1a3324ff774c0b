// Typing text through the C64 keyboard matrix: a small table from ASCII to the
// key (row = CIA1 port A line, column = port B line) and whether SHIFT goes
// with it, and a queue that presses one key per four frames.
#include <cstring>

#include "c64/keyboard_matrix.h"
#include "platform/keyboard_c64.h"

namespace {

struct key_row {
  char ascii;
  int8_t row, column;
  bool shift;
};

constexpr int LEFT_SHIFT_ROW = 1, LEFT_SHIFT_COLUMN = 7;
constexpr char RETURN_KEY = '\n';

// The queue stores pointers into this table, so its entries must stay in place while the program
// runs.
const key_row keys[] = {
    {RETURN_KEY, 0, 1, false},
    {'3', 1, 0, false}, {'W', 1, 1, false}, {'A', 1, 2, false}, {'4', 1, 3, false},
    {'Z', 1, 4, false}, {'S', 1, 5, false}, {'E', 1, 6, false},
    {'5', 2, 0, false}, {'R', 2, 1, false}, {'D', 2, 2, false}, {'6', 2, 3, false},
    {'C', 2, 4, false}, {'F', 2, 5, false}, {'T', 2, 6, false}, {'X', 2, 7, false},
    {'7', 3, 0, false}, {'Y', 3, 1, false}, {'G', 3, 2, false}, {'8', 3, 3, false},
    {'B', 3, 4, false}, {'H', 3, 5, false}, {'U', 3, 6, false}, {'V', 3, 7, false},
    {'9', 4, 0, false}, {'I', 4, 1, false}, {'J', 4, 2, false}, {'0', 4, 3, false},
    {'M', 4, 4, false}, {'K', 4, 5, false}, {'O', 4, 6, false}, {'N', 4, 7, false},
    {'+', 5, 0, false}, {'P', 5, 1, false}, {'L', 5, 2, false}, {'-', 5, 3, false},
    {'.', 5, 4, false}, {':', 5, 5, false}, {'@', 5, 6, false}, {',', 5, 7, false},
    {'*', 6, 1, false}, {';', 6, 2, false}, {'=', 6, 5, false}, {'^', 6, 6, false},
    {'/', 6, 7, false},
    {'1', 7, 0, false}, {'2', 7, 3, false}, {' ', 7, 4, false}, {'Q', 7, 6, false},
    // Shifted.
    {'!', 7, 0, true}, {'"', 7, 3, true}, {'#', 1, 0, true}, {'$', 1, 3, true},
    {'%', 2, 0, true}, {'&', 2, 3, true}, {'\'', 3, 0, true}, {'(', 3, 3, true},
    {')', 4, 0, true}, {'<', 5, 7, true}, {'>', 5, 4, true}, {'?', 6, 7, true},
    {'[', 5, 5, true}, {']', 6, 2, true},
};

// Lower case is folded to upper case first, so 'a' and 'A' press the same unshifted key.
const key_row *key_for(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const key_row &k : keys)
    if (k.ascii == c) return &k;
  return nullptr;
}

// With these values, a key pressed in frame 1 is released in frame 3, and the next one is pressed
// in frame 5.
constexpr int HOLD_FRAMES = 2, GAP_FRAMES = 2;
constexpr int QUEUE_SIZE = 4096;

const key_row *queue[QUEUE_SIZE];
int queue_head = 0, queue_count = 0;

// IDLE may press a key at once, HELD has one down in the matrix, and GAP keeps the matrix free of
// typed keys so that a repeated letter counts as two presses.
enum phase { IDLE, HELD, GAP };
phase state = IDLE;
int frames_left = 0;
// Non-null exactly while the state is HELD.
const key_row *held = nullptr;

// Walks the text with "\n" as RETURN; calls f for each key; false on a
// character without a key.
template <typename F>
bool for_each_key(const char *text, F f) {
  for (const char *p = text; *p; p++) {
    char c = *p;
    // A backslash followed by n counts as one RETURN, and so does a real newline character,
    // through the table. Reading p[1] stays inside the text because at worst it is the terminator.
    if (c == '\\' && p[1] == 'n') {
      c = RETURN_KEY;
      p++;
    }
    const key_row *k = key_for(c);
    // By now f has already run for the characters before this one, so a caller that must not act
    // on half a text needs a counting pass first.
    if (!k) return false;
    f(k);
  }
  return true;
}

void press(const key_row *k) {
  keyboard_matrix_press(k->row, k->column);
  if (k->shift) keyboard_matrix_press(LEFT_SHIFT_ROW, LEFT_SHIFT_COLUMN);
}

void release(const key_row *k) {
  keyboard_matrix_release(k->row, k->column);
  if (k->shift) keyboard_matrix_release(LEFT_SHIFT_ROW, LEFT_SHIFT_COLUMN);
}

}  // namespace

// Checks the text against the capacity of an empty queue; whether it fits at the moment is decided
// by keyboard_typing_queue.
int keyboard_typing_check(const char *text) {
  int n = 0;
  if (!for_each_key(text, [&](const key_row *) { n++; })) return -1;
  return n <= QUEUE_SIZE ? 0 : -1;
}

// Queues all of the text or none of it: the first pass finds characters without a key and counts
// the rest, and the second pass stores only when there is room for the whole count.
int keyboard_typing_queue(const char *text) {
  int n = 0;
  if (!for_each_key(text, [&](const key_row *) { n++; })) return -1;
  if (n > QUEUE_SIZE - queue_count) return -1;
  for_each_key(text, [&](const key_row *k) {
    queue[(queue_head + queue_count) % QUEUE_SIZE] = k;
    queue_count++;
  });
  return 0;
}

void keyboard_typing_frame() {
  if (state == HELD) {
    if (--frames_left > 0) return;
    release(held);
    held = nullptr;
    state = GAP;
    frames_left = GAP_FRAMES;
    return;
  }
  if (state == GAP) {
    if (--frames_left > 0) return;
    // Falls through on purpose, so the next key goes down in the same frame in which the gap ends.
    state = IDLE;
  }
  if (queue_count == 0) return;
  held = queue[queue_head];
  queue_head = (queue_head + 1) % QUEUE_SIZE;
  queue_count--;
  press(held);
  state = HELD;
  frames_left = HOLD_FRAMES;
}

// Stays true after the last key has left the queue, until its hold and gap have run out.
int keyboard_typing_busy() { return queue_count > 0 || state != IDLE; }

void keyboard_typing_clear() {
  // The key must be released before the state is reset, otherwise it would stay down in the matrix
  // with nothing left to release it.
  if (held) release(held);
  held = nullptr;
  queue_head = queue_count = 0;
  state = IDLE;
  frames_left = 0;
}
