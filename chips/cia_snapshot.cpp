// The CIA snapshot module, version 1.1: one row table walked by the writer
// and the reader. The reader loads into a scratch image, checks it, and only
// then changes the chip; a 1.0 module has no timer state words.
#include <cstddef>
#include <cstring>

#include "chips/cia.h"
#include "core/interrupt.h"
#include "core/snapshot.h"

namespace {

constexpr uint8_t MAJOR = 1, MINOR = 1;

// The module's fields in file order.
struct snap_image {
  uint8_t pra, prb, ddra, ddrb;
  uint16_t ta_counter, tb_counter;
  uint8_t tod[4];  // registers 8-11
  uint8_t sdr, icr_mask, cra, crb;
  uint16_t ta_latch, tb_latch;
  uint8_t icr_data;
  uint8_t outputs;  // bit 7 PB7 toggle, 6 PB6 toggle, 3 timer B out, 2 timer A out
  uint8_t shift_count;
  uint8_t tod_alarm[4];
  uint8_t icr_age;  // 128 + cycles since the ICR read, 0 when none recent
  uint8_t tod_flags;  // bit 0 latched, bit 1 stopped
  uint8_t tod_latch[4];
  uint32_t tod_next_tick;  // relative to the CPU clock
  uint16_t ta_state, tb_state;
};

#define F(field) SNAP_FIELD(snap_image, field)
#define BYTES(field) SNAP_FIELD_BYTES_OF(snap_image, field)
const snap_field rows[] = {
    F(pra), F(prb), F(ddra), F(ddrb),
    F(ta_counter), F(tb_counter),
    BYTES(tod),
    F(sdr), F(icr_mask), F(cra), F(crb),
    F(ta_latch), F(tb_latch),
    F(icr_data), F(outputs), F(shift_count),
    BYTES(tod_alarm),
    F(icr_age), F(tod_flags),
    BYTES(tod_latch),
    F(tod_next_tick),
    SNAP_FIELD_SINCE(snap_image, ta_state, 1),
    SNAP_FIELD_SINCE(snap_image, tb_state, 1),
};
#undef F
#undef BYTES

void fill_image(cia_instance *cia, snap_image &img) {
  const uint32_t clk = *cia->wiring->cpu.clk;
  const uint8_t *r = cia->regs;
  img.pra = r[CIA_PRA];
  img.prb = r[CIA_PRB];
  img.ddra = r[CIA_DDRA];
  img.ddrb = r[CIA_DDRB];
  img.ta_counter = cia->timer[CIA_TA].counter;
  img.tb_counter = cia->timer[CIA_TB].counter;
  std::memcpy(img.tod, r + CIA_TOD_TEN, 4);
  img.sdr = r[CIA_SDR];
  img.icr_mask = r[CIA_ICR];
  img.cra = r[CIA_CRA];
  img.crb = r[CIA_CRB];
  img.ta_latch = cia->timer[CIA_TA].latch;
  img.tb_latch = cia->timer[CIA_TB].latch;
  img.icr_data = cia_register_peek(cia, CIA_ICR);
  img.outputs = static_cast<uint8_t>((cia->pb_toggle[CIA_TB] ? 0x80 : 0) |
                                     (cia->pb_toggle[CIA_TA] ? 0x40 : 0) |
                                     ((cia->timer[CIA_TB].state & CIAT_OUT) ? 0x08 : 0) |
                                     ((cia->timer[CIA_TA].state & CIAT_OUT) ? 0x04 : 0));
  img.shift_count = static_cast<uint8_t>(cia->shift_count);
  std::memcpy(img.tod_alarm, cia->tod_alarm, 4);
  uint32_t age = clk - cia->icr_read_clk;
  img.icr_age = (cia->icr_read_clk != 0 && age <= 120) ? static_cast<uint8_t>(128 + age) : 0;
  img.tod_flags = static_cast<uint8_t>((cia->tod_latched ? 1 : 0) | (cia->tod_stopped ? 2 : 0));
  std::memcpy(img.tod_latch, cia->tod_latch, 4);
  img.tod_next_tick = cia->tod_next_tick - clk;
  img.ta_state = cia->timer[CIA_TA].state;
  img.tb_state = cia->timer[CIA_TB].state;
}

// The state word a 1.0 module implies: what a control write gives from a zero
// state, with the counting pipeline full when the timer runs. A counter at 0
// cannot take a decrement: the timer then underflows in the next cycle.
uint16_t state_from_control(uint8_t cr, bool chained, uint16_t counter) {
  cia_timer t{};
  ciatimer_apply_control(&t, cr, chained);
  uint16_t s = t.state;
  if (cr & 0x01) s |= CIAT_CNT | CIAT_CNT2 | (counter != 0 ? CIAT_CNT3 : 0);
  if (cr & 0x08) s |= CIAT_ONESHOT | CIAT_ONESHOT0;
  return s;
}

// Steady counting with the counter at 0: a running timer would have
// underflowed and reloaded, and this one's next underflow would be due at its
// own clock again and again.
bool counting_from_zero(uint16_t state, uint16_t counter) {
  constexpr uint16_t counting = CIAT_START | CIAT_CNT2 | CIAT_CNT3 | CIAT_CNT | CIAT_PHI2;
  constexpr uint16_t loading = CIAT_CR_FLOAD | CIAT_LOAD1 | CIAT_LOAD;
  return counter == 0 && (state & counting) == counting && !(state & loading);
}

void commit_image(cia_instance *cia, const snap_image &img, bool has_states) {
  const uint32_t clk = *cia->wiring->cpu.clk;
  for (int i = 0; i < 2; i++) {
    ciatimer_apply_control(&cia->timer[i], 0, false);
    ciatimer_schedule(&cia->timer[i]);
  }
  alarm_cancel(&cia->tod_alarm_entry);

  uint8_t *r = cia->regs;
  r[CIA_PRA] = img.pra;
  r[CIA_PRB] = img.prb;
  r[CIA_DDRA] = img.ddra;
  r[CIA_DDRB] = img.ddrb;
  cia->port_a_out = static_cast<uint8_t>(img.pra | ~img.ddra);
  cia->port_b_out = static_cast<uint8_t>(img.prb | ~img.ddrb);
  std::memcpy(r + CIA_TOD_TEN, img.tod, 4);
  r[CIA_SDR] = img.sdr;
  r[CIA_ICR] = img.icr_mask & 0x7F;
  r[CIA_CRA] = img.cra & 0xEF;
  r[CIA_CRB] = img.crb & 0xEF;
  cia->icr_flags = img.icr_data;
  cia->pb_toggle[CIA_TA] = (img.outputs & 0x40) ? 1 : 0;
  cia->pb_toggle[CIA_TB] = (img.outputs & 0x80) ? 1 : 0;
  cia->shift_count = img.shift_count;
  std::memcpy(cia->tod_alarm, img.tod_alarm, 4);
  cia->icr_read_clk = img.icr_age ? clk - (img.icr_age - 128u) : 0;
  cia->tod_latched = img.tod_flags & 1;
  cia->tod_stopped = (img.tod_flags & 2) != 0;
  std::memcpy(cia->tod_latch, img.tod_latch, 4);
  cia->tod_next_tick = clk + img.tod_next_tick;
  alarm_set(&cia->tod_alarm_entry, cia->tod_next_tick);

  if (cia->wiring->hooks.snapshot_load_extra) cia->wiring->hooks.snapshot_load_extra(cia);

  const uint16_t counters[2] = {img.ta_counter, img.tb_counter};
  const uint16_t latches[2] = {img.ta_latch, img.tb_latch};
  const uint16_t states[2] = {img.ta_state, img.tb_state};
  for (int i = 0; i < 2; i++) {
    cia_timer *t = &cia->timer[i];
    t->latch = latches[i];
    t->counter = counters[i];
    t->clk = clk;
    if (has_states)
      t->state = states[i];
    else
      t->state = i == CIA_TA ? state_from_control(r[CIA_CRA], false, counters[i])
                             : state_from_control(r[CIA_CRB], (r[CIA_CRB] & 0x40) != 0,
                                                  counters[i]);
    ciatimer_schedule(t);
  }
  const cia_wiring *w = cia->wiring;
  interrupt_lines_set_source(w->cpu.int_lines, w->int_source,
                             (img.icr_data & 0x80) ? (w->nmi ? SOURCE_NMI : SOURCE_IRQ) : 0);
}

}  // namespace

