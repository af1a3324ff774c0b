// The 6526 CIA, written once and instantiated per chip: an instance is one
// state record plus its wiring (the CPU it belongs to, its interrupt source
// and kind, its names and the hooks of its ports). The machine and the drives
// give each instance its prefixed operations (cia1_register_store, ...) as
// thin wrappers around the functions below; the alarm callbacks, which carry
// no data, come from cia_alarm_thunks.
//
// cia_registers.cpp: cia_register_store, cia_register_read, cia_register_peek,
//                    cia_port_b_timer_outputs
// cia_timers.cpp:    cia_advance_timer_a, cia_advance_timer_b, cia_schedule_timer_b,
//                    cia_update_timer_a, cia_update_timer_b, cia_update_timers,
//                    cia_timer_a_alarm, cia_timer_b_alarm, cia_rebase_clocks
// cia_interrupt.cpp: cia_signal_int, cia_raise_line, cia_release_line, cia_flag_source_now,
//                    cia_pulse_flag
// cia_tod.cpp:       cia_tod_store, cia_tod_read, cia_tod_tick
// cia_serial.cpp:    cia_sdr_store, cia_serial_underflow, cia_receive_serial_byte
// cia_setup.cpp:     cia_setup, cia_reset_state
// cia_snapshot.cpp:  cia_snapshot_save, cia_snapshot_load
#pragma once
#include <cstdint>

#include "chips/ciatimer.h"
#include "core/alarm.h"
#include "core/log.h"

struct clock_guard;
struct interrupt_lines;
struct snap_file;
struct cia_instance;

// Registers.
constexpr int CIA_PRA = 0, CIA_PRB = 1, CIA_DDRA = 2, CIA_DDRB = 3;
constexpr int CIA_TAL = 4, CIA_TAH = 5, CIA_TBL = 6, CIA_TBH = 7;
constexpr int CIA_TOD_TEN = 8, CIA_TOD_SEC = 9, CIA_TOD_MIN = 10, CIA_TOD_HR = 11;
constexpr int CIA_SDR = 12, CIA_ICR = 13, CIA_CRA = 14, CIA_CRB = 15;

// ICR flag bits.
constexpr uint32_t CIA_IM_TA = 0x01, CIA_IM_TB = 0x02, CIA_IM_TOD = 0x04, CIA_IM_SDR = 0x08,
                   CIA_IM_FLAG = 0x10, CIA_IM_SET = 0x80;

constexpr int CIA_TA = 0, CIA_TB = 1;  // index into cia_instance::timer
constexpr uint32_t CIA_TOD_PERIOD = 100000;

// Which form of the pre-access hook runs.
enum cia_access_form { CIA_ACCESS_READ = 0, CIA_ACCESS_STORE = 1 };

// Port and bus hooks of an instance; any may be null (nothing to do). Without
// input hooks a port reads its register OR NOT its direction register.
struct cia_hooks {
  // Brings whatever watches the CPU up to the access cycle (store, read, peek).
  void (*pre_access)(cia_instance *cia, cia_access_form form);
  void (*port_a_output)(cia_instance *cia, uint8_t value);  // when it changed
  // When it changed; clk is the clock of the write.
  void (*port_b_output)(cia_instance *cia, uint8_t value, uint8_t previous, uint32_t clk);
  void (*prb_write)(cia_instance *cia);  // after every store of PRB
  uint8_t (*port_a_input)(cia_instance *cia);
  // The byte read before the timer outputs; peek is true for the monitor's
  // side-effect-free read.
  uint8_t (*port_b_input)(cia_instance *cia, bool peek);
  void (*icr_read)(cia_instance *cia);  // after the timers are brought up to date
  void (*serial_byte_out)(cia_instance *cia, uint8_t value);
  void (*reset_extra)(cia_instance *cia);
  void (*snapshot_load_extra)(cia_instance *cia);
};

// The CPU an instance belongs to.
struct cia_cpu {
  uint32_t *clk;
  alarm_queue *alarms;
  clock_guard *guard;
  uint32_t *rmw_flag;  // set by the CPU for the second store of a read-modify-write
  interrupt_lines *int_lines;
};

