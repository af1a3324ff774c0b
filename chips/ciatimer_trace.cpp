// Trace printer of the CIA timers, for debugging; prints only while
// ciatimer_tracing is on (off by default).
#include <cstdio>

#include "chips/ciatimer.h"

// Writes a timer's fields and its decoded state word to stdout, indented by a nesting depth that
// the open and close calls share. Both return before touching that depth while tracing is off, so
// switching the flag between a pair leaves the indentation shifted.
bool ciatimer_tracing = false;

namespace {

int trace_depth = 0;

void indent() {
  for (int i = 0; i < trace_depth; i++) std::fputs("  ", stdout);
}

// A clear bit yields an empty string, so the fixed format prints just the set ones: state 0021
// gives "start Phi2 ".
const char *bit_name(uint16_t state, uint16_t bit, const char *name) {
  return (state & bit) ? name : "";
}

}  // namespace

void ciatimer_trace_print(const cia_timer *t) {
  if (!ciatimer_tracing) return;
  uint16_t s = t->state;
  indent();
  std::printf("%s print: clk=%d, cnt=%04x (%d), latch=%04x (%d)\n", t->name,
              static_cast<int>(t->clk), t->counter, t->counter, t->latch, t->latch);
  indent();
  std::printf("          state=%04x = %s%s%s%s%s%s%s%s%s%s%s%s%s\n", s,
              bit_name(s, CIAT_START, "start "), bit_name(s, CIAT_CR_ONESHOT, "cr_oneshot "),
              bit_name(s, CIAT_CR_FLOAD, "cr_fload "), bit_name(s, CIAT_PHI2, "Phi2 "),
              bit_name(s, CIAT_STEP, "step "), bit_name(s, CIAT_CNT2, "cnt2 "),
              bit_name(s, CIAT_CNT3, "cnt3 "), bit_name(s, CIAT_CNT, "cnt "),
              bit_name(s, CIAT_LOAD1, "load1 "), bit_name(s, CIAT_LOAD, "load "),
              bit_name(s, CIAT_ONESHOT0, "oneshot0 "), bit_name(s, CIAT_ONESHOT, "oneshot "),
              bit_name(s, CIAT_OUT, "out "));
  indent();
  // With no alarm set, CIATIMER_NO_ALARM shows as -1 after the cast.
  std::printf("          alarm at %d\n", static_cast<int>(t->alarm_clk));
}

void ciatimer_trace_open(const char *what) {
  if (!ciatimer_tracing) return;
  indent();
  std::printf("%s {\n", what);
  trace_depth++;
}

void ciatimer_trace_close() {
  if (!ciatimer_tracing) return;
  // Lowered before indenting so the brace lines up with its opening line; an unmatched close stays
  // at zero.
  if (trace_depth > 0) trace_depth--;
  indent();
  std::printf("}\n");
}
