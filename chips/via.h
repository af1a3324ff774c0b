// The 6522 VIA, written once and instantiated per chip: an instance is one
// state record plus its wiring (the CPU it belongs to, its interrupt source,
// its names and the hooks of its port code). The timers are not counted cycle
// by cycle: each keeps a base clock from which its counter is computed when it
// is read, and an alarm for the clock of its next interrupt. The drives give
// each instance its prefixed operations (via1d0_register_store, ...) as thin
// wrappers around the functions below; the alarm callbacks, which carry no
// data, come from via_alarm_thunks.
//
// via_registers.cpp: via_register_store, via_register_read, via_register_peek
// via_timers.cpp:    via_timer1_counter, via_timer2_counter, via_pb7_catch_up, via_pb7_level,
//                    via_run_due_alarms, via_timer1_alarm, via_timer2_alarm, via_rebase_clocks
// via_interrupt.cpp: via_update_irq, via_signal_line
// via_setup.cpp:     via_instance_find, via_wiring_make, via_setup, via_reset_state
// via_snapshot.cpp:  via_snapshot_save, via_snapshot_load
// Inline here: via_t1_period, the control-line sides VIA_SIDE_A and VIA_SIDE_B,
// via_alarm_thunks and the per-instance operation macros.
#pragma once
#include <cstdint>

#include "core/alarm.h"
#include "core/log.h"

struct clock_guard;
struct interrupt_lines;
struct snap_file;
struct via_state;

// Registers (the low four bits of the address).
constexpr int VIA_PRB = 0, VIA_PRA = 1, VIA_DDRB = 2, VIA_DDRA = 3;
constexpr int VIA_T1CL = 4, VIA_T1CH = 5, VIA_T1LL = 6, VIA_T1LH = 7;
constexpr int VIA_T2CL = 8, VIA_T2CH = 9, VIA_SR = 10, VIA_ACR = 11;
constexpr int VIA_PCR = 12, VIA_IFR = 13, VIA_IER = 14, VIA_PRA_NHS = 15;

// IFR and IER bits.
constexpr int32_t VIA_IM_CA2 = 0x01, VIA_IM_CA1 = 0x02, VIA_IM_SR = 0x04, VIA_IM_CB2 = 0x08,
                  VIA_IM_CB1 = 0x10, VIA_IM_T2 = 0x20, VIA_IM_T1 = 0x40, VIA_IM_SET = 0x80;
constexpr int32_t VIA_IM_ALL = 0x7F;

// PCR fields: CA1 active edge, CA2 mode (bits 3-1), CB1 active edge, CB2 mode (bits 7-5).
// A control mode with its output bit clear is an input: bit 2 (6) its active
// edge, bit 1 (5) an independent interrupt input; with it set, the modes
// 100 handshake, 101 pulse, 110 low and 111 high output.
constexpr uint8_t VIA_PCR_CA1_RISING = 0x01;
constexpr uint8_t VIA_PCR_CA2_OUTPUT = 0x08, VIA_PCR_CA2_RISING = 0x04,
                  VIA_PCR_CA2_INDEPENDENT = 0x02;
constexpr uint8_t VIA_PCR_CA2_MODE = 0x0E, VIA_PCR_CA2_HANDSHAKE = 0x08, VIA_PCR_CA2_PULSE = 0x0A,
                  VIA_PCR_CA2_LOW = 0x0C;
constexpr uint8_t VIA_PCR_CB1_RISING = 0x10;
constexpr uint8_t VIA_PCR_CB2_OUTPUT = 0x80, VIA_PCR_CB2_RISING = 0x40,
                  VIA_PCR_CB2_INDEPENDENT = 0x20;
constexpr uint8_t VIA_PCR_CB2_MODE = 0xE0, VIA_PCR_CB2_HANDSHAKE = 0x80, VIA_PCR_CB2_PULSE = 0xA0,
                  VIA_PCR_CB2_LOW = 0xC0;
// Bits 3-2 (7-6) alone: equal to the handshake mode's for handshake and pulse output.
constexpr uint8_t VIA_PCR_CA2_KIND = 0x0C, VIA_PCR_CB2_KIND = 0xC0;

// Timer 1 counts from the latch value down to 0, reads 0xFFFF and reloads:
// its period is the latch + 2 cycles.
constexpr uint32_t VIA_T1_PERIOD_EXTRA = 2;

// ACR bits that act.
constexpr uint8_t VIA_ACR_T1_FREE_RUN = 0x40, VIA_ACR_PB7_OUT = 0x80;

// Control lines of via_signal_line.
constexpr int VIA_SIG_CA1 = 0, VIA_SIG_CA2 = 1, VIA_SIG_CB1 = 2, VIA_SIG_CB2 = 3;