struct cia_wiring {
  const char *name;  // snapshot module, log and alarm-name stem
  cia_cpu cpu;
  int int_source;         // source number in the CPU's interrupt_lines
  bool nmi;               // drives NMI (else IRQ)
  bool read_suppression;  // an ICR read in the cycle before stops an interrupt
  cia_hooks hooks;
  alarm_callback timer_a_alarm, timer_b_alarm, tod_alarm;  // from cia_alarm_thunks
};

struct cia_instance {
  const cia_wiring *wiring;
  log_handle log;  // LOG_NONE until the first reset
  // 0-3 ports, 8-11 TOD, 12 SDR, 13 ICR mask (bits 0-6), 14 CRA, 15 CRB (bit 4
  // never stored); 4-7 unused, the timers hold their values.
  uint8_t regs[16];
  cia_timer timer[2];      // CIA_TA, CIA_TB
  uint32_t icr_flags;      // CIA_IM_* bits; only the low byte is used
  uint32_t icr_read_clk;   // clock of the latest ICR read; 0 when none
  uint8_t pb_toggle[2];    // PB6 (timer A) and PB7 (timer B) toggle flip-flops, 0 or 1
  uint32_t tod_next_tick;  // clock of the next TOD tick
  uint32_t tod_period;     // cycles per tenth of a second
  uint8_t tod_alarm[4];    // tenths, seconds, minutes, hours
  uint8_t tod_latch[4];    // what TOD reads return while latched
  bool tod_stopped;        // set by a write of the hours, cleared by one of the tenths
  bool tod_latched;        // set by a read of the hours, cleared by one of the tenths
  uint32_t shift_count;    // serial output: 16 per byte to send, -1 per timer A underflow
  uint8_t port_a_out;      // PRA OR NOT DDRA as last presented
  uint8_t port_b_out;      // PRB OR NOT DDRB with the timer outputs
  uint32_t last_read_clk;  // clock of the latest register read
  uint32_t same_clk_offset;  // further reads at or before that clock
  uint8_t last_read_value;   // result of the latest register read
  alarm_entry timer_alarm[2];
  alarm_entry tod_alarm_entry;
  char timer_name[2][40];  // "<name>_TA", "<name>_TB"
};

// Set-up and reset.
void cia_setup(cia_instance *cia, const cia_wiring *wiring);
void cia_reset_state(cia_instance *cia);

// Register access; only the low 4 bits of the address count.
void cia_register_store(cia_instance *cia, uint32_t addr, uint8_t value);
uint8_t cia_register_read(cia_instance *cia, uint32_t addr);
uint8_t cia_register_peek(cia_instance *cia, uint32_t addr);

// Timers.
void cia_advance_timer_a(cia_instance *cia, uint32_t clk);
void cia_advance_timer_b(cia_instance *cia, uint32_t clk);
void cia_schedule_timer_b(cia_instance *cia);
// Bring a timer up to clk: its due alarm handlers run first.
void cia_update_timer_a(cia_instance *cia, uint32_t clk);
void cia_update_timer_b(cia_instance *cia, uint32_t clk);
void cia_update_timers(cia_instance *cia, uint32_t clk);
void cia_timer_a_alarm(cia_instance *cia, uint32_t cycles_late);
void cia_timer_b_alarm(cia_instance *cia, uint32_t cycles_late);
// Clock-guard hook; data is the instance.
void cia_rebase_clocks(uint32_t amount, void *data);
// Port B with the timer outputs on bits 6 and 7 at clk.
uint8_t cia_port_b_timer_outputs(cia_instance *cia, uint8_t value, uint32_t clk);

// Interrupts and inputs.
void cia_signal_int(cia_instance *cia, uint32_t clk);
void cia_raise_line(cia_instance *cia, uint32_t clk);
void cia_release_line(cia_instance *cia, uint32_t clk);
void cia_flag_source_now(cia_instance *cia, uint32_t source);
void cia_pulse_flag(cia_instance *cia);
void cia_receive_serial_byte(cia_instance *cia, uint8_t value);

