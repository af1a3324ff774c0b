// Set-up and exit hook of the user interface: the text screen's geometry,
// the machine's JAM dialog and menu refresh, the sound core's error box and menu refresh, the drive core's LEDs and
// track display, the menu tree, and the version line at exit.
#include <cstdio>
#include <cstdlib>

#include "core/ui_hooks.h"
#include "drive/drive.h"
#include "platform/keyboard_c64.h"
#include "platform/pacer.h"
#include "sound/sound.h"
#include "ui/tui.h"
#include "ui/ui.h"
#include "ui/uiinfo.h"
#include "ui/uimenu_tree.h"

namespace {

// The sound core's failure message, shown as it is.
void sound_error_box(const char *message) { ui_error_box("%s", message); }

}  // namespace

int ui_setup(int *argc, char **argv) {
  (void)argc;
  (void)argv;
  // The break key needs no runtime set-up on this host: the interactive break
  // signal is handled with the other signals.
  return 0;
}

int ui_finish_setup() {
  tui_init_text_mode();
  sound_hooks.error_box = sound_error_box;
  sound_hooks.refresh_menus = ui_menu_refresh;
  ui_hooks = {.report_jam = ui_jam_dialog, .refresh_menus = ui_menu_refresh};
  pacer_leds = {.set_warp_led = ui_set_warp_led, .send_leds = ui_send_leds};
  keyboard_set_menu_request(ui_request_menu);
  drive_indicators = {
      .enable_leds = ui_enable_drive_leds,
      .set_led = ui_set_drive_led,
      .show_track = ui_show_drive_track,
  };
  // The menu tree, built once; the settings its entries show are registered.
  if (c64menu_setup() < 0) return -1;
  if (std::atexit(ui_exit_banner) != 0) return -1;
  return 0;
}

void ui_exit_banner() {
  std::printf("TREL version %s.\n\r", TREL_VERSION_TEXT);
  std::printf("\nOfficial TREL homepage: %s\n\n\r", TREL_HOME_PAGE);
}