// Port hooks of an instance's port code; any may be null. Without input hooks
// port A reads NOT DDRA OR ORA and port B's inputs read 1.
struct via_hooks {
  // The new output value and whether the store went to register 1.
  void (*port_a_output)(via_state *via, uint8_t value, bool is_ora);
  // The new output value and the previous pb_out.
  void (*port_b_output)(via_state *via, uint8_t value, uint8_t previous);
  // The complete value of a read (inputs and outputs merged); whether it is of register 1.
  uint8_t (*port_a_input)(via_state *via, bool is_ora);
  // The input bits of port B.
  uint8_t (*port_b_input)(via_state *via);
  // The port B value merged with DDRB and ORB, before the PB7 timer output; returns it adjusted.
  uint8_t (*port_b_merged)(via_state *via, uint8_t value);
  // The value stored to the PCR (regs[12] still holds the old one); returns what is kept.
  uint8_t (*pcr_store)(via_state *via, uint8_t value);
  void (*reset)(via_state *via);
  // Re-drives the outputs after a snapshot load; pa_out and pb_out already hold pa and pb.
  void (*snapshot_load_ports)(via_state *via, uint8_t pa, uint8_t pb);
  // The port code's action on the loaded PCR.
  void (*snapshot_load_pcr)(via_state *via);
};

// The CPU an instance belongs to.
struct via_cpu {
  uint32_t *clk;
  alarm_queue *alarms;
  clock_guard *guard;
  interrupt_lines *int_lines;
};

struct via_wiring {
  const char *module_name;                // snapshot module
  const char *timer1_name, *timer2_name;  // alarm names
  via_cpu cpu;
  int int_source;  // IRQ source number in the CPU's interrupt_lines
  via_hooks hooks;
  alarm_callback timer1_alarm, timer2_alarm;  // from via_alarm_thunks
};

// One row of the table of the drives' four instances.
struct via_instance_row {
  const char *name;  // instance and snapshot module name
  int drive;         // 0 (unit 8) or 1 (unit 9)
  const char *timer1_name, *timer2_name;
  int int_source;
};

struct via_state {
  const via_wiring *wiring;
  uint8_t regs[16];              // as last stored; some entries are only storage
  int32_t ifr;                   // VIA_IM_* bits 0-6; bit 7 is never stored
  int32_t ier;                   // bits 0-6
  int32_t t1_latch;              // regs[6] + 256 x regs[7] at the points where it is recomputed
  int32_t t2_latch;              // timer 2 start value
  uint32_t t1_base_clk;          // timer 1 reads 0xFFFF here; later clocks count from the latch
  uint32_t t2_base_clk;          // timer 2 reads (base - clock - 2) modulo 65536
  uint32_t t1_alarm_clk;         // 0 = timer 1 stopped
  uint32_t t2_alarm_clk;         // 0 = timer 2 stopped
  int32_t pb7_toggle;            // PB7 timer output toggle state, 0 or 1
  int32_t pb7_underflow_now;     // timer 1 underflows at the clock of this access
  int32_t pb7_oneshot_high;      // one-shot output held high
  int32_t pb7_reload_now;        // this access is the cycle after an underflow
  int32_t pb7_underflow_at_acr;  // pb7_underflow_now at the latest ACR store
  uint8_t pa_out, pb_out;        // NOT DDR OR OR, as last presented
  uint8_t pa_in, pb_in;          // last values read (for the snapshot)
  int32_t ca2_state, cb2_state;  // control outputs, non-zero = high
  alarm_entry t1_alarm, t2_alarm;
  log_handle log;  // LOG_NONE until the first reset
};

// One half of the control lines: CA1 and CA2 with port A, CB1 and CB2 with port B.
struct via_control_side {
  uint8_t c1_rising;                               // PCR bit: C1's active edge is the rising one
  uint8_t c2_output, c2_rising, c2_independent;    // PCR bits of the C2 mode
  uint8_t c2_mode, c2_kind, c2_handshake, c2_low;  // PCR fields and values of the C2 mode
  int32_t c1_flag, c2_flag;                        // IFR bits
  int32_t via_state::*c2_state;
};

inline constexpr via_control_side VIA_SIDE_A = {
    .c1_rising = VIA_PCR_CA1_RISING,
    .c2_output = VIA_PCR_CA2_OUTPUT,
    .c2_rising = VIA_PCR_CA2_RISING,
    .c2_independent = VIA_PCR_CA2_INDEPENDENT,
    .c2_mode = VIA_PCR_CA2_MODE,
    .c2_kind = VIA_PCR_CA2_KIND,
    .c2_handshake = VIA_PCR_CA2_HANDSHAKE,
    .c2_low = VIA_PCR_CA2_LOW,
    .c1_flag = VIA_IM_CA1,
    .c2_flag = VIA_IM_CA2,
    .c2_state = &via_state::ca2_state,
};
inline constexpr via_control_side VIA_SIDE_B = {
    .c1_rising = VIA_PCR_CB1_RISING,
    .c2_output = VIA_PCR_CB2_OUTPUT,
    .c2_rising = VIA_PCR_CB2_RISING,
    .c2_independent = VIA_PCR_CB2_INDEPENDENT,
    .c2_mode = VIA_PCR_CB2_MODE,
    .c2_kind = VIA_PCR_CB2_KIND,
    .c2_handshake = VIA_PCR_CB2_HANDSHAKE,
    .c2_low = VIA_PCR_CB2_LOW,
    .c1_flag = VIA_IM_CB1,
    .c2_flag = VIA_IM_CB2,
    .c2_state = &via_state::cb2_state,
};

