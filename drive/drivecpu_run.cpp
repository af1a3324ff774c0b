// The drive CPU loop: the catch-up to a main-clock value in chunks of at most
// 4096 main cycles, each converted to drive cycles through the sync tables;
// one pass serves the due alarms and the pending requests (NMI, IRQ, trap,
// RESET, monitor), then fetches three bytes (from the direct-fetch window or
// through the read table) and executes one instruction of the template. The
// drive's own points: the byte-ready line on V, the idle and job traps on BRK
// and the JAM dialog.
#include "chips/cpu6502_core.h"
#include "core/log.h"
#include "core/ui_hooks.h"
#include "drive/drivecpu.h"
#include "drive/drivecpu_internal.h"

namespace {

constexpr uint32_t ADDRESS_MASK = 0xFFFF;
constexpr uint32_t FRACTION_ONE = 0x10000;  // one drive cycle in the 16-bit fraction

// The stale-lag rule: a drive more than this many main cycles behind drops the
// lag, unless its clock is still this low (shortly after a reset).
constexpr uint32_t STALE_LAG = 0xFFFFFF;
constexpr uint32_t STALE_MIN_DRIVE_CLOCK = 934639;

constexpr uint32_t RESET_DRIVE_CLOCK = 6;
constexpr uint32_t VECTOR_NMI = 0xFFFA;
constexpr uint32_t VECTOR_RESET = 0xFFFC;
constexpr uint32_t VECTOR_IRQ = 0xFFFE;

// BRK traps patched into the DOS ROMs.
constexpr uint32_t IDLE_TRAP_PC = 0xEC9B;    // the 1541's idle loop
constexpr uint32_t IDLE_RESUME_PC = 0xEBFF;
constexpr uint32_t JOB_TRAP_PC = 0xC0BE;     // the 1581's job loop
constexpr uint32_t JOB_RESUME_PC = 0xC197;
constexpr uint32_t JAM_RESET_PC = 0xEAA0;    // the DOS reset entry

// The direct-fetch windows: RAM for PC $0000-$1FFF, the ROM copy for $8000-$FFFF.
constexpr uint32_t RAM_WINDOW_END = 0x2000;
constexpr int32_t RAM_WINDOW_LIMIT = 0x07FD;
constexpr int32_t ROM_WINDOW_LIMIT = 0xFFFD;
constexpr int32_t NO_WINDOW = -1;

// Bits of a memory space's monitor mode word.
constexpr uint32_t MON_MODE_CHECKPOINTS = 0x01;
constexpr uint32_t MON_MODE_WATCHPOINTS = 0x02;
constexpr uint32_t MON_MODE_STEPPING = 0x04;


void update_window(int drive) {
  drivecpu_state &s = drivecpu_states[drive];
  const uint32_t pc = s.registers.pc & ADDRESS_MASK;
  if (pc < RAM_WINDOW_END) {
    s.pc_bank_base = s.ram;
    s.pc_bank_first = 0;
    s.pc_bank_limit = RAM_WINDOW_LIMIT;
  } else if (pc < DRIVE_ROM_START) {
    s.pc_bank_base = nullptr;
    s.pc_bank_first = 0;
    s.pc_bank_limit = NO_WINDOW;
  } else {
    s.pc_bank_base = drive_contexts[drive].rom;
    s.pc_bank_first = DRIVE_ROM_START;
    s.pc_bank_limit = ROM_WINDOW_LIMIT;
  }
}

const char *model_name(int32_t type) {
  switch (type) {
    case DRIVE_TYPE_1541: return "  1541";
    case DRIVE_TYPE_1541II: return "1541-II";
    case DRIVE_TYPE_1571: return "  1571";
    case DRIVE_TYPE_1581: return "  1581";
    case DRIVE_TYPE_2031: return "  2031";
    default: return "  Drive";
  }
}

void request_machine_reset() {
  if (drivecpu_machine.main_int_lines) interrupt_request(drivecpu_machine.main_int_lines, PENDING_RESET);
}

// The JAM dialog; the registers are those of drivecpu_states[drive].
void handle_jam(int drive) {
  drivecpu_state &s = drivecpu_states[drive];
  const uint32_t pc = s.registers.pc & ADDRESS_MASK;
  switch (ui_report_jam("%s CPU: JAM at $%04X  ", model_name(drive_contexts[drive].type),
                        static_cast<unsigned>(pc))) {
    case UI_JAM_POWER_UP:
      if (drivecpu_machine.fill_power_on_ram) drivecpu_machine.fill_power_on_ram();
      [[fallthrough]];
    case UI_JAM_RESET:
      s.registers.pc = JAM_RESET_PC;
      update_window(drive);
      request_machine_reset();
      break;
    case UI_JAM_MONITOR:
      if (drivecpu_monitor.set_caller_space)
        drivecpu_monitor.set_caller_space(drivecpu_monitor_space(drive));
      if (drivecpu_monitor.enter) drivecpu_monitor.enter(pc);
      break;
    default:
      drivecpu_clock[drive] += 1;
      break;
  }
}

// The BRK traps, after the 7 cycles of BRK; false for an ordinary BRK.
bool brk_trap(int drive, cpu_registers &r) {
  const uint32_t pc = r.pc & ADDRESS_MASK;
  drivecpu_state &s = drivecpu_states[drive];
  if (pc == IDLE_TRAP_PC) {
    r.pc = IDLE_RESUME_PC;
    s.registers = r;
    update_window(drive);
    // Trap idle: the drive sleeps until its next alarm. With no alarm
    // pending, or one already due, the clock stays where it is.
    if (drive_contexts[drive].idle_method == DRIVE_IDLE_TRAP_IDLE && s.alarms.next_idx >= 0 &&
        s.alarms.next_clk > drivecpu_clock[drive])
      drivecpu_clock[drive] = s.alarms.next_clk;
    return true;
  }
  if (pc == JOB_TRAP_PC) {
    r.pc = JOB_RESUME_PC;
    s.registers = r;
    update_window(drive);
    if (drivecpu_boards[drive].job_trap) drivecpu_boards[drive].job_trap(drive);
    r = s.registers;
    return true;
  }
  return false;
}

template <int N>
struct drive_policy {
  static drivecpu_state &state() { return drivecpu_states[N]; }
  static constexpr unsigned page_shift = DRIVECPU_PAGE_SHIFT;
  // Zero-page reads and stores go straight to RAM.
  static constexpr bool zpx_rmw_reads_table = false;
  static constexpr bool sax_zpy_uses_table = false;
  static uint32_t &clk() { return drivecpu_clock[N]; }
  static byte_reader *read_table() { return state().read_tab; }
  static byte_writer *write_table() { return state().store_tab; }
  static uint8_t *ram() { return state().ram; }
  static void store_zero_page(uint32_t addr, uint8_t value) { state().ram[addr] = value; }
  static uint32_t &rmw_flag() { return state().rmw_pending; }
  static uint32_t &opcode_info() { return state().opcode_info; }
  // The SO input: a byte under the head sets V while the disk turns.
  static void sample_so(cpu_registers &r) {
    drive_context &d = drive_contexts[N];
    if (d.byte_ready_bits != DRIVE_BYTE_READY_ACTIVE) return;
    if (drivecpu_boards[N].spin_disk) drivecpu_boards[N].spin_disk(&d);
    if (d.byte_ready) r.p |= CPU_FLAG_V;
  }
  static void v_cleared() { drive_contexts[N].byte_ready = 0; }
  static void irq_unmasked() { state().alarms.event_clk = 0; }
  // The slow roads work on a copy, so that the loop's registers never have their
  // address taken.
  static bool brk_trap(cpu_registers &r) {
    cpu_registers t;
    cpu6502_copy_registers(t, r);
    if (!::brk_trap(N, t)) return false;
    cpu6502_copy_registers(r, t);
    state().alarms.event_clk = 0;
    return true;
  }
  static void jam(cpu_registers &r) {
    cpu6502_copy_registers(state().registers, r);
    handle_jam(N);
    cpu6502_copy_registers(r, state().registers);
    state().alarms.event_clk = 0;
  }
  static void new_window(cpu_registers &r) {
    state().registers.pc = r.pc;
    update_window(N);
  }
};

template <int N>
void serve_monitor() {
  const drivecpu_monitor_calls &m = drivecpu_monitor;
  const int space = drivecpu_monitor_space(N);
  const cpu_registers &r = drivecpu_states[N].registers;
  if (m.set_caller_space) m.set_caller_space(space);
  if (m.take_reg_change) m.take_reg_change(space);  // the registers are shared: nothing to reload
  if (!m.space_mode) return;
  if ((m.space_mode(space) & MON_MODE_CHECKPOINTS) && m.match_checkpoints &&
      m.match_checkpoints(space, r.pc & ADDRESS_MASK) && m.enter)
    m.enter(r.pc & ADDRESS_MASK);
  const uint32_t mode = m.space_mode(space);
  if ((mode & MON_MODE_STEPPING) && m.step_tick) m.step_tick(r.pc & ADDRESS_MASK);
  if ((mode & MON_MODE_WATCHPOINTS) && m.handle_watch_hits) m.handle_watch_hits(r.pc & ADDRESS_MASK);
}

// The pending requests of a pass, on drivecpu_states[N].registers.
template <int N>
__attribute__((noinline)) void serve_pending() {
  using core = cpu6502<drive_policy<N>>;
  drivecpu_state &s = drivecpu_states[N];
  uint32_t &clk = drivecpu_clock[N];
  interrupt_lines &lines = s.int_lines;
  uint32_t pending = lines.pending;
  const uint32_t delay = (s.opcode_info & CPU_OPINFO_BRANCH_DELAY) ? 3 : 2;
  if ((pending & PENDING_NMI) && clk >= lines.nmi_clk + delay) {
    lines.pending &= ~PENDING_NMI;
    core::interrupt(s.registers, VECTOR_NMI);
  } else if ((pending & PENDING_IRQ) &&
             (!(s.registers.p & CPU_FLAG_I) || (s.opcode_info & CPU_OPINFO_SEI)) &&
             clk >= lines.irq_clk + delay && !(s.opcode_info & CPU_OPINFO_CLI)) {
    // The IRQ is a level: PENDING_IRQ stays while a source holds it.
    core::interrupt(s.registers, VECTOR_IRQ);
  }
  if (pending & PENDING_TRAP) {
    interrupt_trap traps[INTERRUPT_TRAP_QUEUE];
    const int count = interrupt_take_traps(&lines, traps);
    for (int i = 0; i < count; i++)
      if (traps[i].callback)
        traps[i].callback(static_cast<uint16_t>(s.registers.pc & ADDRESS_MASK), traps[i].data);
    if (lines.pending & PENDING_RESET) pending |= PENDING_RESET;
  }
  if (pending & PENDING_RESET) {
    log_info(drive_contexts[N].log, "RESET.");
    const uint32_t monitor = lines.pending & PENDING_MONITOR;
    interrupt_lines_setup(&lines, DRIVECPU_NUM_SOURCES, &s.opcode_info);
    clk = RESET_DRIVE_CLOCK;
    drivecpu_reset_chips(N);
    lines.pending |= monitor;
    const uint32_t lo = s.read_tab[VECTOR_RESET >> DRIVECPU_PAGE_SHIFT](VECTOR_RESET);
    const uint32_t hi = s.read_tab[(VECTOR_RESET + 1) >> DRIVECPU_PAGE_SHIFT](VECTOR_RESET + 1);
    s.registers.pc = lo | (hi << 8);
    update_window(N);
  }
  if (pending & PENDING_MONITOR) serve_monitor<N>();
  alarm_queue_run_due(&s.alarms, clk);
}

// Once the clock has reached the next-event clock: the due alarms and the
// pending requests, on drivecpu_states[N].registers; then the next-event clock
// again.
template <int N>
__attribute__((noinline)) void look_at_events() {
  drivecpu_state &s = drivecpu_states[N];
  alarm_queue_run_due(&s.alarms, drivecpu_clock[N]);
  if (cpu6502_pending_work(s.int_lines.pending, s.registers, s.opcode_info)) serve_pending<N>();
  s.alarms.event_clk = cpu6502_pending_work(s.int_lines.pending, s.registers, s.opcode_info)
                           ? 0
                           : s.alarms.next_clk;
}

// The three bytes at pc through the read handlers, out of the loop's line.
template <int N>
__attribute__((noinline)) uint32_t fetch_through_handlers(uint32_t pc) {
  byte_reader *rd = drivecpu_states[N].read_tab;
  const uint32_t op = rd[pc >> DRIVECPU_PAGE_SHIFT](pc);
  const uint32_t lo = rd[(pc + 1) >> DRIVECPU_PAGE_SHIFT]((pc + 1) & ADDRESS_MASK);
  const uint32_t hi = rd[(pc + 2) >> DRIVECPU_PAGE_SHIFT]((pc + 2) & ADDRESS_MASK);
  return op | (lo << 8) | (hi << 16);
}

// A pass up to its instruction: the due alarms, the pending requests, the fetch.
template <int N>
CPU6502_ALWAYS_INLINE void begin_pass(cpu_registers &r, uint8_t &op, uint8_t &lo, uint8_t &hi) {
  drivecpu_state &s = drivecpu_states[N];
  if (drivecpu_clock[N] >= s.alarms.event_clk) {
    cpu6502_copy_registers(s.registers, r);
    look_at_events<N>();
    cpu6502_copy_registers(r, s.registers);
  }
  const uint32_t pc = r.pc;
  if (pc >= s.pc_bank_first && static_cast<int32_t>(pc) < s.pc_bank_limit) {
    const uint8_t *p = s.pc_bank_base + (pc - s.pc_bank_first);
    op = p[0];
    lo = p[1];
    hi = p[2];
  } else {
    const uint32_t bytes = fetch_through_handlers<N>(pc);
    op = static_cast<uint8_t>(bytes);
    lo = static_cast<uint8_t>(bytes >> 8);
    hi = static_cast<uint8_t>(bytes >> 16);
  }
  s.opcode_info = op;
}

// The passes of one chunk: while the drive clock is below stop.
template <int N>
struct chunk_bounds {
  uint32_t stop;
  CPU6502_ALWAYS_INLINE bool next(cpu_registers &r, uint8_t &op, uint8_t &lo, uint8_t &hi) {
    if (drivecpu_clock[N] >= stop) return false;
    begin_pass<N>(r, op, lo, hi);
    return true;
  }
};

template <int N>
CPU6502_LOOP void catch_up(uint32_t target, uint32_t now) {
  drivecpu_state &s = drivecpu_states[N];
  uint32_t &clk = drivecpu_clock[N];
  drivecpu_skip_stale(N, now);
  uint32_t budget = target > s.synced_main_clock ? target - s.synced_main_clock : 0;
  // Whatever happened since the last catch-up is looked at first.
  s.int_lines.event_clk = &s.alarms.event_clk;
  s.alarms.event_clk = 0;
  cpu_registers r;
  cpu6502_copy_registers(r, s.registers);
  while (budget != 0) {
    const uint32_t n = budget < DRIVECPU_SYNC_CHUNK ? budget : DRIVECPU_SYNC_CHUNK;
    budget -= n;
    uint32_t whole = s.sync_whole[n];
    s.frac_accum += s.sync_frac[n];
    if (s.frac_accum >= FRACTION_ONE) {
      s.frac_accum -= FRACTION_ONE;
      whole++;
    }
    // An overshoot of the whole chunk or more only shrinks: the stop would lie
    // at or before the clock (and, near clock 0, wrap past it).
    if (s.overshoot >= whole) {
      s.overshoot -= whole;
      continue;
    }
    const uint32_t stop = clk + (whole - s.overshoot);
    chunk_bounds<N> chunk{.stop = stop};
    uint8_t op, lo, hi;
    while (chunk.next(r, op, lo, hi)) cpu6502<drive_policy<N>>::step(r, op, lo, hi);
    s.overshoot = clk - stop;
  }
  cpu6502_copy_registers(s.registers, r);
  s.synced_main_clock = target;
}

}  // namespace

void drivecpu_catch_up(int drive, uint32_t target, uint32_t now) {
  if (drive == 0)
    catch_up<0>(target, now);
  else
    catch_up<1>(target, now);
}

void drivecpu_update_window(int drive) { update_window(drive); }

void drivecpu_skip_stale(int drive, uint32_t now) {
  drivecpu_state &s = drivecpu_states[drive];
  if (now - s.synced_main_clock > STALE_LAG && drivecpu_clock[drive] > STALE_MIN_DRIVE_CLOCK) {
    log_info(drive_contexts[drive].log, "Skipping cycles.");
    s.synced_main_clock = now;
  }
}

void drivecpu0_execute(uint32_t target) { catch_up<0>(target, *drivecpu_machine.main_clock); }
void drivecpu1_execute(uint32_t target) { catch_up<1>(target, *drivecpu_machine.main_clock); }
void drivecpu0_handle_jam() { handle_jam(0); }
void drivecpu1_handle_jam() { handle_jam(1); }
void drivecpu0_update_pc_bank() { update_window(0); }
void drivecpu1_update_pc_bank() { update_window(1); }
