// The machine as the program sets it up: the C64 with the host's keyboard
// map, the monitor over the three CPUs, the frame pacer and the mouse, each at
// its place in the machine's order.
#include "app/startup.h"

#include "c64/c64.h"
#include "c64/maincpu.h"
#include "drive/drivecpu.h"
#include "monitor/mon.h"
#include "monitor/mon_core.h"
#include "monitor/mon_watch.h"
#include "platform/keyboard_c64.h"
#include "platform/mouse.h"
#include "platform/pacer.h"

namespace {

// The CPU loops' calls into the monitor, the same for every CPU.
const cpu_monitor_calls monitor_protocol = {
    .set_caller_space = mon_set_caller_space,
    .take_reg_change = mon_take_reg_change,
    .space_mode = mon_space_mode,
    .match_checkpoints = mon_match_break_list,
    .enter = mon_enter,
    .step_tick = mon_step_tick,
    .handle_watch_hits = mon_handle_watch_hits,
    .queue_load_hit = mon_queue_load_hit,
    .queue_store_hit = mon_queue_store_hit,
    .has_watchpoints = mon_has_watchpoints,
};

void setup_monitor() {
  mon_setup(c64_monitor_link(), drivecpu0_monitor_link(), drivecpu1_monitor_link());
  maincpu_monitor = monitor_protocol;
  drivecpu_monitor = monitor_protocol;
}

}  // namespace

int app_setup_machine() {
  return c64_setup_machine({
      .setup_keyboard = keyboard_c64_setup,
      .setup_monitor = setup_monitor,
      .setup_pacer = pacer_setup,
      .setup_mouse = mouse_setup,
      .end_frame = pacer_end_frame,
  });
}
