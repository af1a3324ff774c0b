// The keyboard router: host key events become set-1 bytes in the ring, a
// frame's drain keeps a quick press visible, and the text and capture modes
// turn the same bytes into key codes for the interface.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "c64/keyboard_matrix.h"
#include "platform/keyboard_c64.h"
#include "platform/keyboard_router.h"

namespace {

// Drives the router from both ends: host key events go in through push and wait in a ring until a
// drain, while raw set-1 bytes go in through feed. Results are read from the emulated key matrix,
// the command queue or the text and capture readers, depending on the mode. All of that state is
// global, so the fixture resets it before and after each test, starting with the return to
// emulation mode.
class KeyboardRouter : public ::testing::Test {
 protected:
  void SetUp() override {
    keyboard_router_set_mode(keyboard_mode::emulation);
    keyboard_router_clear();
    keyboard_matrix_clear();
    keyboard_reset_state();
    keyboard_clear_commands();
  }
  void TearDown() override { SetUp(); }
  static bool down(int row, int column) { return keyboard_matrix[row].load() & (1u << column); }
};

constexpr uint16_t A = 0x1E, S = 0x1F, LEFT_SHIFT = 0x2A,
                   PGUP = SET1_EXTENDED | 0x49;

TEST_F(KeyboardRouter, AQuickPressAndReleaseSpanTwoDrains) {
  keyboard_router_push_key(LEFT_SHIFT, false);
  keyboard_router_push_key(A, false);
  keyboard_router_push_key(A, true);
  keyboard_router_push_key(LEFT_SHIFT, true);
  // The first drain applies both presses but holds the releases back, so the keys stay down until
  // the second drain.
  keyboard_router_drain();
  EXPECT_TRUE(down(1, 2));
  EXPECT_TRUE(down(1, 7));
  keyboard_router_drain();
  EXPECT_FALSE(down(1, 2));
  EXPECT_FALSE(down(1, 7));
}

TEST_F(KeyboardRouter, ExtendedKeysAndPauseBecomeTheirPrefixedBytes) {
  keyboard_router_push_key(PGUP, false);
  // Draining here keeps the press and release of PGUP in separate frames.
  keyboard_router_drain();
  keyboard_router_push_key(PGUP, true);
  keyboard_router_push_key(SET1_PAUSE, false);
  keyboard_router_push_key(SET1_PAUSE, true);  // the keyboard sends none
  keyboard_router_push_key(A, false);          // not eaten by Pause's bytes
  keyboard_router_push_key(0, false);          // a host key without a set-1 code
  keyboard_router_drain();
  ASSERT_EQ(keyboard_command_count(), 2);
  EXPECT_EQ(keyboard_command_at(0).command, KBD_CMD_RESTORE_PRESS);
  EXPECT_EQ(keyboard_command_at(1).command, KBD_CMD_RESTORE_RELEASE);
  EXPECT_TRUE(down(1, 2));
}

TEST_F(KeyboardRouter, AFullRingDropsNewEvents) {
  // Repeated presses of A fill the ring to its limit, so the S that follows is lost; the drain
  // then makes room for the second S.
  for (int i = 0; i < KEYBOARD_RING_EVENTS; i++) keyboard_router_push_key(A, false);
  keyboard_router_push_key(S, false);  // no room
  keyboard_router_drain();
  EXPECT_TRUE(down(1, 2));
  EXPECT_FALSE(down(1, 5));
  keyboard_router_push_key(S, false);
  keyboard_router_drain();
  EXPECT_TRUE(down(1, 5));
}

TEST_F(KeyboardRouter, TextModeGivesCharactersOrScanCodes) {
  keyboard_router_set_mode(keyboard_mode::text);
  // Releases such as 0x90 yield nothing, while 0x2A held makes the second 0x10 a 'Q'. A key
  // without a character reads as 256 plus its scan code, and 0xE0 0x2A counts as such a key, not
  // as Shift.
  for (uint8_t b : {0x10, 0x90, 0x2A, 0x10, 0x90, 0xAA, 0x02, 0x1C, 0x01, 0xE0, 0x48, 0xE0, 0xC8, 0x3B, 0xE0, 0x2A})
    keyboard_router_feed(b);
  const std::vector<int> want = {'q', 'Q', '1', '\r', 27, 256 + 0x48, 256 + 0x3B, 256 + 0x2A};
  std::vector<int> got;
  // A negative result means that no key is left.
  for (int c; (c = keyboard_text_read()) >= 0;) got.push_back(c);
  EXPECT_EQ(got, want);
  EXPECT_FALSE(down(7, 6));  // nothing reached the matrix
  EXPECT_EQ(keyboard_command_count(), 0);
}

TEST_F(KeyboardRouter, CaptureModeGivesTheKeyCodesOfPressedKeys) {
  keyboard_router_set_mode(keyboard_mode::capture);
  // 0x48 alone gives 72, but 90 after 0xE0. The six bytes from 0xE1 to 0xC5 form one Pause.
  for (uint8_t b : {0x48, 0xC8, 0xE0, 0x48, 0xE0, 0xC8, 0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5, 0xE0, 0x1D})
    keyboard_router_feed(b);
  std::vector<int> got;
  for (int c; (c = keyboard_capture_read()) >= 0;) got.push_back(c);
  EXPECT_EQ(got, (std::vector<int>{72, 90, KEYCODE_PAUSE, KEYCODE_RIGHT_CTRL}));
}

TEST_F(KeyboardRouter, BackToTheEmulationTheHeldKeysAreReleased) {
  keyboard_router_feed(0x1E);
  keyboard_router_feed(0x38);
  keyboard_router_set_mode(keyboard_mode::text);
  EXPECT_TRUE(down(1, 2));  // until the emulation takes the keys again
  // A is released while text mode has the keys, and the release of 0x38 is never fed, so the
  // modifiers can only reach 0 through a mode switch.
  keyboard_router_feed(0x9E);
  keyboard_router_set_mode(keyboard_mode::emulation);
  EXPECT_FALSE(down(1, 2));
  EXPECT_EQ(keyboard_modifiers(), 0);
}

}  // namespace
