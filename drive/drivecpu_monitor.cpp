// The monitor's link to each drive CPU: the shared registers, interrupt record
// and clock, and memory through the active map (no banks; the quiet read is
// an ordinary read, so chip registers keep their read side effects).
#include "core/cpu_monitor.h"
#include "drive/drivecpu.h"

namespace {

monitor_cpu_link links[DRIVE_COUNT] = {
    {.registers = &drivecpu_states[0].registers,
     .int_lines = &drivecpu_states[0].int_lines,
     .clock = &drivecpu_clock[0],
     .bank = 0,
     .bank_names = nullptr,
     .bank_number = nullptr,
     .read = drivecpu0_monitor_read,
     .read_quiet = drivecpu0_monitor_read_quiet,
     .store = drivecpu0_monitor_store,
     .set_watch_mode = drivecpu0_set_watch_mode,
     .pc_changed = drivecpu0_update_pc_bank},
    {.registers = &drivecpu_states[1].registers,
     .int_lines = &drivecpu_states[1].int_lines,
     .clock = &drivecpu_clock[1],
     .bank = 0,
     .bank_names = nullptr,
     .bank_number = nullptr,
     .read = drivecpu1_monitor_read,
     .read_quiet = drivecpu1_monitor_read_quiet,
     .store = drivecpu1_monitor_store,
     .set_watch_mode = drivecpu1_set_watch_mode,
     .pc_changed = drivecpu1_update_pc_bank},
};

}  // namespace

uint8_t drivecpu0_monitor_read(int, uint32_t addr) { return drivecpu0_mem_read(addr); }
uint8_t drivecpu1_monitor_read(int, uint32_t addr) { return drivecpu1_mem_read(addr); }
uint8_t drivecpu0_monitor_read_quiet(int, uint32_t addr) { return drivecpu0_mem_read(addr); }
uint8_t drivecpu1_monitor_read_quiet(int, uint32_t addr) { return drivecpu1_mem_read(addr); }
void drivecpu0_monitor_store(int, uint32_t addr, uint8_t value) { drivecpu0_mem_store(addr, value); }
void drivecpu1_monitor_store(int, uint32_t addr, uint8_t value) { drivecpu1_mem_store(addr, value); }

monitor_cpu_link *drivecpu0_monitor_link() { return &links[0]; }
monitor_cpu_link *drivecpu1_monitor_link() { return &links[1]; }
