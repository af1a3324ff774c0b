// The main CPU loop: due alarms, the requests of the interrupt record (NMI, IRQ,
// trap, reset, monitor) at the instruction boundary, then one instruction through
// the instruction-set template, which advances maincpu_clock around every access.
#include "c64/c64.h"
#include "c64/maincpu.h"
#include "c64/mem.h"
#include "chips/cpu6502_core.h"
#include "core/log.h"
#include "core/ui_hooks.h"
#include "media/kernal_traps.h"

namespace {

// Working registers between runs of the loop (the loop holds them in locals).
cpu_registers work;

// The direct-fetch window: fetch_base + PC is the byte at PC for
// fetch_start <= PC < fetch_limit. The memory map rewrites base and limit when the
// configuration changes (for maincpu_window_pc, whose page fetch_start is).
const uint8_t *fetch_base = nullptr;
int32_t fetch_limit = -1;
uint32_t fetch_start = 0;

inline void new_window(uint32_t pc) {
  maincpu_window_pc = pc;
  fetch_start = pc & 0xFF00;
  c64mem_fetch_window_for(pc, &fetch_base, &fetch_limit);
}

void export_registers(const cpu_registers &r) {
  maincpu_pc = r.pc;
  maincpu_registers = r;
}

void import_registers(cpu_registers &r) {
  r = maincpu_registers;
  r.pc &= 0xFFFF;
  maincpu_pc = r.pc;
  new_window(r.pc);
}

bool brk_trap(cpu_registers *r);
void jam(cpu_registers *r);

struct maincpu_policy {
  static constexpr unsigned page_shift = 8;
  static constexpr bool zpx_rmw_reads_table = true;
  static constexpr bool sax_zpy_uses_table = true;
  static uint32_t &clk() { return maincpu_clock; }
  static byte_reader *read_table() { return c64mem_cur_read; }
  static byte_writer *write_table() { return c64mem_cur_write; }
  static uint8_t *ram() { return main_ram; }
  static void store_zero_page(uint32_t addr, uint8_t value) {
    maincpu_zero_page_store(addr, value);
  }
  static uint32_t &rmw_flag() { return maincpu_rmw_flag; }
  static uint32_t &opcode_info() { return maincpu_last_opcode; }
  static void sample_so(cpu_registers &) {}
  static void v_cleared() {}
  static void irq_unmasked() { maincpu_alarms.event_clk = 0; }
  // The slow roads work on a copy, so that the loop's registers never have their
  // address taken and stay in host registers.
  static bool brk_trap(cpu_registers &r) {
    cpu_registers t;
    cpu6502_copy_registers(t, r);
    if (!::brk_trap(&t)) return false;
    cpu6502_copy_registers(r, t);
    maincpu_alarms.event_clk = 0;
    return true;
  }
  static void jam(cpu_registers &r) {
    cpu_registers t;
    cpu6502_copy_registers(t, r);
    ::jam(&t);
    cpu6502_copy_registers(r, t);
    maincpu_alarms.event_clk = 0;
  }
  static void new_window(cpu_registers &r) { ::new_window(r.pc); }
};

using core = cpu6502<maincpu_policy>;

// Clears the interrupt record (keeping a monitor request), resets the chips and
// the tables and reads the RESET vector. A, X, Y, SP and the flags are kept.
void reset_sequence(cpu_registers *r, uint32_t start) {
  log_info(LOG_MAIN, "Main CPU: RESET.");
  if (maincpu_board.close_bus_channels) maincpu_board.close_bus_channels();
  uint32_t monitor = maincpu_int_lines.pending & PENDING_MONITOR;
  interrupt_lines_setup(&maincpu_int_lines, MAINCPU_NUM_SOURCES, &maincpu_last_opcode);
  maincpu_int_lines.pending |= monitor;
  maincpu_clock = 6;
  if (maincpu_board.reset_devices) maincpu_board.reset_devices();
  if (maincpu_board.datasette_reset) maincpu_board.datasette_reset();
  if (maincpu_board.build_tables) maincpu_board.build_tables();
  if (start != 0) {
    r->pc = start & 0xFFFF;
  } else {
    uint32_t hi = c64mem_cur_read[0xFF](0xFFFD);
    uint32_t lo = c64mem_cur_read[0xFF](0xFFFC);
    r->pc = lo | (hi << 8);
  }
  maincpu_pc = r->pc;
  new_window(r->pc);
}

// BRK after its 7 cycles: a Kernal trap installed at its address runs instead.
bool brk_trap(cpu_registers *r) {
  export_registers(*r);
  if (maincpu_board.kernal_trap_allowed == nullptr ||
      !maincpu_board.kernal_trap_allowed(r->pc & 0xFFFF))
    return false;
  if (kernal_trap_dispatch() != 0) return false;
  import_registers(*r);
  return true;
}

// A JAM whose reset leads straight back to it (a Kernal or a cartridge cold
// start that jams) would reset the machine for ever, each reset rewinding the
// clock before a frame could end. When the JAM just answered with a reset comes
// again less than a second after that reset, the CPU stays halted on it
// instead: said once, and from then on each pass at that JAM only advances the
// clock, so that the chips, the frames and the host go on. The halt ends when
// the clock is rewound (a reset or a snapshot from outside) or the CPU meets
// another JAM.
constexpr uint32_t JAM_LOOP_CYCLES = C64_PAL_CYCLES_PER_SECOND;
constexpr uint32_t NO_JAM = 0x10000;  // above every address
uint32_t answered_jam_pc = NO_JAM;
uint32_t halted_jam_pc = NO_JAM;
uint32_t halted_jam_clock = 0;

void jam(cpu_registers *r) {
  const uint32_t pc = r->pc & 0xFFFF;
  if (pc == halted_jam_pc && maincpu_clock >= halted_jam_clock) {
    halted_jam_clock = ++maincpu_clock;
    return;
  }
  halted_jam_pc = NO_JAM;
  export_registers(*r);
  if (pc == answered_jam_pc && maincpu_clock < JAM_LOOP_CYCLES) {
    log_warn(LOG_MAIN, "Main CPU: JAM at $%04X again right after the reset: the CPU stays halted.",
             static_cast<unsigned>(pc));
    halted_jam_pc = pc;
    halted_jam_clock = ++maincpu_clock;
    return;
  }
  answered_jam_pc = NO_JAM;
  switch (ui_report_jam("   Main CPU: JAM at $%04X   ", static_cast<unsigned>(pc))) {
    case UI_JAM_POWER_UP:
      if (maincpu_board.fill_power_on_ram) maincpu_board.fill_power_on_ram();
      [[fallthrough]];
    case UI_JAM_RESET:
      answered_jam_pc = pc;
      maincpu_int_lines.pending &= ~PENDING_RESET;
      reset_sequence(r, 0);
      break;
    case UI_JAM_MONITOR:
      if (maincpu_monitor.set_caller_space) maincpu_monitor.set_caller_space(1);
      if (maincpu_monitor.enter) maincpu_monitor.enter(r->pc & 0xFFFF);
      import_registers(*r);
      break;
    default:
      maincpu_clock += 1;
      break;
  }
}

// The monitor's mode word of the computer: bit 0 break and trace points,
// bit 1 watchpoints, bit 2 stepping.
constexpr uint32_t MONITOR_MODE_BREAK = 0x01;
constexpr uint32_t MONITOR_MODE_WATCH = 0x02;
constexpr uint32_t MONITOR_MODE_STEP = 0x04;
constexpr int MONITOR_SPACE = 1;

// The mode word is read again before the step and the watch checks: a step
// command given at a breakpoint of this pass is counted from this instruction.
void monitor_check(cpu_registers &r) {
  const maincpu_monitor_calls &m = maincpu_monitor;
  auto mode = [&m] { return m.space_mode ? m.space_mode(MONITOR_SPACE) : 0; };
  if (m.set_caller_space) m.set_caller_space(MONITOR_SPACE);
  if (m.take_reg_change && m.take_reg_change(MONITOR_SPACE)) import_registers(r);
  if (mode() != 0) export_registers(r);
  if ((mode() & MONITOR_MODE_BREAK) && m.match_checkpoints &&
      m.match_checkpoints(MONITOR_SPACE, r.pc & 0xFFFF)) {
    if (m.enter) m.enter(r.pc & 0xFFFF);
    import_registers(r);
  }
  if ((mode() & MONITOR_MODE_STEP) && m.step_tick) {
    m.step_tick(r.pc & 0xFFFF);
    import_registers(r);
  }
  if ((mode() & MONITOR_MODE_WATCH) && m.handle_watch_hits) {
    m.handle_watch_hits(r.pc & 0xFFFF);
    import_registers(r);
  }
}

// The pending work of a pass (interrupts, traps, reset, monitor), taken only
// while the pending word is not 0; on the registers in work.
__attribute__((noinline)) void serve_pending() {
  cpu_registers &r = work;
  interrupt_lines &lines = maincpu_int_lines;
  uint32_t s = lines.pending;
  uint32_t delay = (maincpu_last_opcode & CPU_OPINFO_BRANCH_DELAY) ? 3 : 2;
  if ((s & PENDING_NMI) && maincpu_clock >= lines.nmi_clk + delay) {
    lines.pending &= ~PENDING_NMI;
    core::interrupt(r, 0xFFFA);
  } else if ((s & PENDING_IRQ) && (!(r.p & CPU_FLAG_I) || (maincpu_last_opcode & CPU_OPINFO_SEI)) &&
             maincpu_clock >= lines.irq_clk + delay && !(maincpu_last_opcode & CPU_OPINFO_CLI)) {
    // The IRQ is a level: PENDING_IRQ stays while a source holds it.
    core::interrupt(r, 0xFFFE);
  }
  if (s & PENDING_TRAP) {
    // Each trap sees the registers the one before it left.
    interrupt_trap traps[INTERRUPT_TRAP_QUEUE];
    const int count = interrupt_take_traps(&lines, traps);
    for (int i = 0; i < count; i++) {
      export_registers(r);
      if (traps[i].callback) traps[i].callback(static_cast<uint16_t>(r.pc), traps[i].data);
      import_registers(r);
    }
    if (lines.pending & PENDING_RESET) s |= PENDING_RESET;
  }
  if (s & PENDING_RESET) {
    lines.pending &= ~PENDING_RESET;
    reset_sequence(&r, 0);
  }
  if (s & PENDING_MONITOR) monitor_check(r);
  alarm_queue_run_due(&maincpu_alarms, maincpu_clock);
}

// Once the clock has reached the next-event clock: the due alarms and the
// pending requests, on the registers in work; then the next-event clock again.
__attribute__((noinline)) void look_at_events() {
  alarm_queue_run_due(&maincpu_alarms, maincpu_clock);
  if (cpu6502_pending_work(maincpu_int_lines.pending, work, maincpu_last_opcode)) serve_pending();
  maincpu_alarms.event_clk =
      cpu6502_pending_work(maincpu_int_lines.pending, work, maincpu_last_opcode)
          ? 0
          : maincpu_alarms.next_clk;
}

// The three bytes at pc through the read handlers, out of the loop's line.
__attribute__((noinline)) uint32_t fetch_through_handlers(uint32_t pc) {
  byte_reader *rd = c64mem_cur_read;
  const uint32_t op = rd[pc >> 8](pc);
  const uint32_t lo = rd[(pc + 1) >> 8]((pc + 1) & 0xFFFF);
  const uint32_t hi = rd[(pc + 2) >> 8]((pc + 2) & 0xFFFF);
  return op | (lo << 8) | (hi << 16);
}

// A pass up to its instruction: the due alarms, the pending requests, the fetch.
CPU6502_ALWAYS_INLINE void begin_pass(cpu_registers &r, uint8_t &op, uint8_t &lo, uint8_t &hi) {
  if (maincpu_clock >= maincpu_alarms.event_clk) {
    cpu6502_copy_registers(work, r);
    look_at_events();
    cpu6502_copy_registers(r, work);
  }

  uint32_t pc = r.pc;
  maincpu_pc = pc;
  if (pc < fetch_start || static_cast<int32_t>(pc) >= fetch_limit) {
    // Outside the window (a branch below its page, the end of its stretch, or a
    // page that is never fetched directly): try the window of this page.
    new_window(pc);
  }
  if (pc >= fetch_start && static_cast<int32_t>(pc) < fetch_limit) {
    const uint8_t *p = fetch_base + pc;
    op = p[0];
    lo = p[1];
    hi = p[2];
  } else {
    const uint32_t bytes = fetch_through_handlers(pc);
    op = static_cast<uint8_t>(bytes);
    lo = static_cast<uint8_t>(bytes >> 8);
    hi = static_cast<uint8_t>(bytes >> 16);
  }
  maincpu_last_opcode = op;
}

// The bounds of a run of the loop: while the clock is below stop_clk, or a
// number of passes.
struct clock_bound {
  uint32_t stop_clk;
  CPU6502_ALWAYS_INLINE bool more() const { return maincpu_clock < stop_clk; }
};
struct pass_bound {
  uint32_t passes;
  CPU6502_ALWAYS_INLINE bool more() { return passes-- != 0; }
};

template <class Bound>
CPU6502_LOOP void run_loop(Bound bound) {
  // Whatever happened since the last run is looked at first.
  maincpu_int_lines.event_clk = &maincpu_alarms.event_clk;
  maincpu_alarms.event_clk = 0;
  cpu_registers r;
  cpu6502_copy_registers(r, work);
  uint8_t op, lo, hi;
  while (bound.more()) {
    begin_pass(r, op, lo, hi);
    core::step(r, op, lo, hi);
  }
  cpu6502_copy_registers(work, r);
  maincpu_pc = r.pc;
}

}  // namespace

void maincpu_start(uint32_t start) {
  work = cpu_registers{};
  maincpu_pc = 0;
  c64mem_link_fetch_window(&fetch_base, &fetch_limit);
  reset_sequence(&work, start);
  log_info(LOG_MAIN, "Main CPU: starting at $%04X.", static_cast<unsigned>(work.pc));
}

void maincpu_run(uint32_t start) {
  maincpu_start(start);
  for (;;) run_loop(pass_bound{.passes = 0xFFFFFFFFu});
}

void maincpu_execute(uint32_t stop_clk) {
  run_loop(clock_bound{.stop_clk = stop_clk});
}

void maincpu_step() { run_loop(pass_bound{.passes = 1}); }

void maincpu_export_registers() { export_registers(work); }

void maincpu_import_registers() { import_registers(work); }
