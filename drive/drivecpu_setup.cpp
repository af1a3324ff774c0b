// The drive CPU's lifecycle: the one-time set-up (clock guard, alarm queue,
// the chips' set-up), the reset requested by the machine reset, the type
// switch and the switch-off.
#include "drive/drivecpu.h"
#include "drive/drivecpu_internal.h"

namespace {

const char *const alarm_queue_names[DRIVE_COUNT] = {"DRIVE#8", "DRIVE#9"};

void setup(int drive) {
  drivecpu_state &s = drivecpu_states[drive];
  clock_guard_setup(&s.guard, &drivecpu_clock[drive], CLOCK_GUARD_LIMIT);
  alarm_queue_setup(&s.alarms, alarm_queue_names[drive]);
  interrupt_lines_setup(&s.int_lines, DRIVECPU_NUM_SOURCES, &s.opcode_info);
  interrupt_lines_set_clock(&s.int_lines, &drivecpu_clock[drive]);
  // Usable tables and window before the drive core first sets the type.
  if (drive == 0)
    drivecpu0_map_memory(drive_contexts[drive].type);
  else
    drivecpu1_map_memory(drive_contexts[drive].type);
  drivecpu_update_window(drive);
  for (const drivecpu_chip_slot &chip : drivecpu_boards[drive].chips)
    if (chip.setup) chip.setup();
}

}  // namespace

void drivecpu_reset_cpu(int drive) {
  drivecpu_state &s = drivecpu_states[drive];
  drivecpu_clock[drive] = 0;
  s.synced_main_clock = drivecpu_main_clock();
  s.overshoot = 0;
  const uint32_t monitor = s.int_lines.pending & PENDING_MONITOR;
  interrupt_lines_setup(&s.int_lines, DRIVECPU_NUM_SOURCES, &s.opcode_info);
  interrupt_request(&s.int_lines, monitor | PENDING_RESET);
}

void drivecpu_reset_chips(int drive) {
  for (const drivecpu_chip_slot &chip : drivecpu_boards[drive].chips)
    if (chip.reset) chip.reset();
}

void drivecpu0_setup() { setup(0); }
void drivecpu1_setup() { setup(1); }
void drivecpu0_reset() { drivecpu_reset_cpu(0); }
void drivecpu1_reset() { drivecpu_reset_cpu(1); }

void drivecpu0_switch_type(int type) {
  drivecpu0_map_memory(type);
  drivecpu_reset_cpu(0);
}
void drivecpu1_switch_type(int type) {
  drivecpu1_map_memory(type);
  drivecpu_reset_cpu(1);
}

void drivecpu0_on_disable() {}
void drivecpu1_on_disable() {}
