// Set-up and exit hook of the user interface: the text screen's geometry,
// the sound core's error box and menu refresh, the drive core's LEDs and
// track display, and the version line at exit.
#include <cstdio>
#include <cstdlib>

#include "drive/drive.h"
#include "sound/sound.h"
#include "ui/tui.h"
#include "ui/ui.h"
#include "ui/ui_refresh_menus.h"

namespace {

constexpr const char *TREL_HOME_PAGE = "https://trel.invalid/";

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
  sound_hooks.refresh_menus = ui_refresh_menus;
  drive_indicators = {
      .enable_leds = ui_enable_drive_leds,
      .set_led = ui_set_drive_led,
      .show_track = ui_show_drive_track,
  };
  if (std::atexit(ui_exit_banner) != 0) return -1;
  return 0;
}

void ui_exit_banner() {
  std::printf("TREL version %s.\n\r", TREL_VERSION_TEXT);
  std::printf("\nOfficial TREL homepage: %s\n\n\r", TREL_HOME_PAGE);
}