// Time of day and serial register (register 8-11 and 12 accesses).
void cia_tod_store(cia_instance *cia, int reg, uint8_t value);
uint8_t cia_tod_read(cia_instance *cia, int reg);
void cia_tod_tick(cia_instance *cia, uint32_t cycles_late);
void cia_sdr_store(cia_instance *cia, uint8_t value);
void cia_serial_underflow(cia_instance *cia);

// Snapshot module "<name>", version 1.1. 0, or -1.
int cia_snapshot_save(cia_instance *cia, snap_file *file);
int cia_snapshot_load(cia_instance *cia, snap_file *file);

// The alarm callbacks of one instance.
template <cia_instance *Instance>
struct cia_alarm_thunks {
  static void timer_a(uint32_t late) { cia_timer_a_alarm(Instance, late); }
  static void timer_b(uint32_t late) { cia_timer_b_alarm(Instance, late); }
  static void tod(uint32_t late) { cia_tod_tick(Instance, late); }
};

// The prefixed operations of one instance (prefix_register_store, ...), as
// thin wrappers; used once per instance in the file that wires it.
#define CIA_DEFINE_OPERATIONS(prefix, instance)                                                \
  void prefix##_advance_timer_a(uint32_t clk) { cia_advance_timer_a(&instance, clk); }        \
  void prefix##_advance_timer_b(uint32_t clk) { cia_advance_timer_b(&instance, clk); }        \
  void prefix##_schedule_timer_b() { cia_schedule_timer_b(&instance); }                       \
  void prefix##_signal_int(uint32_t clk) { cia_signal_int(&instance, clk); }                  \
  void prefix##_rebase_clocks(uint32_t amount) { cia_rebase_clocks(amount, &instance); }      \
  void prefix##_reset_state() { cia_reset_state(&instance); }                                 \
  void prefix##_register_store(uint32_t addr, uint8_t value) {                                \
    cia_register_store(&instance, addr, value);                                               \
  }                                                                                           \
  uint8_t prefix##_register_read(uint32_t addr) { return cia_register_read(&instance, addr); } \
  uint8_t prefix##_register_peek(uint32_t addr) { return cia_register_peek(&instance, addr); } \
  void prefix##_timer_a_alarm(uint32_t late) { cia_timer_a_alarm(&instance, late); }          \
  void prefix##_timer_b_alarm(uint32_t late) { cia_timer_b_alarm(&instance, late); }          \
  void prefix##_pulse_flag() { cia_pulse_flag(&instance); }                                   \
  void prefix##_receive_serial_byte(uint8_t value) {                                          \
    cia_receive_serial_byte(&instance, value);                                                \
  }                                                                                           \
  void prefix##_tod_tick(uint32_t late) { cia_tod_tick(&instance, late); }                    \
  int prefix##_snapshot_save(snap_file *file) { return cia_snapshot_save(&instance, file); }  \
  int prefix##_snapshot_load(snap_file *file) { return cia_snapshot_load(&instance, file); }

// Declarations to match, for the instance's header.
#define CIA_DECLARE_OPERATIONS(prefix)                    \
  void prefix##_advance_timer_a(uint32_t clk);            \
  void prefix##_advance_timer_b(uint32_t clk);            \
  void prefix##_schedule_timer_b();                       \
  void prefix##_signal_int(uint32_t clk);                 \
  void prefix##_rebase_clocks(uint32_t amount);           \
  void prefix##_reset_state();                            \
  void prefix##_register_store(uint32_t addr, uint8_t value); \
  uint8_t prefix##_register_read(uint32_t addr);          \
  uint8_t prefix##_register_peek(uint32_t addr);          \
  void prefix##_timer_a_alarm(uint32_t late);             \
  void prefix##_timer_b_alarm(uint32_t late);             \
  void prefix##_pulse_flag();                             \
  void prefix##_receive_serial_byte(uint8_t value);       \
  void prefix##_tod_tick(uint32_t late);                  \
  int prefix##_snapshot_save(snap_file *file);            \
  int prefix##_snapshot_load(snap_file *file);            \
  void prefix##_setup();
