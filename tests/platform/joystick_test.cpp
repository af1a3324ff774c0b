// Host joysticks polled into the ports, the mouse's buttons on port 1, and
// the script's `joy` command.
#include <gtest/gtest.h>

#include <string>

#include "c64/keyboard_matrix.h"
#include "core/resources.h"
#include "platform/joystick.h"
#include "platform/mouse.h"
#include "platform/script_machine.h"

namespace {

// Calls of fake_read are counted per stick, so the test can tell a stick that was not read from
// one that read as zero.
int reads[2];
uint8_t stick_bits[2];
int polls = 0;
int fake_detect() { return 1; }
void fake_poll() { polls++; }
uint8_t fake_read(int stick) {
  reads[stick]++;
  return stick_bits[stick];
}
const joy_host one_stick = {fake_detect, fake_poll, fake_read};

// One stick is detected, so port 1, set to the second, has to hold 0 without a read, while port 2
// takes the first stick's bits.
TEST(Joystick, OneHostStickFeedsItsPortsAndTheSecondIsNeverRead) {
  resource_registry_init("C64");
  ASSERT_EQ(joy_register_settings(), 0);
  resource_apply_defaults();
  joy_host_install(&one_stick);
  joy_detect();
  ASSERT_EQ(joy_found(), 1);
  joy_port_value[0] = joy_port_value[1] = 0;
  stick_bits[0] = JOY_UP | JOY_FIRE;
  stick_bits[1] = JOY_DOWN;
  joy_poll();  // no port uses a host stick yet
  EXPECT_EQ(reads[0], 0);
  ASSERT_EQ(resource_assign_int("JoyDevice1", JOYDEV_HOST_2), 0);
  ASSERT_EQ(resource_assign_int("JoyDevice2", JOYDEV_HOST_1), 0);
  joy_port_value[1] = JOY_LEFT;  // replaced whole
  joy_poll();
  EXPECT_EQ(joy_port_value[1].load(), JOY_UP | JOY_FIRE);
  EXPECT_EQ(joy_port_value[0].load(), 0);
  EXPECT_EQ(reads[1], 0);
  // The host is polled on both joy_poll calls, even the first, when no port used a stick.
  EXPECT_EQ(polls, 2);
  joy_host_install(nullptr);
  joy_port_value[0] = joy_port_value[1] = 0;
  resource_registry_init("C64");
}

// -1 stands for a hook that was never switched, so the later check for 0 proves that set-up
// switched it off.
int hook_on = -1, installs = 0;
int fake_install() {
  installs++;
  return 0;
}
void fake_set_hook(int on) { hook_on = on; }
const mouse_host fake_mouse = {fake_install, fake_set_hook};

TEST(Mouse, ButtonsHoldPort1AndTheSettingSwitchesTheHook) {
  resource_registry_init("C64");
  ASSERT_EQ(mouse_register_settings(), 0);
  resource_apply_defaults();
  mouse_host_install(&fake_mouse);
  ASSERT_EQ(mouse_setup(), 0);
  EXPECT_EQ(installs, 1);
  EXPECT_EQ(mouse_available, 1);
  EXPECT_EQ(hook_on, 0);  // Mouse is off
  ASSERT_EQ(resource_assign_int("Mouse", 1), 0);
  EXPECT_EQ(hook_on, 1);
  joy_port_value[0] = 0;
  mouse_moved = 0;
  mouse_button_hook(MOUSE_RIGHT_DOWN);
  // A movement event sets mouse_moved and must leave JOY_UP, held by the right button, alone.
  mouse_button_hook(MOUSE_MOVED);
  EXPECT_EQ(joy_port_value[0].load(), JOY_UP);
  EXPECT_EQ(mouse_moved.load(), 1);
  mouse_button_hook(MOUSE_LEFT_DOWN);
  // Left is already down, so this release takes away JOY_UP and leaves JOY_FIRE.
  mouse_button_hook(MOUSE_RIGHT_UP);
  EXPECT_EQ(joy_port_value[0].load(), JOY_FIRE);
  mouse_button_hook(MOUSE_LEFT_UP);
  EXPECT_EQ(joy_port_value[0].load(), 0);
  ASSERT_EQ(resource_assign_int("Mouse", 0), 0);
  EXPECT_EQ(hook_on, 0);
  mouse_host_install(nullptr);
  // Without a host, set-up fails and mouse_available goes back to 0.
  EXPECT_EQ(mouse_setup(), -1);
  EXPECT_EQ(mouse_available, 0);
  mouse_moved = 0;
  resource_registry_init("C64");
}

TEST(ScriptJoy, PortAndBits) {
  // Ports are typed as 1 or 2 and stored at index 0 or 1; the bits run from 0 to 31. Extra spaces
  // between the two are accepted, a third word is not.
  const struct {
    const char *args;
    int port;  // -1: malformed
    uint8_t bits;
  } cases[] = {
      {"1 16", 0, 16}, {"2 0", 1, 0}, {"2 31", 1, 31}, {"1  5", 0, 5},
      {"3 1", -1, 0},  {"0 1", -1, 0}, {"1 32", -1, 0}, {"1", -1, 0}, {"1 ", -1, 0},
      {"1 x", -1, 0},  {"1 -1", -1, 0}, {"1 1 2", -1, 0}, {"12 1", -1, 0}, {"", -1, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.args);
    // 0xFF lies outside the 0 to 31 a command can set, so a write to the other port shows up.
    joy_port_value[0] = joy_port_value[1] = 0xFF;
    EXPECT_EQ(script_joy_check(c.args), c.port < 0 ? -1 : 0);
    EXPECT_EQ(script_joy_run(c.args), c.port < 0 ? -1 : 0);
    if (c.port >= 0) {
      EXPECT_EQ(joy_port_value[c.port].load(), c.bits);
      EXPECT_EQ(joy_port_value[1 - c.port].load(), 0xFF);
    }
  }
  joy_port_value[0] = joy_port_value[1] = 0;
}

}  // namespace
