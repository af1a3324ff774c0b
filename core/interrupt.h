// A CPU's interrupt inputs: the IRQ (level) and NMI (edge) lines combined from
// numbered sources, the clock at which each went active, and the other requests
// the CPU loop serves at an instruction boundary (RESET, trap, monitor).
//
// interrupt.cpp: interrupt_lines_setup, interrupt_lines_set_clock, interrupt_lines_set_source,
//                interrupt_request_trap, interrupt_lines_shift_clocks, interrupt_lines_save,
//                interrupt_lines_load, interrupt_wrong_count (the two messages)
// Inline here (called from chip code many times a frame): set_irq, set_nmi,
// set_irq_untimed, set_nmi_untimed, interrupt_source_*.
#pragma once
#include <cstdint>

struct snap_module;

constexpr uint32_t SOURCE_NMI = 0x01;
constexpr uint32_t SOURCE_IRQ = 0x02;

constexpr uint32_t PENDING_NMI = 0x01;
constexpr uint32_t PENDING_IRQ = 0x02;
constexpr uint32_t PENDING_RESET = 0x04;
constexpr uint32_t PENDING_TRAP = 0x08;
constexpr uint32_t PENDING_MONITOR = 0x10;

constexpr int INTERRUPT_MAX_SOURCES = 256;

typedef void (*interrupt_trap_callback)(uint16_t pc, void *data);

// Trap requests wait in order until the CPU serves them all at its next
// instruction boundary; none is lost to a later one.
constexpr int INTERRUPT_TRAP_QUEUE = 16;
struct interrupt_trap {
  interrupt_trap_callback callback;
  void *data;
};

struct interrupt_lines {
  int32_t num_sources;
  uint32_t source_state[INTERRUPT_MAX_SOURCES];
  int32_t nirq;
  uint32_t irq_clk;  // stamp of the latest IRQ activation
  int32_t nnmi;
  uint32_t nmi_clk;  // stamp of the NMI edge now pending
  interrupt_trap traps[INTERRUPT_TRAP_QUEUE];  // requests not yet served, oldest first
  int32_t trap_count;
  uint32_t *last_opcode_info;  // the CPU's word about the instruction just executed
  uint32_t stolen_cycles;      // length of the latest run of cycles taken by video DMA
  uint32_t stolen_until_clk;   // clock at which that run ends
  uint32_t pending;            // PENDING_* bits
  const uint32_t *clk;         // this CPU's own clock, for activations restored from a snapshot
  // The CPU loop's next-event clock (alarm_queue::event_clk of its queue), set
  // to 0 by every request; the loop names it whenever it starts.
  uint32_t *event_clk;
};

// Every field zero, then the number of sources and the last-opcode reference
// are stored. The clock and next-event references survive (they are wiring, not
// state).
void interrupt_lines_setup(interrupt_lines *lines, int num_sources, uint32_t *last_opcode_info);
// Names the CPU clock used by interrupt_lines_set_source.
void interrupt_lines_set_clock(interrupt_lines *lines, const uint32_t *clk);
// Sets a source to exactly the mask (bit 0 NMI, bit 1 IRQ) at the CPU's clock
// (clock 0 when none was named).
void interrupt_lines_set_source(interrupt_lines *lines, int source, uint32_t mask);
// Queues a trap and sets PENDING_TRAP; 0, or -1 (logged) when the queue is full.
int interrupt_request_trap(interrupt_lines *lines, interrupt_trap_callback callback, void *data);
// Takes every queued request out (into traps, oldest first) and clears
// PENDING_TRAP; their number. A request made while they run waits for the
// next boundary.
int interrupt_take_traps(interrupt_lines *lines, interrupt_trap traps[INTERRUPT_TRAP_QUEUE]);
void interrupt_lines_shift_clocks(interrupt_lines *lines, uint32_t amount, int direction);
int interrupt_lines_save(const interrupt_lines *lines, snap_module *module);
int interrupt_lines_load(interrupt_lines *lines, snap_module *module);
// Prints "set_irq(): wrong nirq!" (irq non-zero) or "set_nmi(): wrong nnmi!" on stdout.
void interrupt_wrong_count(bool irq);

