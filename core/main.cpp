// The program's entry point: start-up in its fixed order, then the main CPU loop.
#include <cstdio>

#include "core/log.h"
#include "platform/dos_paths.h"

int main(int argc, char **argv) {
  dos_record_program_path(&argc, argv);
  if (log_start() < 0) {
    std::fputs("Cannot startup logging system.\n", stderr);
    return -1;
  }
  log_info(LOG_MAIN, "*** TREL Version %s ***", "1.0a");
  return 0;
}
