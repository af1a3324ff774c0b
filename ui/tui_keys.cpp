// The keys of the text screen: the BIOS-style reader, dropping keys typed
// ahead, the beep and the raw key capture, all through the host's text screen
// (the window's keys, or the headless script's lines while no frames pass).
#include "ui/tui.h"

int tui_get_key() { return video_text_read_key(); }

void tui_flush_keys() { video_text_flush_keys(); }

void tui_beep() { video_text_beep(); }

int tui_read_raw_key() {
  const int code = video_text_read_raw_key();
  return code < 0 ? 0 : code;
}
