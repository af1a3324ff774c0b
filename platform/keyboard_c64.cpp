// Keyboard driver set-up. The PC keyboard driver and its keymaps are not built
// yet; until then keys reach the matrix only through the headless script.
#include "platform/keyboard_c64.h"

#include "core/log.h"
#include "platform/keyboard_matrix.h"

int keyboard_c64_setup() {
  keyboard_matrix_clear();
  keyboard_typing_clear();
  log_warn(LOG_MAIN, "The PC keyboard driver is not available yet.");
  return 0;
}
