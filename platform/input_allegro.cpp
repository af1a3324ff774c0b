// Allegro's key codes become PC set-1 make codes through a table checked
// against injected keys; its low-level keyboard callback (on Allegro's input
// thread) appends them to the keyboard router's ring. The mouse callback
// runs on that thread too and only touches atomics. Joysticks are read on the
// emulation thread by the per-frame poll.
#define ALLEGRO_NO_COMPATIBILITY
#include <allegro.h>

#include <array>

#include "core/log.h"
#include "platform/input_allegro.h"
#include "platform/joystick.h"
#include "platform/keyboard_router.h"
#include "platform/mouse.h"
#include "sound/sid/sid.h"

namespace {

// Connects Allegro's keyboard, mouse and joysticks to the emulator's input modules. A key goes
// from key_callback through set1_table into the router, which input_allegro_frame drains once a
// frame. Mouse and joysticks are handed over as records of functions by input_allegro_install,
// while input_allegro_start hooks the keyboard and can fail.
constexpr int ALLEGRO_RELEASE_BIT = 0x80;

// Built at compile time and indexed by Allegro key code; a key without an entry stays 0. The
// letter loops rely on KEY_A to KEY_Z being consecutive: E is at index 2 of r1, so t[KEY_A + 4]
// becomes 0x12.
constexpr std::array<uint16_t, KEY_MAX> make_set1_table() {
  std::array<uint16_t, KEY_MAX> t{};
  const char *r1 = "QWERTYUIOP", *r2 = "ASDFGHJKL", *r3 = "ZXCVBNM";  // 0x10.., 0x1E.., 0x2C..
  for (int i = 0; r1[i]; i++) t[KEY_A + (r1[i] - 'A')] = static_cast<uint16_t>(0x10 + i);
  for (int i = 0; r2[i]; i++) t[KEY_A + (r2[i] - 'A')] = static_cast<uint16_t>(0x1E + i);
  for (int i = 0; r3[i]; i++) t[KEY_A + (r3[i] - 'A')] = static_cast<uint16_t>(0x2C + i);
  // On the PC keyboard 0 comes after 9, so it stands outside the loop: 1 to 9 give 0x02 to 0x0A,
  // and 0 gives 0x0B.
  t[KEY_0] = 0x0B;
  for (int d = 1; d <= 9; d++) t[KEY_0 + d] = static_cast<uint16_t>(0x01 + d);
  for (int f = 0; f < 10; f++) t[KEY_F1 + f] = static_cast<uint16_t>(0x3B + f);
  t[KEY_F11] = 0x57; t[KEY_F12] = 0x58;
  t[KEY_ESC] = 0x01; t[KEY_MINUS] = 0x0C; t[KEY_EQUALS] = 0x0D; t[KEY_BACKSPACE] = 0x0E;
  t[KEY_TAB] = 0x0F; t[KEY_OPENBRACE] = 0x1A; t[KEY_CLOSEBRACE] = 0x1B; t[KEY_ENTER] = 0x1C;
  t[KEY_LCONTROL] = 0x1D; t[KEY_COLON] = 0x27; t[KEY_QUOTE] = 0x28; t[KEY_TILDE] = 0x29;
  t[KEY_LSHIFT] = 0x2A; t[KEY_BACKSLASH] = 0x2B; t[KEY_COMMA] = 0x33; t[KEY_STOP] = 0x34;
  t[KEY_SLASH] = 0x35; t[KEY_RSHIFT] = 0x36; t[KEY_ASTERISK] = 0x37; t[KEY_ALT] = 0x38;
  t[KEY_SPACE] = 0x39; t[KEY_CAPSLOCK] = 0x3A; t[KEY_NUMLOCK] = 0x45; t[KEY_SCRLOCK] = 0x46;
  t[KEY_7_PAD] = 0x47; t[KEY_8_PAD] = 0x48; t[KEY_9_PAD] = 0x49; t[KEY_MINUS_PAD] = 0x4A;
  t[KEY_4_PAD] = 0x4B; t[KEY_5_PAD] = 0x4C; t[KEY_6_PAD] = 0x4D; t[KEY_PLUS_PAD] = 0x4E;
  t[KEY_1_PAD] = 0x4F; t[KEY_2_PAD] = 0x50; t[KEY_3_PAD] = 0x51; t[KEY_0_PAD] = 0x52;
  t[KEY_DEL_PAD] = 0x53;
  t[KEY_BACKSLASH2] = 0x56;  // the 102nd key (ISO "< >")
  // The extended mark keeps apart keys that share a code: keypad Enter and the main Enter both
  // carry 0x1C.
  t[KEY_ENTER_PAD] = SET1_EXTENDED | 0x1C; t[KEY_RCONTROL] = SET1_EXTENDED | 0x1D;
  t[KEY_SLASH_PAD] = SET1_EXTENDED | 0x35; t[KEY_PRTSCR] = SET1_EXTENDED | 0x37;
  t[KEY_ALTGR] = SET1_EXTENDED | 0x38; t[KEY_HOME] = SET1_EXTENDED | 0x47;
  t[KEY_UP] = SET1_EXTENDED | 0x48; t[KEY_PGUP] = SET1_EXTENDED | 0x49;
  t[KEY_LEFT] = SET1_EXTENDED | 0x4B; t[KEY_RIGHT] = SET1_EXTENDED | 0x4D;
  t[KEY_END] = SET1_EXTENDED | 0x4F; t[KEY_DOWN] = SET1_EXTENDED | 0x50;
  t[KEY_PGDN] = SET1_EXTENDED | 0x51; t[KEY_INSERT] = SET1_EXTENDED | 0x52;
  t[KEY_DEL] = SET1_EXTENDED | 0x53; t[KEY_LWIN] = SET1_EXTENDED | 0x5B;
  t[KEY_RWIN] = SET1_EXTENDED | 0x5C; t[KEY_MENU] = SET1_EXTENDED | 0x5D;
  t[KEY_PAUSE] = SET1_PAUSE;  // E1 1D 45 E1 9D C5, no release
  return t;
}

constexpr std::array<uint16_t, KEY_MAX> set1_table = make_set1_table();

// Allegro's input thread.
void key_callback(int scancode) {
  // Bit 7 tells a release from a press and must go before the lookup: 0x81 is the release of key
  // 1. The range check then keeps the index inside the table.
  const int code = scancode & ~ALLEGRO_RELEASE_BIT;
  if (code <= 0 || code >= KEY_MAX) return;
  keyboard_router_push_key(set1_table[code], (scancode & ALLEGRO_RELEASE_BIT) != 0);
}
END_OF_FUNCTION(key_callback)

// Allegro's input thread: its event flags to ours.
void mouse_event(int flags) {
  // One call can report several events at once, a move with a button for instance, so each flag is
  // tested by itself.
  int ours = 0;
  if (flags & MOUSE_FLAG_MOVE) ours |= MOUSE_MOVED;
  if (flags & MOUSE_FLAG_LEFT_DOWN) ours |= MOUSE_LEFT_DOWN;
  if (flags & MOUSE_FLAG_LEFT_UP) ours |= MOUSE_LEFT_UP;
  if (flags & MOUSE_FLAG_RIGHT_DOWN) ours |= MOUSE_RIGHT_DOWN;
  if (flags & MOUSE_FLAG_RIGHT_UP) ours |= MOUSE_RIGHT_UP;
  mouse_button_hook(ours);
}
END_OF_FUNCTION(mouse_event)

int mouse_install() {
  // Success returns the number of buttons, not 0, so only a negative result is a failure.
  if (install_mouse() < 0) return -1;
  set_mouse_range(0, 0, -1, -1);
  set_mouse_speed(1, 1);
  // get_mouse_mickeys reports the movement since its last call, so a second reader would take
  // movement away from the SID.
  sid_read_mickeys = get_mouse_mickeys;
  return 0;
}

void mouse_set_hook(int on) { mouse_callback = on ? mouse_event : nullptr; }

const mouse_host allegro_mouse = {mouse_install, mouse_set_hook};

int joystick_detect() {
  if (install_joystick(JOY_TYPE_AUTODETECT) != 0) return 0;
  // At most two sticks are reported, however many Allegro finds.
  return num_joysticks >= 2 ? 2 : num_joysticks;
}

// Allegro refreshes joy[] only here; joystick_read sees the state of the last poll.
void joystick_poll() { poll_joystick(); }

uint8_t joystick_read(int stick) {
  // The index is checked before joy[] is touched; a missing stick reads as 0, nothing pressed.
  if (stick < 0 || stick >= num_joysticks || joy[stick].num_sticks < 1) return 0;
  const JOYSTICK_INFO &j = joy[stick];
  const JOYSTICK_STICK_INFO &s = j.stick[0];
  uint8_t bits = 0;
  // d1 is the low end of an axis (left or up), d2 the high end. Axis 1 is read only when the stick
  // has two axes.
  if (s.num_axis >= 1 && s.axis[0].d1) bits |= JOY_LEFT;
  if (s.num_axis >= 1 && s.axis[0].d2) bits |= JOY_RIGHT;
  if (s.num_axis >= 2 && s.axis[1].d1) bits |= JOY_UP;
  if (s.num_axis >= 2 && s.axis[1].d2) bits |= JOY_DOWN;
  // Either of the first two buttons fires.
  if ((j.num_buttons >= 1 && j.button[0].b) || (j.num_buttons >= 2 && j.button[1].b)) bits |= JOY_FIRE;
  return bits;
}

const joy_host allegro_joysticks = {joystick_detect, joystick_poll, joystick_read};

}  // namespace

void input_allegro_install() {
  joy_host_install(&allegro_joysticks);
  mouse_host_install(&allegro_mouse);
}

int input_allegro_start() {
  // Needs the END_OF_FUNCTION marker after each callback, which gives the end of the code to lock.
  LOCK_FUNCTION(key_callback);
  LOCK_FUNCTION(mouse_event);
  if (install_keyboard() != 0) {
    log_err(LOG_MAIN, "Cannot install the keyboard interrupt handler.");
    return -1;
  }
  three_finger_flag = 0;     // Ctrl+Alt+End is the C64's, not a way out
  // Hooked only once the keyboard is installed, so a failed start leaves no callback behind.
  keyboard_lowlevel_callback = key_callback;
  return 0;
}

// allegro_end_frame calls this before it runs the frame's script lines.
void input_allegro_frame() { keyboard_router_drain(); }
