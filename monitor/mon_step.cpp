// Stepping: step, next and return, counted by the CPU loop of the caller space
// before each instruction while the space's step bit is set.
#include "monitor/mon_asm.h"
#include "monitor/mon_core.h"

namespace {

constexpr uint8_t OPCODE_JSR = 0x20;
constexpr uint8_t OPCODE_RTS = 0x60;
constexpr uint8_t OPCODE_RTI = 0x40;

// The monitor was opened by a breakpoint of this space before the step check
// of the same pass, which therefore still counts the instruction at the PC.
int opened_by_break_space = 0;
int break_stop_space = 0;  // set by the walk, taken by mon_enter
// The next tick is the one of the pass that opened the monitor, at the JSR
// that "next" has counted already.
int skip_tick = 0;

uint8_t opcode_at_pc() {
  const int space = mon_state.caller_space;
  return mon_read(space, static_cast<uint32_t>(mon_get_register(space, MON_REG_PC)));
}

void start_stepping() {
  mon_state.exit_request = MON_EXIT_CLOSE;
  mon_space_mode_set(mon_state.caller_space, MON_MODE_STEP);
}

}  // namespace

void mon_note_break_stop(int space) { break_stop_space = space; }

void mon_note_enter() {
  opened_by_break_space = break_stop_space;
  break_stop_space = 0;
}

void mon_step(int count) {
  if (count == -1) count = 1;
  else mon_out("Stepping through the next %d instruction(s).\n", count);
  mon_state.step_count = count;
  mon_state.call_depth = 0;
  mon_state.next_flag = 0;
  skip_tick = 0;
  start_stepping();
}

void mon_next(int count) {
  if (count == -1) count = 1;
  else mon_out("Nexting through the next %d instruction(s).\n", count);
  mon_state.step_count = count;
  const bool at_jsr = opcode_at_pc() == OPCODE_JSR;
  mon_state.call_depth = at_jsr ? 1 : 0;
  mon_state.next_flag = 1;
  // Counted here: the tick of this same pass must not count the JSR again.
  skip_tick = at_jsr && opened_by_break_space == mon_state.caller_space;
  start_stepping();
}

void mon_return() {
  mon_state.step_count = 1;
  mon_state.call_depth = 1;
  skip_tick = 0;
  start_stepping();
}

void mon_step_tick(uint32_t pc) {
  if (skip_tick) {
    skip_tick = 0;
    return;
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