int cia_snapshot_save(cia_instance *cia, snap_file *file) {
  cia_update_timers(cia, *cia->wiring->cpu.clk);
  snap_module *m = snap_module_begin(file, cia->wiring->name, MAJOR, MINOR);
  if (!m) return -1;
  snap_image img{};
  fill_image(cia, img);
  int rc = snap_fields_put(m, rows, &img);
  if (snap_module_end(m) < 0) rc = -1;
  return rc;
}

int cia_snapshot_load(cia_instance *cia, snap_file *file) {
  uint8_t major = 0, minor = 0;
  snap_module *m = snap_module_find(file, cia->wiring->name, &major, &minor);
  if (!m) return -1;
  if (major != MAJOR) {
    if (major > MAJOR)
      log_err(cia->log, "Snapshot module version (%d.%d) newer than %d.%d.", major, minor, MAJOR,
              MINOR);
    else
      log_err(cia->log, "Snapshot module version (%d.%d) older than %d.%d is not supported.",
              major, minor, MAJOR, MINOR);
    snap_module_end(m);
    return -1;
  }
  snap_image img{};
  const char *missing = nullptr;
  if (snap_fields_get(m, rows, &img, minor, &missing) < 0) {
    log_err(cia->log, "Snapshot module %s ends before its field %s.", cia->wiring->name, missing);
    snap_module_end(m);
    return -1;
  }
  // A state word indexes the transition table: refuse one that no timer can hold.
  if (minor >= 1 && (((img.ta_state | img.tb_state) & ~CIATIMER_STATE_MASK) ||
                     counting_from_zero(img.ta_state, img.ta_counter) ||
                     counting_from_zero(img.tb_state, img.tb_counter))) {
    log_err(cia->log, "Snapshot module %s holds an invalid timer state.", cia->wiring->name);
    snap_module_end(m);
    return -1;
  }
  if (snap_module_end(m) < 0) return -1;
  commit_image(cia, img, minor >= 1);
  return 0;
}
