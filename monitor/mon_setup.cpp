// The monitor's set-up. The monitor itself (commands, breakpoints, the
// assembler) is not built yet: the links are kept and that is said once.
#include "monitor/mon.h"

#include "core/log.h"

namespace {

const monitor_cpu_link *links[3] = {};

}  // namespace

void mon_setup(const monitor_cpu_link *main_cpu, const monitor_cpu_link *drive8,
               const monitor_cpu_link *drive9) {
  links[0] = main_cpu;
  links[1] = drive8;
  links[2] = drive9;
  log_warn(LOG_MAIN, "The machine-language monitor is not available yet.");
}
