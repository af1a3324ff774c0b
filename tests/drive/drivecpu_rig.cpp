/*
 * Puts both drive CPU instances into one known state and runs them on request. The constructor
 * resets the shared globals, wires the machine and monitor callbacks and prepares both drives; the
 * destructor unhooks them. A test places code, sets the PC and then advances with step or run_to,
 * which both end in the instance's execute. The state is global, so hooks and clocks must be set
 * after a Rig is built, and a second Rig resets what the first one set.
 */
#include "drivecpu_rig.h"

#include <algorithm>
#include <cstring>

#include "monitor/mon_watch.h"

namespace drivecpu_test {

// The initializers are positional and must follow the member order of instance_ops. Several
// entries share a signature, so swapping two of them would still compile.
const instance_ops ops[DRIVE_COUNT] = {
    {drivecpu0_execute, drivecpu0_build_sync_tables, drivecpu0_skip_stale_cycles,
     drivecpu0_align_clock, drivecpu0_rebase_main_clock, drivecpu0_map_memory,
     drivecpu0_set_watch_mode, drivecpu0_mem_read, drivecpu0_mem_store, drivecpu0_reset,
     drivecpu0_switch_type, drivecpu0_snapshot_save, drivecpu0_snapshot_load,
     drivecpu0_update_pc_bank, drivecpu0_monitor_link},
    {drivecpu1_execute, drivecpu1_build_sync_tables, drivecpu1_skip_stale_cycles,
     drivecpu1_align_clock, drivecpu1_rebase_main_clock, drivecpu1_map_memory,
     drivecpu1_set_watch_mode, drivecpu1_mem_read, drivecpu1_mem_store, drivecpu1_reset,
     drivecpu1_switch_type, drivecpu1_snapshot_save, drivecpu1_snapshot_load,
     drivecpu1_update_pc_bank, drivecpu1_monitor_link},
};

uint32_t main_clock = 0;
interrupt_lines main_lines;
int power_on_fills = 0;

namespace {

bool set_up = false;
// Gives the drives a valid main clock to point at once the destructor has run.
const uint32_t parked_main_clock = 0;

void count_power_on_fill() { power_on_fills++; }

}  // namespace

Rig::Rig() {
  drivecpu_boards[0] = drivecpu_board_calls{};
  drivecpu_boards[1] = drivecpu_board_calls{};
  if (!set_up) {
    // Once per process: the queues and guards live as long as the program.
    drivecpu0_setup();
    drivecpu1_setup();
    set_up = true;
  }
  main_clock = 0;
  main_lines = interrupt_lines{};
  power_on_fills = 0;
  drivecpu_machine = {.main_clock = &main_clock,
                      .main_int_lines = &main_lines,
                      .fill_power_on_ram = count_power_on_fill};
  // The watching handlers report to the monitor's queues, as the machine's set-up links them.
  drivecpu_monitor = drivecpu_monitor_calls{.queue_load_hit = mon_queue_load_hit,
                                            .queue_store_hit = mon_queue_store_hit,
                                            .has_watchpoints = mon_has_watchpoints};
  for (int d = 0; d < DRIVE_COUNT; d++) {
    drive_context &c = drive_contexts[d];
    c.led = 0;
    c.enabled = 1;
    c.type = DRIVE_TYPE_1541;
    c.idle_method = DRIVE_IDLE_NONE;
    c.byte_ready = 0;
    c.byte_ready_bits = 0;
    c.clk_mult = 1;
    c.log = LOG_MAIN;
    // Code that runs past its loaded bytes goes on through NOPs, and a vector that no test loads
    // reads $EAEA.
    std::fill(std::begin(c.rom), std::end(c.rom), OP_NOP);
    drivecpu_state &s = drivecpu_states[d];
    std::memset(s.ram, 0, sizeof s.ram);
    // The flags N and Z are kept as values: bit 7 of n is N, and a nonzero z means Z is clear.
    s.registers = cpu_registers{.pc = 0, .a = 0, .x = 0, .y = 0, .sp = 0xFF, .p = 0, .n = 0, .z = 1};
    s.opcode_info = 0;
    s.rmw_pending = 0;
    s.synced_main_clock = 0;
    s.frac_accum = 0;
    s.overshoot = 0;
    interrupt_lines_setup(&s.int_lines, DRIVECPU_NUM_SOURCES, &s.opcode_info);
    drivecpu_clock[d] = 0;
    ops[d].build_sync_tables(PAL_FACTOR);
    ops[d].map_memory(c.type);
    // Comes after map_memory, so that the fetch window is chosen from the map just built.
    set_pc(d, 0xC000);
  }
  for (int space = 0; space < MON_SPACES; space++) {
    mon_load_queue[space].count = 0;
    mon_store_queue[space].count = 0;
  }
}

Rig::~Rig() {
  drivecpu_machine = {.main_clock = &parked_main_clock, .main_int_lines = nullptr,
                      .fill_power_on_ram = nullptr};
  drivecpu_monitor = drivecpu_monitor_calls{};
  drivecpu_boards[0] = drivecpu_board_calls{};
  drivecpu_boards[1] = drivecpu_board_calls{};
}

void Rig::load(int drive, uint32_t addr, std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) {
    // Wraps per byte: three bytes at $FFFE go to $FFFE, $FFFF and RAM $0000.
    addr &= 0xFFFF;
    if (addr < DRIVE_ROM_START)
      drivecpu_states[drive].ram[addr & DRIVECPU_RAM_MASK] = b;
    else
      drive_contexts[drive].rom[addr - DRIVE_ROM_START] = b;
    addr++;
  }
}

void Rig::set_pc(int drive, uint32_t pc) {
  drivecpu_states[drive].registers.pc = pc;
  ops[drive].update_pc_bank();
}

void Rig::set_type(int drive, int32_t type) {
  drive_contexts[drive].type = type;
  ops[drive].map_memory(type);
}

void Rig::step(int drive) {
  drivecpu_state &s = drivecpu_states[drive];
  // One main cycle is now one drive cycle, and with no overshoot or fraction left exactly one
  // cycle is due. A NOP from clock 0 passes the stop at 1 and ends at 2; the surplus is cleared by
  // the next step.
  ops[drive].build_sync_tables(UNIT_FACTOR);
  s.overshoot = 0;
  s.frac_accum = 0;
  run_to(drive, s.synced_main_clock + 1);
}

void Rig::run_to(int drive, uint32_t target) {
  main_clock = target;
  ops[drive].execute(target);
}

}  // namespace drivecpu_test
