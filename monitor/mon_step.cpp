// Stepping: step, next and return, counted by the CPU loop of the caller space
// before each instruction while the space's step bit is set.
#include "monitor/mon.h"
#include "monitor/mon_asm.h"
#include "monitor/mon_core.h"

namespace {

constexpr uint8_t OPCODE_JSR = 0x20;
constexpr uint8_t OPCODE_RTS = 0x60;
constexpr uint8_t OPCODE_RTI = 0x40;

// A step or next starts at an instruction that is not run yet. When the loop's
// step check follows in the same pass (the monitor was opened by a breakpoint,
// or by a trap while the loop had the monitor bit), its tick comes at that
// same pc and the same clock, which every instruction advances: that tick is
// not counted. "next" at a JSR counts that JSR at once: it starts at depth 1.
struct start_instruction {
  int armed;
  uint32_t pc;
  uint32_t clock;
};
start_instruction started = {};

uint32_t caller_clock() {
  const monitor_cpu_link *link = mon_space_link(mon_state.caller_space);
  return link && link->clock ? *link->clock : 0;
}

uint8_t opcode_at_pc() {
  const int space = mon_state.caller_space;
  return mon_read(space, static_cast<uint32_t>(mon_get_register(space, MON_REG_PC)));
}

// Arms the skip of a same-pass tick at the instruction the stepping starts at.
void note_start() {
  const int space = mon_state.caller_space;
  started = start_instruction{.armed = 1,
                              .pc = static_cast<uint32_t>(mon_get_register(space, MON_REG_PC)) &
                                    MON_LOCATION_MASK,
                              .clock = caller_clock()};
}

void start_stepping() {
  mon_state.exit_request = MON_EXIT_CLOSE;
  mon_space_mode_set(mon_state.caller_space, MON_MODE_STEP);
}

}  // namespace

void mon_step(int count) {
  if (count == -1) count = 1;
  else mon_out("Stepping through the next %d instruction(s).\n", count);
  mon_state.step_count = count;
  mon_state.call_depth = 0;
  mon_state.next_flag = 0;
  note_start();
  start_stepping();
}

void mon_next(int count) {
  if (count == -1) count = 1;
  else mon_out("Nexting through the next %d instruction(s).\n", count);
  mon_state.step_count = count;
  const bool at_jsr = opcode_at_pc() == OPCODE_JSR;
  mon_state.call_depth = at_jsr ? 1 : 0;
  mon_state.next_flag = 1;
  note_start();
  start_stepping();
}

void mon_return() {
  mon_state.step_count = 1;
  mon_state.call_depth = 1;
  // The same-pass tick counts the instruction return starts at: an RTS there
  // brings the depth to 0 (it never counts a step at depth 1).
  started.armed = 0;
  start_stepping();
}

void mon_step_tick(uint32_t pc) {
  if (started.armed) {
    started.armed = 0;
    if ((pc & MON_LOCATION_MASK) == started.pc && caller_clock() == started.clock) return;
  }
  if (mon_state.step_count == 0) return;
  if (mon_state.call_depth == 0) mon_state.step_count--;
  const uint8_t opcode = opcode_at_pc();
  if (opcode == OPCODE_JSR) mon_state.call_depth++;
  // A return out of the routine the stepping began in leaves the depth at 0:
  // below it the step count would never run again.
  else if ((opcode == OPCODE_RTS || opcode == OPCODE_RTI) && mon_state.call_depth > 0)
    mon_state.call_depth--;
  if (mon_state.step_count > 0) return;
  const int space = mon_state.caller_space;
  mon_space_mode_clear(space, MON_MODE_STEP);
  mon_disassemble_line(mon_addr_make(space, pc));
  mon_enter(pc);
}