// A request the CPU loop must look at from its next instruction boundary on.
inline void interrupt_lines_requested(interrupt_lines *lines) {
  if (lines->event_clk) *lines->event_clk = 0;
}

// Sets PENDING_* bits (RESET, MONITOR) for the CPU loop.
inline void interrupt_request(interrupt_lines *lines, uint32_t bits) {
  lines->pending |= bits;
  interrupt_lines_requested(lines);
}

inline uint32_t interrupt_stamp(const interrupt_lines *lines, uint32_t clk) {
  return lines->stolen_until_clk > clk ? lines->stolen_until_clk - 1 : clk;
}

inline uint32_t interrupt_source_state(const interrupt_lines *lines, int source) {
  return lines->source_state[source];
}
inline uint32_t interrupt_source_irq(const interrupt_lines *lines, int source) {
  return lines->source_state[source] & SOURCE_IRQ;
}
inline uint32_t interrupt_source_nmi(const interrupt_lines *lines, int source) {
  return lines->source_state[source] & SOURCE_NMI;
}

inline void set_irq(interrupt_lines *lines, int source, int on, uint32_t clk) {
  uint32_t &state = lines->source_state[source];
  if (on) {
    if (state & SOURCE_IRQ) return;
    state |= SOURCE_IRQ;
    lines->nirq++;
    lines->pending |= PENDING_IRQ;
    lines->irq_clk = interrupt_stamp(lines, clk);
    interrupt_lines_requested(lines);
  } else {
    if (!(state & SOURCE_IRQ)) return;
    if (lines->nirq <= 0) {
      interrupt_wrong_count(true);
      return;
    }
    state &= ~SOURCE_IRQ;
    if (--lines->nirq == 0) lines->pending &= ~PENDING_IRQ;
  }
}

inline void set_nmi(interrupt_lines *lines, int source, int on, uint32_t clk) {
  uint32_t &state = lines->source_state[source];
  if (on) {
    if (state & SOURCE_NMI) return;
    if (lines->nnmi == 0 && !(lines->pending & PENDING_NMI)) {
      lines->pending |= PENDING_NMI;
      lines->nmi_clk = interrupt_stamp(lines, clk);
      interrupt_lines_requested(lines);
    }
    lines->nnmi++;
    state |= SOURCE_NMI;
  } else {
    if (!(state & SOURCE_NMI)) return;
    if (lines->nnmi <= 0) {
      interrupt_wrong_count(false);
      return;
    }
    lines->nnmi--;
    state &= ~SOURCE_NMI;
    // A pulse that ends in the cycle in which it began is dropped.
    if (lines->nmi_clk == clk) lines->pending &= ~PENDING_NMI;
  }
}

// Like set_irq without touching irq_clk; silent when the count would go below 0.
inline void set_irq_untimed(interrupt_lines *lines, int source, int on) {
  uint32_t &state = lines->source_state[source];
  if (on) {
    if (state & SOURCE_IRQ) return;
    state |= SOURCE_IRQ;
    lines->nirq++;
    lines->pending |= PENDING_IRQ;
    interrupt_lines_requested(lines);
  } else {
    if (!(state & SOURCE_IRQ) || lines->nirq <= 0) return;
    state &= ~SOURCE_IRQ;
    if (--lines->nirq == 0) lines->pending &= ~PENDING_IRQ;
  }
}

// Like set_nmi without stamping nmi_clk; on lowering the pending edge is
// dropped only when nmi_clk equals the CPU's clock (cpu_clk).
inline void set_nmi_untimed(interrupt_lines *lines, int source, int on, uint32_t cpu_clk) {
  uint32_t &state = lines->source_state[source];
  if (on) {
    if (state & SOURCE_NMI) return;
    if (lines->nnmi == 0 && !(lines->pending & PENDING_NMI)) {
      lines->pending |= PENDING_NMI;
      interrupt_lines_requested(lines);
    }
    lines->nnmi++;
    state |= SOURCE_NMI;
  } else {
    if (!(state & SOURCE_NMI) || lines->nnmi <= 0) return;
    lines->nnmi--;
    state &= ~SOURCE_NMI;
    if (lines->nmi_clk == cpu_clk) lines->pending &= ~PENDING_NMI;
  }
}
