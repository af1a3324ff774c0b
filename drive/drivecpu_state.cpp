// The drive CPUs' globals and the call records the drive chips, the machine
// and the monitor fill in.
#include "drive/drivecpu.h"

namespace {

const uint32_t no_main_clock = 0;

}  // namespace

uint32_t drivecpu_clock[DRIVE_COUNT];
drivecpu_state drivecpu_states[DRIVE_COUNT];
drivecpu_board_calls drivecpu_boards[DRIVE_COUNT];
drivecpu_machine_calls drivecpu_machine = {
    .main_clock = &no_main_clock,
    .main_int_lines = nullptr,
    .fill_power_on_ram = nullptr,
};
drivecpu_monitor_calls drivecpu_monitor;
