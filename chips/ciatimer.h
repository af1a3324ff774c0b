// The interval timer of the 6526 CIA as a small state machine: a 16-bit state
// word holds the control inputs and the pipeline stages of counting, loading
// and one-shot logic for the current cycle; one cycle is one lookup in the
// shared transition table. Timers are advanced lazily: steady counting (and
// whole periods of a free-running timer) is jumped over in one calculation,
// single cycles are stepped only around starts, stops, loads and underflows.
//
// ciatimer.cpp:       ciatimer_transitions, ciatimer_build_table, ciatimer_advance,
//                     ciatimer_next_underflow, ciatimer_schedule, ciatimer_apply_control,
//                     ciatimer_write_latch_low, ciatimer_write_latch_high,
//                     ciatimer_count_step, ciatimer_rebase, ciatimer_setup, ciatimer_reset
// ciatimer_trace.cpp: ciatimer_tracing, ciatimer_trace_print, ciatimer_trace_open,
//                     ciatimer_trace_close
#pragma once
#include <cstdint>

struct alarm_entry;

// State word bits.
constexpr uint16_t CIAT_START = 0x0001;       // timer started (control bit 0)
constexpr uint16_t CIAT_CNT2 = 0x0002;        // counting pipeline, first stage
constexpr uint16_t CIAT_STEP = 0x0004;        // one count pulse from outside; lasts one step
constexpr uint16_t CIAT_CR_ONESHOT = 0x0008;  // one-shot mode (control bit 3)
constexpr uint16_t CIAT_CR_FLOAD = 0x0010;    // force load (control bit 4); lasts one step
constexpr uint16_t CIAT_PHI2 = 0x0020;        // counts clock cycles
constexpr uint16_t CIAT_CNT3 = 0x0040;        // the step leaving this state decrements
constexpr uint16_t CIAT_LOAD1 = 0x0080;       // force-load pipeline stage
constexpr uint16_t CIAT_ONESHOT0 = 0x0100;    // one-shot pipeline stage
constexpr uint16_t CIAT_LOAD = 0x0200;        // the counter takes the latch
constexpr uint16_t CIAT_OUT = 0x0400;         // underflow pulse; lasts one step
constexpr uint16_t CIAT_CNT = 0x0800;         // counting pipeline, last stage
constexpr uint16_t CIAT_ONESHOT = 0x1000;     // one-shot pipeline, last stage

constexpr uint32_t CIATIMER_TABLE_SIZE = 16384;  // state words index the table directly
constexpr uint16_t CIATIMER_STATE_MASK = 0x1FFF; // bits a state word may hold
constexpr uint32_t CIATIMER_NO_ALARM = 0xFFFFFFFFu;

struct cia_timer {
  const char *name;       // name of its alarm, e.g. "CIA1_TA"
  uint16_t state;         // state word at `clk`
  uint16_t latch;         // reload value
  uint16_t counter;       // counter value at `clk`
  uint32_t alarm_clk;     // clock its alarm is set for; CIATIMER_NO_ALARM when none
  uint32_t clk;           // clock up to which state and counter are valid
  alarm_entry *alarm;     // owned by the chip instance
};

// Entry i is the state word that follows state word i after one cycle.
extern uint16_t ciatimer_transitions[CIATIMER_TABLE_SIZE];

void ciatimer_build_table();

// Sets the timer up: counter and latch 0xFFFF, state 0, no alarm.
void ciatimer_setup(cia_timer *t, const char *name, uint32_t clk, alarm_entry *alarm);
// Counter and latch 0xFFFF, state 0, clock := clk, alarm cancelled.
void ciatimer_reset(cia_timer *t, uint32_t clk);

// Brings the timer to `target`; the number of underflows on the way. Nothing
// happens when the timer's clock is not below the target.
uint32_t ciatimer_advance(cia_timer *t, uint32_t target);
// Clock of the next underflow from the present state with no input changing;
// false when there is none. The timer is not changed.
bool ciatimer_next_underflow(const cia_timer *t, uint32_t *clk);
// Sets the timer's alarm for its next underflow, or cancels it.
void ciatimer_schedule(cia_timer *t);
// A control-register write: start (bit 0), one-shot (bit 3), force load (bit 4),
// clock cycles counted unless bit 5 is set or the timer is chained.
void ciatimer_apply_control(cia_timer *t, uint8_t value, bool chained);
void ciatimer_write_latch_low(cia_timer *t, uint8_t value);
void ciatimer_write_latch_high(cia_timer *t, uint8_t value);
// One count pulse of a chained timer (timer A's underflow), then schedule.
void ciatimer_count_step(cia_timer *t);
void ciatimer_rebase(cia_timer *t, uint32_t amount);

// Debugging aid; nothing calls it unless tracing is switched on.
extern bool ciatimer_tracing;
void ciatimer_trace_print(const cia_timer *t);
void ciatimer_trace_open(const char *what);
void ciatimer_trace_close();