// The row of instance "VIA1D0", "VIA1D1", "VIA2D0" or "VIA2D1"; nullptr for any other name.
const via_instance_row *via_instance_find(const char *name);
// The wiring of the named instance on that CPU with that port code; 0, or -1 for an unknown name.
int via_wiring_make(via_wiring *wiring, const char *name, const via_cpu &cpu,
                    const via_hooks &hooks, alarm_callback timer1_alarm,
                    alarm_callback timer2_alarm);

// Set-up (once, after the CPU's alarm queue and clock guard exist) and reset.
void via_setup(via_state *via, const via_wiring *wiring);
void via_reset_state(via_state *via);

// Register access; only the low 4 bits of the address count.
void via_register_store(via_state *via, uint32_t addr, uint8_t value);
uint8_t via_register_read(via_state *via, uint32_t addr);
// The value of a read without its effects on flags and handshake state.
uint8_t via_register_peek(via_state *via, uint32_t addr);

// Timers.
inline uint32_t via_t1_period(const via_state *via) {
  return static_cast<uint32_t>(via->t1_latch) + VIA_T1_PERIOD_EXTRA;
}
uint16_t via_timer1_counter(const via_state *via, uint32_t clk);
uint16_t via_timer2_counter(const via_state *via, uint32_t clk);
// Brings the PB7 toggle state up to clk (the caller recomputes t1_latch).
void via_pb7_catch_up(via_state *via, uint32_t clk);
// The PB7 timer output as the fields give it now, 0 or 1.
int via_pb7_level(const via_state *via);
// Runs the timer alarms due at or before clk, timer 1 first, each with its
// lateness against the current clock.
void via_run_due_alarms(via_state *via, uint32_t clk);
void via_timer1_alarm(via_state *via, uint32_t cycles_late);
void via_timer2_alarm(via_state *via, uint32_t cycles_late);
// Clock-guard hook; data is the instance. The clock has already been lowered.
void via_rebase_clocks(uint32_t amount, void *data);

// Interrupt output and control-line inputs.
void via_update_irq(via_state *via);
// line VIA_SIG_*, level 0 or 1; a level equal to the active edge's counts as the edge.
void via_signal_line(via_state *via, int line, int level);

// Snapshot module "<module_name>", version 1.0. 0, or -1.
int via_snapshot_save(via_state *via, snap_file *file);
int via_snapshot_load(via_state *via, snap_file *file);

// The alarm callbacks of one instance.
template <via_state *Instance>
struct via_alarm_thunks {
  static void timer1(uint32_t late) { via_timer1_alarm(Instance, late); }
  static void timer2(uint32_t late) { via_timer2_alarm(Instance, late); }
};

// The prefixed operations of one instance (prefix_register_store, ...), as
// thin wrappers; used once per instance in the file that wires it.
#define VIA_DEFINE_OPERATIONS(prefix, instance)                                                \
  void prefix##_reset_state() { via_reset_state(&instance); }                                  \
  void prefix##_register_store(uint32_t addr, uint8_t value) {                                 \
    via_register_store(&instance, addr, value);                                                \
  }                                                                                            \
  uint8_t prefix##_register_read(uint32_t addr) { return via_register_read(&instance, addr); } \
  uint8_t prefix##_register_peek(uint32_t addr) { return via_register_peek(&instance, addr); } \
  void prefix##_signal_line(int line, int level) { via_signal_line(&instance, line, level); }  \
  void prefix##_timer1_alarm(uint32_t late) { via_timer1_alarm(&instance, late); }             \
  void prefix##_timer2_alarm(uint32_t late) { via_timer2_alarm(&instance, late); }             \
  void prefix##_rebase_clocks(uint32_t amount) { via_rebase_clocks(amount, &instance); }       \
  int prefix##_snapshot_save(snap_file *file) { return via_snapshot_save(&instance, file); }   \
  int prefix##_snapshot_load(snap_file *file) { return via_snapshot_load(&instance, file); }

// Declarations to match, for the instance's header.
#define VIA_DECLARE_OPERATIONS(prefix)                        \
  void prefix##_reset_state();                                \
  void prefix##_register_store(uint32_t addr, uint8_t value); \
  uint8_t prefix##_register_read(uint32_t addr);              \
  uint8_t prefix##_register_peek(uint32_t addr);              \
  void prefix##_signal_line(int line, int level);             \
  void prefix##_timer1_alarm(uint32_t late);                  \
  void prefix##_timer2_alarm(uint32_t late);                  \
  void prefix##_rebase_clocks(uint32_t amount);               \
  int prefix##_snapshot_save(snap_file *file);                \
  int prefix##_snapshot_load(snap_file *file);                \
  void prefix##_setup();
