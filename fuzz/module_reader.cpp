// Reads arbitrary bytes as a "C64" snapshot file and loads the modules of the
// components that stand alone: a CIA ("CIA1") on a clock of its own, the main
// CPU ("MAINCPU"), the REU ("REU1764"), the SID ("SID") and a drive VIA
// ("VIA1D0") on a clock of its own. A loaded CIA or VIA then runs a few
// hundred cycles, so that its restored timers (and the CIA's time of day) run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "c64/maincpu.h"
#include "c64/reu.h"
#include "chips/cia.h"
#include "chips/via.h"
#include "core/alarm.h"
#include "core/clkguard.h"
#include "core/interrupt.h"
#include "core/snapshot.h"
#include "fuzz/fuzz_input_file.h"
#include "sound/sid/sid.h"

namespace {

cia_instance chip;

struct cia_rig {
  uint32_t clk = 1000;
  alarm_queue queue{};
  clock_guard guard{};
  uint32_t rmw = 0;
  uint32_t last_opcode = 0;
  interrupt_lines lines{};
  cia_wiring wiring{};
};

cia_rig &rig() {
  static cia_rig *r = [] {
    cia_rig *n = new cia_rig();
    ciatimer_build_table();
    alarm_queue_setup(&n->queue, "FuzzCPU");
    clock_guard_setup(&n->guard, &n->clk, CLOCK_GUARD_LIMIT);
    interrupt_lines_setup(&n->lines, 8, &n->last_opcode);
    interrupt_lines_set_clock(&n->lines, &n->clk);
    n->wiring.name = "CIA1";
    n->wiring.cpu = {&n->clk, &n->queue, &n->guard, &n->rmw, &n->lines};
    n->wiring.int_source = 2;
    n->wiring.read_suppression = true;
    n->wiring.timer_a_alarm = cia_alarm_thunks<&chip>::timer_a;
    n->wiring.timer_b_alarm = cia_alarm_thunks<&chip>::timer_b;
    n->wiring.tod_alarm = cia_alarm_thunks<&chip>::tod;
    cia_setup(&chip, &n->wiring);
    return n;
  }();
  return *r;
}

via_state via_chip;

struct via_rig {
  uint32_t clk = 1000;
  alarm_queue queue{};
  clock_guard guard{};
  uint32_t last_opcode = 0;
  interrupt_lines lines{};
  via_wiring wiring{};
};

via_rig &via_rig_get() {
  static via_rig *r = [] {
    via_rig *n = new via_rig();
    alarm_queue_setup(&n->queue, "FuzzDriveCPU");
    clock_guard_setup(&n->guard, &n->clk, CLOCK_GUARD_LIMIT);
    interrupt_lines_setup(&n->lines, 26, &n->last_opcode);
    interrupt_lines_set_clock(&n->lines, &n->clk);
    via_wiring_make(&n->wiring, "VIA1D0", {&n->clk, &n->queue, &n->guard, &n->lines}, via_hooks{},
                    via_alarm_thunks<&via_chip>::timer1, via_alarm_thunks<&via_chip>::timer2);
    via_setup(&via_chip, &n->wiring);
    return n;
  }();
  return *r;
}

// Runs the loaded VIA with reads of every register (port B with the PB7
// output on) and a rebase at the end.
void run_via(via_rig &r, uint32_t cycles) {
  const uint32_t end = r.clk + cycles;
  while (r.clk < end) {
    r.clk++;
    alarm_queue_run_due(&r.queue, r.clk);
    if ((r.clk & 15) == 0) via_register_read(&via_chip, VIA_IFR);
    if ((r.clk & 31) == 0) via_register_read(&via_chip, VIA_PRB);
  }
  for (int reg = 0; reg < 16; reg++) via_register_read(&via_chip, static_cast<uint32_t>(reg));
  const uint32_t amount = r.clk / 2;
  r.clk -= amount;
  alarm_queue_shift_clocks(&r.queue, amount, -1);
  via_rebase_clocks(amount, &via_chip);
  for (int reg = 0; reg < 16; reg++) via_register_peek(&via_chip, static_cast<uint32_t>(reg));
}

void set_up_main_cpu() {
  maincpu_setup();
  interrupt_lines_setup(&maincpu_int_lines, MAINCPU_NUM_SOURCES, &maincpu_last_opcode);
}

void run_cia(cia_rig &r, uint32_t cycles) {
  const uint32_t end = r.clk + cycles;
  while (r.clk < end) {
    r.clk++;
    alarm_queue_run_due(&r.queue, r.clk);
    if ((r.clk & 15) == 0) cia_register_read(&chip, CIA_ICR);
  }
  for (int reg = 0; reg < 16; reg++) cia_register_read(&chip, static_cast<uint32_t>(reg));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool ready = (set_up_main_cpu(), true);
  (void)ready;
  cia_rig &r = rig();
  const char *path = fuzz::input_file(data, size);
  if (!path) return 0;
  uint8_t major, minor;
  snap_file *file = snap_file_open(path, &major, &minor, "C64");
  if (!file) return 0;
  r.clk = 1000;
  cia_reset_state(&chip);
  if (cia_snapshot_load(&chip, file) == 0) run_cia(r, 300);
  via_rig &v = via_rig_get();
  v.clk = 1000;
  via_reset_state(&via_chip);
  if (via_snapshot_load(&via_chip, file) == 0) run_via(v, 300);
  maincpu_snapshot_load(file);
  interrupt_lines_setup(&maincpu_int_lines, MAINCPU_NUM_SOURCES, &maincpu_last_opcode);
  reu_snapshot_load(file);
  sid_snapshot_load(file);
  snap_file_close(file);
  return 0;
}
