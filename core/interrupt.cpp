// Interrupt lines: set-up, restoring a source's state, trap requests, the time
// warp and the snapshot form. set_irq/set_nmi and their untimed variants are
// inline in interrupt.h.
#include "core/interrupt.h"

#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "core/snapshot.h"

// The clock pointers are read out before the memset and put back after it, so a clock attached
// earlier survives a new set-up. That also means the record must already hold valid or null
// pointers on entry. Everything else restarts from zero, queued traps included.
void interrupt_lines_setup(interrupt_lines *lines, int num_sources, uint32_t *last_opcode_info) {
  const uint32_t *clk = lines->clk;
  uint32_t *event_clk = lines->event_clk;
  std::memset(lines, 0, sizeof(*lines));
  lines->num_sources = num_sources;
  lines->last_opcode_info = last_opcode_info;
  lines->clk = clk;
  lines->event_clk = event_clk;
}

void interrupt_lines_set_clock(interrupt_lines *lines, const uint32_t *clk) { lines->clk = clk; }

// Drives both lines of the source to match mask: a bit that is absent releases that line, so a
// mask of SOURCE_IRQ alone also drops the source's NMI. With no clock attached the change is
// stamped 0.
void interrupt_lines_set_source(interrupt_lines *lines, int source, uint32_t mask) {
  uint32_t clk = lines->clk ? *lines->clk : 0;
  set_nmi(lines, source, (mask & SOURCE_NMI) != 0, clk);
  set_irq(lines, source, (mask & SOURCE_IRQ) != 0, clk);
}

int interrupt_request_trap(interrupt_lines *lines, interrupt_trap_callback callback, void *data) {
  if (lines->trap_count >= INTERRUPT_TRAP_QUEUE) {
    log_err(LOG_MAIN, "Too many trap requests waiting: one is dropped.");
    return -1;
  }
  lines->traps[lines->trap_count++] = {callback, data};
  interrupt_request(lines, PENDING_TRAP);
  return 0;
}

// Copies the requests out in the order they were made and empties the queue before the caller runs
// any of them, so a callback may request a new trap: it lands in slot 0 and sets PENDING_TRAP
// again. Only the first count entries of traps are filled.
int interrupt_take_traps(interrupt_lines *lines, interrupt_trap traps[INTERRUPT_TRAP_QUEUE]) {
  const int count = lines->trap_count;
  for (int i = 0; i < count; i++) traps[i] = lines->traps[i];
  lines->trap_count = 0;
  lines->pending &= ~PENDING_TRAP;
  return count;
}

namespace {

// Stops at 0 where unsigned subtraction would wrap: lowered(100, 300) gives 0, not 4294967096.
uint32_t lowered(uint32_t value, uint32_t amount) { return value > amount ? value - amount : 0; }

}  // namespace

// Only the sign of direction matters, and 0 moves no clock. stolen_cycles stays as it is.
void interrupt_lines_shift_clocks(interrupt_lines *lines, uint32_t amount, int direction) {
  interrupt_lines_requested(lines);
  if (direction > 0) {
    lines->irq_clk += amount;
    lines->nmi_clk += amount;
    lines->stolen_until_clk += amount;
  } else if (direction < 0) {
    lines->irq_clk = lowered(lines->irq_clk, amount);
    lines->nmi_clk = lowered(lines->nmi_clk, amount);
    lines->stolen_until_clk = lowered(lines->stolen_until_clk, amount);
  }
}

int interrupt_lines_save(const interrupt_lines *lines, snap_module *module) {
  // interrupt_lines_load reads these four values back in this same order.
  if (snap_module_put_u32(module, lines->irq_clk) < 0 ||
      snap_module_put_u32(module, lines->nmi_clk) < 0 ||
      snap_module_put_u32(module, lines->stolen_cycles) < 0 ||
      snap_module_put_u32(module, lines->stolen_until_clk) < 0)
    return -1;
  return 0;
}

int interrupt_lines_load(interrupt_lines *lines, snap_module *module) {
  // The chips' snapshot readers rebuild the source states, the counts and the
  // IRQ/NMI pending bits afterwards through interrupt_lines_set_source.
  int n = lines->num_sources < INTERRUPT_MAX_SOURCES ? lines->num_sources : INTERRUPT_MAX_SOURCES;
  for (int i = 0; i < n; i++) lines->source_state[i] = 0;
  lines->nirq = 0;
  lines->nnmi = 0;
  // Trap requests are the emulator's own, not the machine's: they stay queued.
  lines->pending = lines->trap_count > 0 ? PENDING_TRAP : 0;
  interrupt_lines_requested(lines);
  // A failed read leaves the values before it already replaced and the source states cleared.
  if (snap_module_get_u32(module, &lines->irq_clk) < 0 ||
      snap_module_get_u32(module, &lines->nmi_clk) < 0 ||
      snap_module_get_u32(module, &lines->stolen_cycles) < 0 ||
      snap_module_get_u32(module, &lines->stolen_until_clk) < 0)
    return -1;
  return 0;
}

void interrupt_wrong_count(bool irq) {
  // On the standard output, not the log.
  std::fputs(irq ? "set_irq(): wrong nirq!\n" : "set_nmi(): wrong nnmi!\n", stdout);
}
