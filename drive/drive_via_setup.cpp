// The drives' four VIA instances: their state records and prefixed
// operations, their set-up on the drive CPUs and their place on the drive
// CPUs' boards.
#include "drive/drive.h"
#include "drive/drive_via.h"
#include "drive/drivecpu.h"

via_state via1d0_state, via1d1_state, via2d0_state, via2d1_state;

VIA_DEFINE_OPERATIONS(via1d0, via1d0_state)
VIA_DEFINE_OPERATIONS(via1d1, via1d1_state)
VIA_DEFINE_OPERATIONS(via2d0, via2d0_state)
VIA_DEFINE_OPERATIONS(via2d1, via2d1_state)

namespace {

// One instance: its name in the instance table, state, port code and operations.
struct instance_row {
  const char *name;
  via_state *state;
  int drive;
  drivecpu_chip chip;
  const via_hooks *hooks;
  alarm_callback timer1_alarm, timer2_alarm;
  void (*reset)();
  byte_reader read;
  byte_writer store;
};

const instance_row instances[] = {
    {.name = "VIA1D0",
     .state = &via1d0_state,
     .drive = 0,
     .chip = drivecpu_chip::via1,
     .hooks = &drive_bus_via_hooks,
     .timer1_alarm = via1d0_timer1_alarm,
     .timer2_alarm = via1d0_timer2_alarm,
     .reset = via1d0_reset_state,
     .read = via1d0_register_read,
     .store = via1d0_register_store},
    {.name = "VIA1D1",
     .state = &via1d1_state,
     .drive = 1,
     .chip = drivecpu_chip::via1,
     .hooks = &drive_bus_via_hooks,
     .timer1_alarm = via1d1_timer1_alarm,
     .timer2_alarm = via1d1_timer2_alarm,
     .reset = via1d1_reset_state,
     .read = via1d1_register_read,
     .store = via1d1_register_store},
    {.name = "VIA2D0",
     .state = &via2d0_state,
     .drive = 0,
     .chip = drivecpu_chip::via2,
     .hooks = &drive_disk_via_hooks,
     .timer1_alarm = via2d0_timer1_alarm,
     .timer2_alarm = via2d0_timer2_alarm,
     .reset = via2d0_reset_state,
     .read = via2d0_register_read,
     .store = via2d0_register_store},
    {.name = "VIA2D1",
     .state = &via2d1_state,
     .drive = 1,
     .chip = drivecpu_chip::via2,
     .hooks = &drive_disk_via_hooks,
     .timer1_alarm = via2d1_timer1_alarm,
     .timer2_alarm = via2d1_timer2_alarm,
     .reset = via2d1_reset_state,
     .read = via2d1_register_read,
     .store = via2d1_register_store},
};
constexpr int INSTANCES = sizeof instances / sizeof instances[0];

via_wiring wirings[INSTANCES];
bool set_up[INSTANCES] = {};

void (*const signal_lines[DRIVE_COUNT])(int, int) = {via1d0_signal_line, via1d1_signal_line};

// The instance on its drive's processor, once; false when that drive has none.
bool set_up_instance(int i) {
  if (set_up[i]) return true;
  const instance_row &row = instances[i];
  const drive_cpu_calls &cpu = drive_cpus[row.drive];
  if (!cpu.clock || !cpu.alarms || !cpu.guard || !cpu.int_lines) return false;
  const via_cpu on = {
      .clk = cpu.clock, .alarms = cpu.alarms, .guard = cpu.guard, .int_lines = cpu.int_lines};
  if (via_wiring_make(&wirings[i], row.name, on, *row.hooks, row.timer1_alarm, row.timer2_alarm) < 0)
    return false;
  via_setup(row.state, &wirings[i]);
  set_up[i] = true;
  return true;
}

}  // namespace

// The set-up slot stays empty: the instances are set up here, after the
// drive CPUs' own set-up.
void via1d0_setup() { set_up_instance(0); }
void via1d1_setup() { set_up_instance(1); }
void via2d0_setup() { set_up_instance(2); }
void via2d1_setup() { set_up_instance(3); }

void drive_vias_setup() {
  for (int i = 0; i < INSTANCES; i++) {
    const instance_row &row = instances[i];
    drivecpu_chip_slot &slot = drivecpu_boards[row.drive].chips[static_cast<int>(row.chip)];
    if (!set_up_instance(i)) {
      slot = drivecpu_chip_slot{};
      continue;
    }
    slot = drivecpu_chip_slot{.setup = nullptr, .reset = row.reset, .read = row.read, .store = row.store};
  }
}

// The bus VIAs are the table's first rows, in drive order.
void drive_via1_signal_line(int drive, int line, int level) {
  if (drive < 0 || drive >= DRIVE_COUNT || !set_up[drive]) return;
  signal_lines[drive](line, level);
}
