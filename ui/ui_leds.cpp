// The LEDs the emulation keeps: warp mode and the drives' activity, shown on
// a PC's keyboard lock LEDs. This host cannot set the keyboard's LEDs, so the
// byte is kept and "sent" only in the sense that the last byte is remembered.
#include "ui/ui.h"

namespace {

constexpr int LED_WARP = 0x01, LED_DRIVE = 0x04;
int led_byte = 0;
int last_sent = -1;

void set_bit(int bit, int on) { led_byte = on ? (led_byte | bit) : (led_byte & ~bit); }

}  // namespace

void ui_enable_drive_leds(int mask, const int *colours) {
  (void)colours;
  for (int drive = 0; drive < 2; drive++)
    if (!(mask & (1 << drive))) ui_set_drive_led(drive, 0);
}

void ui_show_drive_track(int drive, double track) {
  (void)drive;
  (void)track;
}

void ui_set_drive_led(int drive, int on) {
  if (drive == 0 || drive == 1) set_bit(LED_DRIVE, on);
}

void ui_set_warp_led(int on) { set_bit(LED_WARP, on); }

void ui_send_leds() {
  if (led_byte == last_sent) return;
  last_sent = led_byte;
}

int ui_led_byte() { return led_byte; }
