// The keyboard handler on set-1 byte sequences: which keys of the C64 matrix
// are down afterwards, what the joystick ports hold and which commands were
// queued; the keymap records that KeymapIndex selects; and the commands run.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "c64/c64.h"
#include "c64/keyboard_matrix.h"
#include "c64/maincpu.h"
#include "core/interrupt.h"
#include "core/resources.h"
#include "platform/joystick.h"
#include "platform/keyboard_c64.h"
#include "platform/pacer.h"
#include "support/log_capture.h"

namespace {

using position = std::pair<int, int>;  // row, column
using command = std::pair<int, int>;   // command, argument
using setting = std::pair<const char *, int>;

// Lists the set bits of the row array and checks that the column array mirrors each of them, since
// the matrix is held both ways. The result is sorted by row, then column, and expected lists have
// to be written in that order to compare equal.
std::vector<position> keys_down() {
  std::vector<position> down;
  for (int row = 0; row < KEYBOARD_ROWS; row++)
    for (int column = 0; column < KEYBOARD_COLUMNS; column++)
      if (keyboard_matrix[row].load() & (1u << column)) {
        EXPECT_TRUE(keyboard_matrix_columns[column].load() & (1u << row)) << row << "," << column;
        down.emplace_back(row, column);
      }
  return down;
}

// Looks at the entries by index without taking them, so the queue is unchanged afterwards.
std::vector<command> commands_queued() {
  std::vector<command> queued;
  for (int i = 0; i < keyboard_command_count(); i++)
    queued.emplace_back(keyboard_command_at(i).command, keyboard_command_at(i).argument);
  return queued;
}

class KeyboardHandler : public ::testing::Test {
 protected:
  // Settings are registered before the defaults are applied, so that the defaults reach them, and
  // the C64 keymap is set up last. The ports are cleared by hand because they are global and may
  // hold an earlier test's bits.
  void SetUp() override {
    resource_registry_init("C64");
    ASSERT_EQ(joy_register_settings(), 0);
    ASSERT_EQ(keyboard_register_settings(), 0);
    ASSERT_EQ(pacer_register_settings(), 0);
    resource_apply_defaults();
    ASSERT_EQ(keyboard_c64_setup(), 0);
    joy_port_value[0] = joy_port_value[1] = 0;
  }
  // Matrix, modifiers, queue, ports and registry are all global, so what a test leaves pressed or
  // queued is removed here for the next one.
  void TearDown() override {
    keyboard_matrix_clear();
    keyboard_reset_state();
    keyboard_clear_commands();
    joy_port_value[0] = joy_port_value[1] = 0;
    resource_registry_init("C64");
  }
};

// Key codes in decimal, as the settings take them. They equal the make codes in the byte streams:
// 17 is 0x11, 57 is 0x39 and 72 is 0x48.
constexpr int CODE_W = 17, CODE_SPACE = 57, CODE_NUMPAD_8 = 72;

// Each case feeds raw bytes and compares the whole end state, so a stray key, port bit or command
// fails as well as a missing one. A release byte is the make code plus 0x80: A is 0x1E down and
// 0x9E up. Several cases let a key go while Alt is held, because a release lost there would leave
// the key stuck down in the matrix or the port.
TEST_F(KeyboardHandler, ByteStreamsAgainstMatrixPortsAndCommands) {
  const position A{1, 2}, B{3, 4}, SHIFT{1, 7}, CURSOR_DOWN{0, 7}, RIGHT_SHIFT{6, 4}, F1{0, 4},
      W{1, 1};
  struct {
    const char *what;
    // In the JoyDevice settings of these cases, 1 is the numeric keypad, 2 is key set A (the
    // KeySet1 entries) and 3 is key set B (the KeySet2 entries).
    std::vector<setting> settings;
    std::vector<uint8_t> bytes;
    // Written in the order keys_down gives: CURSOR_DOWN in row 0 comes before SHIFT in row 1.
    std::vector<position> down;
    // Port 1 is compared with joy_port_value[0] and port 2 with joy_port_value[1].
    uint8_t port1, port2;
    std::vector<command> commands;
  } cases[] = {
      {"make code", {}, {0x1E}, {A}, 0, 0, {}},
      {"make and break", {}, {0x1E, 0x9E}, {}, 0, 0, {}},
      {"two keys, one released", {}, {0x1E, 0x30, 0x9E}, {B}, 0, 0, {}},
      {"extended key with the virtual shift", {}, {0xE0, 0x48}, {CURSOR_DOWN, SHIFT}, 0, 0, {}},
      {"extended key released", {}, {0xE0, 0x48, 0xE0, 0xC8}, {}, 0, 0, {}},
      {"extended key without a position", {}, {0xE0, 0x1E}, {}, 0, 0, {}},
      {"the fake shift of extended keys is key code 0", {}, {0xE0, 0x2A}, {}, 0, 0, {}},
      {"two prefixes: the plain code", {}, {0xE0, 0xE0, 0x36}, {RIGHT_SHIFT}, 0, 0, {}},
      {"Pause: the next five bytes are ignored", {}, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5, 0x1E}, {A}, 0, 0, {}},
      {"codes 108-127 press nothing", {}, {0x6C, 0x70, 0x7F}, {}, 0, 0, {}},
      {"F2: F1's key and the virtual shift", {}, {0x3C}, {F1, SHIFT}, 0, 0, {}},
      {"F2 released while Left Shift is held releases the shift too", {}, {0x2A, 0x3C, 0xBC}, {}, 0, 0, {}},
      // Alt and Ctrl.
      {"a key pressed while Alt is held: a hot key only", {}, {0x38, 0x1E, 0xB8}, {}, 0, 0, {{KBD_CMD_MENU, 'A'}}},
      {"a key released while Alt is held is released", {}, {0x1E, 0xE0, 0x38, 0x9E, 0xE0, 0xB8}, {}, 0, 0, {}},
      {"Ctrl (C=), Alt, Ctrl released, Alt released: nothing down", {}, {0x1D, 0x38, 0x9D, 0xB8}, {}, 0, 0, {}},
      {"C= let go under Alt: the next key is plain", {}, {0x1D, 0x38, 0x9D, 0xB8, 0x1E}, {A}, 0, 0, {}},
      {"Left Shift let go under Alt", {}, {0x2A, 0x38, 0xAA, 0xB8}, {}, 0, 0, {}},
      {"Right Shift let go under Right Alt", {}, {0x36, 0xE0, 0x38, 0xB6, 0xE0, 0xB8}, {}, 0, 0, {}},
      {"a key with the virtual shift let go under Alt", {}, {0xE0, 0x48, 0x38, 0xE0, 0xC8, 0xB8}, {}, 0, 0, {}},
      {"Left Alt + F12: reset", {}, {0x38, 0x58}, {}, 0, 0, {{KBD_CMD_RESET, 0}}},
      {"Right Alt + F12: reset", {}, {0xE0, 0x38, 0x58}, {}, 0, 0, {{KBD_CMD_RESET, 0}}},
      {"Right Ctrl + Left Alt + F12: hard reset", {}, {0xE0, 0x1D, 0x38, 0x58}, {}, 0, 0, {{KBD_CMD_HARD_RESET, 0}}},
      {"Left Ctrl + Right Alt + F12: hard reset", {}, {0x1D, 0xE0, 0x38, 0x58}, {{7, 5}}, 0, 0, {{KBD_CMD_HARD_RESET, 0}}},
      {"F12 without Alt does nothing", {}, {0x1D, 0x58}, {{7, 5}}, 0, 0, {}},
      {"Alt + F1 to F4: the flip list", {}, {0x38, 0x3B, 0x3C, 0x3D, 0x3E}, {}, 0, 0,
       {{KBD_CMD_FLIP_NEXT, 0}, {KBD_CMD_FLIP_PREVIOUS, 0}, {KBD_CMD_FLIP_ADD, 0}, {KBD_CMD_FLIP_REMOVE, 0}}},
      {"Alt + Pause: freeze", {}, {0x38, 0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}, 0, 0, {{KBD_CMD_FREEZE, 0}}},
      {"Alt + Q: the menu with hot key Q", {}, {0x38, 0x10}, {}, 0, 0, {{KBD_CMD_MENU, 'Q'}}},
      {"Alt + 7: the menu with hot key 7", {}, {0xE0, 0x38, 0x08}, {}, 0, 0, {{KBD_CMD_MENU, '7'}}},
      {"Alt + [ opens nothing", {}, {0x38, 0x1A, 0x9A}, {}, 0, 0, {}},
      {"Alt + Numpad + opens nothing", {}, {0x38, 0x4E}, {}, 0, 0, {}},
      {"Esc: the menu", {}, {0x01, 0x81}, {}, 0, 0, {{KBD_CMD_MENU, 0}}},
      {"Esc with Alt: the menu all the same", {}, {0x38, 0x01}, {}, 0, 0, {{KBD_CMD_MENU, 0}}},
      {"Scroll Lock: warp", {}, {0x46, 0xC6}, {}, 0, 0, {{KBD_CMD_WARP, 0}}},
      {"PgUp pressed and released: RESTORE", {}, {0xE0, 0x49, 0xE0, 0xC9}, {}, 0, 0,
       {{KBD_CMD_RESTORE_PRESS, 0}, {KBD_CMD_RESTORE_RELEASE, 0}}},
      {"PgUp in a key set: RESTORE and the port", {{"JoyDevice2", 2}, {"KeySet1Fire", KEYCODE_PGUP}},
       {0xE0, 0x49}, {}, 0, JOY_FIRE, {{KBD_CMD_RESTORE_PRESS, 0}}},
      // The numeric keypad.
      {"numpad unused: Numpad 8 has no position", {}, {0x48}, {}, 0, 0, {}},
      {"numpad on port 1: Numpad 8 up", {{"JoyDevice1", 1}}, {0x48}, {}, JOY_UP, 0, {}},
      {"numpad: Numpad 7 and 3 diagonals, Numpad 3 released", {{"JoyDevice1", 1}}, {0x47, 0x51, 0xD1}, {}, JOY_UP | JOY_LEFT, 0, {}},
      {"numpad: Numpad 5 and Numpad 2 both mean down", {{"JoyDevice2", 1}}, {0x4C, 0x50, 0xD0}, {}, 0, 0, {}},
      {"numpad: Numpad 0 and Right Ctrl fire", {{"JoyDevice2", 1}}, {0x52, 0xE0, 0x1D}, {}, 0, JOY_FIRE, {}},
      {"numpad: Right Ctrl released", {{"JoyDevice1", 1}}, {0xE0, 0x1D, 0xE0, 0x9D}, {}, 0, 0, {}},
      {"numpad: other keys still reach the matrix", {{"JoyDevice1", 1}}, {0x1E}, {A}, 0, 0, {}},
      {"numpad: Numpad 8 with Alt held moves nothing", {{"JoyDevice1", 1}}, {0x38, 0x48}, {}, 0, 0, {}},
      {"numpad: released with Alt held is released", {{"JoyDevice1", 1}}, {0x48, 0x38, 0xC8, 0xB8}, {}, 0, 0, {}},
      {"numpad: Right Ctrl's fire let go under Alt", {{"JoyDevice2", 1}}, {0xE0, 0x1D, 0x38, 0xE0, 0x9D, 0xB8}, {}, 0, 0, {}},
      // Key sets.
      {"both ports on key set A: one key moves both", {{"JoyDevice1", 2}, {"JoyDevice2", 2}, {"KeySet1North", CODE_W}},
       {0x11}, {}, JOY_UP, JOY_UP, {}},
      {"key set B on port 1", {{"JoyDevice1", 3}, {"KeySet2SouthWest", CODE_W}}, {0x11}, {}, JOY_DOWN | JOY_LEFT, 0, {}},
      {"key set A's key while only key set B is used", {{"JoyDevice1", 3}, {"KeySet1North", CODE_W}}, {0x11}, {W}, 0, 0, {}},
      {"numpad on port 1, key set A with Numpad 8 on port 2",
       {{"JoyDevice1", 1}, {"JoyDevice2", 2}, {"KeySet1North", CODE_NUMPAD_8}}, {0x48}, {}, JOY_UP, JOY_UP, {}},
      {"only Fire assigned: code 0 matches no entry",
       {{"JoyDevice1", 2}, {"KeySet1Fire", CODE_SPACE}}, {0xE0, 0x2A, 0x39}, {}, JOY_FIRE, 0, {}},
      {"only Fire assigned: other keys reach the matrix", {{"JoyDevice1", 2}, {"KeySet1Fire", CODE_SPACE}}, {0x1E}, {A}, 0, 0, {}},
      {"a key-set key released", {{"JoyDevice1", 2}, {"KeySet1East", CODE_W}}, {0x11, 0x91}, {}, 0, 0, {}},
      {"a key-set key let go under Alt", {{"JoyDevice1", 2}, {"KeySet1East", CODE_W}}, {0x11, 0x38, 0x91, 0xB8}, {}, 0, 0, {}},
      {"Pause in a key set stays pressed", {{"JoyDevice1", 2}, {"KeySet1Fire", KEYCODE_PAUSE}},
       {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}, JOY_FIRE, 0, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Takes back the settings of the case before, so that each case starts from the defaults plus
    // its own list.
    resource_apply_defaults();
    for (const setting &s : c.settings) ASSERT_EQ(resource_assign_int(s.first, s.second), 0);
    // Clearing the matrix alone is not enough: many cases end with Alt or another key still held,
    // and that state would change how the next case's first byte is taken.
    keyboard_matrix_clear();
    keyboard_reset_state();
    keyboard_clear_commands();
    joy_port_value[0] = joy_port_value[1] = 0;
    // One call per byte, as the interrupt delivers them, so prefixes such as 0xE0 and 0xE1 have to
    // be remembered from one call to the next.
    for (uint8_t b : c.bytes) keyboard_irq(b);
    EXPECT_EQ(keys_down(), c.down);
    EXPECT_EQ(joy_port_value[0].load(), c.port1);
    EXPECT_EQ(joy_port_value[1].load(), c.port2);
    EXPECT_EQ(commands_queued(), c.commands);
  }
}

// The first bytes press both Ctrl, both Shift and both Alt keys, the 0xE0 prefix marking the right
// Ctrl and Alt, and set six bits, 0x3F. Releasing Left Ctrl, Left Shift and Right Alt takes away
// three of them, 0x25 in total, which leaves 0x1A. Left and right keys therefore need bits of
// their own.
TEST_F(KeyboardHandler, ModifierByte) {
  for (uint8_t b : {0x1D, 0xE0, 0x1D, 0x2A, 0x36, 0x38, 0xE0, 0x38}) keyboard_irq(b);
  EXPECT_EQ(keyboard_modifiers(), 0x3F);
  for (uint8_t b : {0x9D, 0xAA, 0xE0, 0xB8}) keyboard_irq(b);
  EXPECT_EQ(keyboard_modifiers(), 0x1A);
}

TEST_F(KeyboardHandler, The257thCommandOfAFrameIsDropped) {
  // Scroll Lock's make code queues a warp command each time, even without a release between, so
  // the loop offers one command more than the queue holds. The count then stays at the limit, and
  // clearing makes room again.
  for (int i = 0; i < KEYBOARD_QUEUE_SIZE + 1; i++) keyboard_irq(0x46);
  ASSERT_EQ(keyboard_command_count(), KEYBOARD_QUEUE_SIZE);
  keyboard_clear_commands();
  keyboard_irq(0x46);
  EXPECT_EQ(keyboard_command_count(), 1);
}

// The queue is a ring of one producer and one consumer. Here they run on two
// threads at once, for enough commands to go round the ring many times: the
// consumer must take every command once, in order, whole (both words of the
// same entry), and the producer only waits while the ring is full.
TEST(KeyboardCommandQueue, TwoThreadsSeeEveryCommandOnceInOrder) {
  // Enough for 2000 full rounds of the ring.
  constexpr int32_t COMMANDS = 2000 * KEYBOARD_QUEUE_SIZE;
  keyboard_clear_commands();
  std::thread producer([] {
    // The argument is the negated number, which lets the consumer see whether both words belong
    // together. Counting starts at 1 because 0 and its negation would be the same. A refused
    // command is tried again, so a full ring loses nothing here.
    for (int32_t n = 1; n <= COMMANDS; n++)
      while (keyboard_queue_command(n, -n) < 0) std::this_thread::yield();
  });
  int32_t expected = 1, out_of_order = 0, torn = 0;
  keyboard_queued first_wrong{0, 0};
  while (expected <= COMMANDS) {
    keyboard_queued q{};
    if (!keyboard_take_command(&q)) {
      std::this_thread::yield();
      continue;
    }
    // A command of 5 has to come with -5; any other pair mixes the words of two entries.
    if (q.argument != -q.command) torn++;
    if (q.command != expected) {
      if (out_of_order++ == 0) first_wrong = q;
      expected = q.command;  // go on from what came, so that one fault is counted once
    }
    expected++;
  }
  // The producer has to be finished before the last checks, so that the empty count is final and
  // the thread object is destroyed only after it was joined.
  producer.join();
  EXPECT_EQ(out_of_order, 0) << "first wrong: " << first_wrong.command;
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(keyboard_command_count(), 0);
  keyboard_queued left{};
  EXPECT_EQ(keyboard_take_command(&left), 0);
}

TEST(KeyboardCommandQueue, FullRingRefusesTheNewestAndKeepsTheOldest) {
  keyboard_clear_commands();
  // Putting and taking one command at a time for one and a half rounds keeps the ring nearly empty
  // but moves its indices on. The fill below then starts half-way through the slots and has to
  // wrap, which a fill from slot 0 would not test.
  for (int32_t n = 0; n < KEYBOARD_QUEUE_SIZE + KEYBOARD_QUEUE_SIZE / 2; n++) {
    keyboard_queued q{};
    ASSERT_EQ(keyboard_queue_command(n, 0), 0);
    ASSERT_EQ(keyboard_take_command(&q), 1);  // the indices go past the end of the slots
    ASSERT_EQ(q.command, n);
  }
  for (int32_t n = 0; n < KEYBOARD_QUEUE_SIZE; n++) ASSERT_EQ(keyboard_queue_command(n, 0), 0);
  // The refused command must not overwrite anything: entry 0 is still the oldest, and the takes
  // below return 0 up to KEYBOARD_QUEUE_SIZE - 1 in order.
  EXPECT_EQ(keyboard_queue_command(KEYBOARD_QUEUE_SIZE, 0), -1);
  ASSERT_EQ(keyboard_command_count(), KEYBOARD_QUEUE_SIZE);
  EXPECT_EQ(keyboard_command_at(0).command, 0);
  EXPECT_EQ(keyboard_command_at(KEYBOARD_QUEUE_SIZE - 1).command, KEYBOARD_QUEUE_SIZE - 1);
  // An index at the count is past the last entry and gives command -1.
  EXPECT_EQ(keyboard_command_at(KEYBOARD_QUEUE_SIZE).command, -1);
  for (int32_t n = 0; n < KEYBOARD_QUEUE_SIZE; n++) {
    keyboard_queued q{};
    ASSERT_EQ(keyboard_take_command(&q), 1);
    EXPECT_EQ(q.command, n);
  }
  EXPECT_EQ(keyboard_command_count(), 0);
}

TEST_F(KeyboardHandler, KeymapIndexSelectsRecordHalfTheValueAndStaysInBounds) {
  // Static, so the table outlives the test body for a record that still refers to it.
  static keymap_entry second_table[KEYMAP_SIZE];
  // Only code 0x1E gets a position, {3, 3}, which differs from the {1, 2} of the C64 table, so one
  // key press tells which record is in use.
  for (keymap_entry &e : second_table) e = {KEYMAP_NO_POSITION, KEYMAP_NO_POSITION, 0};
  second_table[0x1E] = {3, 3, 0};
  const keymap maps[2] = {keyboard_c64_keymap(), {second_table, -1, -1}};
  ASSERT_EQ(keyboard_install(2, maps), 0);
  // With two records, values 0 and 1 select the first and 2 and 3 the second. 4 would mean record
  // 2, which does not exist, and falls back to the first, as negative and huge values do. The last
  // value is written as a subtraction because 2147483648 does not fit an int before it is negated.
  const struct {
    int index;
    position a_key;
  } cases[] = {{0, {1, 2}}, {1, {1, 2}}, {2, {3, 3}}, {3, {3, 3}}, {4, {1, 2}}, {-1, {1, 2}}, {-2, {1, 2}},
               {1000000, {1, 2}}, {-2147483647 - 1, {1, 2}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.index);
    ASSERT_EQ(resource_assign_int("KeymapIndex", c.index), 0);
    keyboard_matrix_clear();
    keyboard_irq(0x1E);
    EXPECT_EQ(keys_down(), std::vector<position>{c.a_key});
    // Released again, so that the next case starts with the key up and not only with a cleared
    // matrix.
    keyboard_irq(0x9E);
  }
  // One record over the limit: the whole call is refused. KeymapIndex still holds the last case's
  // value, which selects the first record, so the key press below expects {1, 2}.
  const keymap too_many[KEYMAP_MAX_RECORDS + 1] = {};
  EXPECT_EQ(keyboard_install(KEYMAP_MAX_RECORDS + 1, too_many), -1);
  keyboard_matrix_clear();
  keyboard_irq(0x1E);  // the old records are kept
  EXPECT_EQ(keys_down(), std::vector<position>({{1, 2}}));
}

// The bytes press A and Left Shift and queue one warp command. Keys held over a reinstall might
// never report their release, so they are dropped, while a command already queued is still to be
// run.
TEST_F(KeyboardHandler, ReinstallClearsTheMatrixAndModifiersButKeepsTheQueue) {
  for (uint8_t b : {0x1E, 0x2A, 0x46}) keyboard_irq(b);
  keyboard_reinstall();
  EXPECT_TRUE(keys_down().empty());
  EXPECT_EQ(keyboard_modifiers(), 0);
  EXPECT_EQ(keyboard_command_count(), 1);
}

// Globals, because the callbacks are plain functions and carry no data of their own.
int freezes = 0;
std::vector<int> menu_requests;
void record_menu_request(int hotkey) { menu_requests.push_back(hotkey); }
void count_freeze() {
  freezes++;
  keyboard_queue_command(KBD_CMD_WARP, 0);  // queued while the queue runs: run too
}

// Two runs of the queue: the first mixes most commands with an unknown one and with a command
// queued by a callback, the second undoes the RESTORE press and switches warp once more.
TEST_F(KeyboardHandler, CommandsRunInOrderAndEmptyTheQueue) {
  trel_test::LogCapture log;
  ASSERT_TRUE(log.ok());
  freezes = 0;
  keyboard_set_special_key_callback(count_freeze);
  menu_requests.clear();
  keyboard_set_menu_request(record_menu_request);  // the user interface's set-up gives its request
  // Pending bits, queued traps and the RESTORE line are cleared first, so that what is found set
  // afterwards comes from the commands below.
  maincpu_int_lines.pending = 0;
  interrupt_trap traps[INTERRUPT_TRAP_QUEUE];
  interrupt_take_traps(&maincpu_int_lines, traps);
  c64_set_restore_nmi(0);
  // The explicit element type lets the command names and the plain 99 stand in one list. 99 is no
  // command: it is logged and the ones after it still run.
  for (int c : std::initializer_list<int>{KBD_CMD_WARP, KBD_CMD_RESET, KBD_CMD_RESTORE_PRESS, KBD_CMD_FREEZE, 99, KBD_CMD_MENU,
                KBD_CMD_MENU, KBD_CMD_FLIP_NEXT})
    keyboard_queue_command(c, 0);
  keyboard_run_commands();
  EXPECT_EQ(keyboard_command_count(), 0);
  EXPECT_EQ(freezes, 1);
  // The WARP at the front sets the mode to 1, and the one that count_freeze adds during the run
  // sets it back to 0. A run that stopped at the count it started with would leave 1 here and one
  // command in the queue.
  EXPECT_EQ(pacer_warp_mode, 0);  // toggled twice
  EXPECT_TRUE(maincpu_int_lines.pending & PENDING_RESET);
  EXPECT_TRUE(interrupt_source_nmi(&maincpu_int_lines, MAINCPU_SOURCE_RESTORE));
  keyboard_queue_command(KBD_CMD_RESTORE_RELEASE, 0);
  keyboard_queue_command(KBD_CMD_WARP, 0);
  keyboard_queue_command(KBD_CMD_MENU, 'Q');
  keyboard_run_commands();
  EXPECT_FALSE(interrupt_source_nmi(&maincpu_int_lines, MAINCPU_SOURCE_RESTORE));
  // A single WARP in this run, so the mode goes from 0 to 1.
  EXPECT_EQ(pacer_warp_mode, 1);
  const std::string text = log.text();
  EXPECT_NE(text.find("Unknown keyboard command 99."), std::string::npos) << text;
  EXPECT_EQ(text.find("keyboard command 7"), std::string::npos) << "the fliplist runs: " << text;
  // Each menu command asks the user interface for the menu with its hot key.
  EXPECT_EQ(menu_requests, (std::vector<int>{0, 0, 'Q'}));
  // The callbacks are taken out again so that later tests do not count into this test's globals,
  // and the reset request is dropped with the pending bits.
  keyboard_set_special_key_callback(nullptr);
  keyboard_set_menu_request(nullptr);
  maincpu_int_lines.pending = 0;
}

// A code inside the table without a name gives its number, as 85 does, while codes outside it,
// such as 108 and -1, give an empty name. A hot key of 0 means none: Numpad 8 has none although
// Numpad - gives '-'.
TEST(KeyboardNames, NamesAndHotKeyCharacters) {
  const struct {
    int code;
    const char *name;
    char hotkey;
  } cases[] = {
      {0, "None", 0},   {2, "1", '1'},           {11, "0", '0'},          {25, "P", 'P'},
      {38, "L", 'L'},   {43, "\\", '\\'},        {50, "M", 'M'},          {57, "Space", ' '},
      {72, "Numpad 8", 0}, {74, "Numpad -", '-'}, {85, "85", 0},         {107, "Right Win95", 0},
      {108, "", 0},     {-1, "", 0},             {200, "", 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_STREQ(keyboard_key_name(c.code), c.name);
    EXPECT_EQ(keyboard_hotkey_char(c.code), c.hotkey);
  }
}

}  // namespace
