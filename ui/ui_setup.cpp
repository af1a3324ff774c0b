// Set-up and exit hook of the user interface. The text screen and the menus
// come with the host window; until then set-up only registers the exit hook.
#include <cstdio>
#include <cstdlib>

#include "ui/ui.h"

namespace {

constexpr const char *TREL_VERSION = "1.0a";
constexpr const char *TREL_HOME_PAGE = "https://trel.invalid/";

}  // namespace

int ui_setup(int *argc, char **argv) {
  (void)argc;
  (void)argv;
  // The break key needs no runtime set-up on this host: the interactive break
  // signal is handled with the other signals.
  return 0;
}

int ui_finish_setup() {
  if (std::atexit(ui_exit_banner) != 0) return -1;
  return 0;
}

void ui_exit_banner() {
  std::printf("TREL version %s.\n\r", TREL_VERSION);
  std::printf("Home page: %s\n", TREL_HOME_PAGE);
}
