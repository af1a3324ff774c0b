// The VIA snapshot module, version 1.0: one row table walked by the writer
// and the reader. The reader loads into a scratch image and only changes the
// chip once the whole module has been read.
#include <cstddef>
#include <cstdint>

#include "chips/via.h"
#include "core/interrupt.h"
#include "core/snapshot.h"

namespace {

constexpr uint8_t MAJOR = 1, MINOR = 0;

constexpr uint8_t RUNNING_T1 = 0x80, RUNNING_T2 = 0x40;
constexpr uint8_t PB7_HIGH = 0x80;
constexpr uint8_t CA2_HIGH = 0x80, CB2_HIGH = 0x40;
constexpr uint16_t T1_UNDERFLOW_COUNT = 0xFFFF;  // what timer 1 reads at its underflow clock

// The module's fields in file order.
struct snap_image {
  uint8_t ora, ddra, orb, ddrb;
  uint16_t t1_latch, t1_counter;
  uint8_t t2_latch_low;
  uint16_t t2_counter;
  uint8_t running;  // RUNNING_T1, RUNNING_T2
  uint8_t sr, acr, pcr, ifr, ier;
  uint8_t pb7;          // PB7_HIGH
  uint8_t shift_state;  // always 0
  uint8_t ca2_cb2;      // CA2_HIGH, CB2_HIGH
  uint8_t pa_in, pb_in;
};

#define F(field) SNAP_FIELD(snap_image, field)
const snap_field rows[] = {
    F(ora),         F(ddra),         F(orb),        F(ddrb),    F(t1_latch),
    F(t1_counter),  F(t2_latch_low), F(t2_counter), F(running), F(sr),
    F(acr),         F(pcr),          F(ifr),        F(ier),     F(pb7),
    F(shift_state), F(ca2_cb2),      F(pa_in),      F(pb_in),
};
#undef F

// The PB7 output a port B read would see now: the toggle state is only
// brought up to date by accesses, so it is caught up on a copy.
int pb7_level_now(const via_state *via, uint32_t clk) {
  via_state copy = *via;
  via_pb7_catch_up(&copy, clk);
  return via_pb7_level(&copy);
}

void fill_image(const via_state *via, snap_image &img) {
  const uint32_t c = *via->wiring->cpu.clk;
  const uint8_t *r = via->regs;
  img.ora = r[VIA_PRA];
  img.ddra = r[VIA_DDRA];
  img.orb = r[VIA_PRB];
  img.ddrb = r[VIA_DDRB];
  img.t1_latch = static_cast<uint16_t>(via->t1_latch);
  img.t1_counter = via_timer1_counter(via, c);
  img.t2_latch_low = r[VIA_T2CL];
  img.t2_counter = via_timer2_counter(via, c);
  img.running = static_cast<uint8_t>((via->t1_alarm_clk != 0 ? RUNNING_T1 : 0) |
                                     (via->t2_alarm_clk != 0 ? RUNNING_T2 : 0));
  img.sr = r[VIA_SR];
  img.acr = r[VIA_ACR];
  img.pcr = r[VIA_PCR];
  img.ifr = static_cast<uint8_t>(via->ifr);
  img.ier = static_cast<uint8_t>(via->ier);
  img.pb7 = pb7_level_now(via, c) ? PB7_HIGH : 0;
  img.shift_state = 0;
  img.ca2_cb2 =
      static_cast<uint8_t>((via->ca2_state ? CA2_HIGH : 0) | (via->cb2_state ? CB2_HIGH : 0));
  img.pa_in = via->pa_in;
  img.pb_in = via->pb_in;
}

void commit_image(via_state *via, const snap_image &img) {
  const via_wiring *w = via->wiring;
  const uint32_t c = *w->cpu.clk;
  uint8_t *r = via->regs;
  alarm_cancel(&via->t1_alarm);
  alarm_cancel(&via->t2_alarm);
  via->t1_alarm_clk = 0;
  via->t2_alarm_clk = 0;

  r[VIA_PRA] = img.ora;
  r[VIA_DDRA] = img.ddra;
  r[VIA_PRB] = img.orb;
  r[VIA_DDRB] = img.ddrb;
  const uint8_t pa = static_cast<uint8_t>(~img.ddra | img.ora);
  const uint8_t pb = static_cast<uint8_t>(~img.ddrb | img.orb);
  via->pa_out = pa;
  via->pb_out = pb;
  if (w->hooks.snapshot_load_ports) w->hooks.snapshot_load_ports(via, pa, pb);

  via->t1_latch = img.t1_latch;
  r[VIA_T1LL] = static_cast<uint8_t>(img.t1_latch);
  r[VIA_T1LH] = static_cast<uint8_t>(img.t1_latch >> 8);
  // Below a latch of 0xFFFF a counter of 0xFFFF can only be the underflow clock itself.
  const bool t1_underflow_now =
      img.t1_counter == T1_UNDERFLOW_COUNT && img.t1_latch != T1_UNDERFLOW_COUNT;
  if (t1_underflow_now) {
    via->t1_base_clk = c;
    via->t1_alarm_clk = c + via_t1_period(via);
  } else {
    // The counter formulas read back: timer 1 reads v at base - v - 1, timer 2 w at base - w - 2.
    via->t1_base_clk = c + img.t1_counter + 1;
    via->t1_alarm_clk = via->t1_base_clk;
  }
  r[VIA_T2CL] = img.t2_latch_low;
  via->t2_base_clk = c + img.t2_counter + 2;
  via->t2_alarm_clk = c + img.t2_counter + 1;
  if (img.running & RUNNING_T1)
    alarm_set(&via->t1_alarm, via->t1_alarm_clk);
  else
    via->t1_alarm_clk = 0;
  if (img.running & RUNNING_T2)
    alarm_set(&via->t2_alarm, via->t2_alarm_clk);
  else
    via->t2_alarm_clk = 0;

  r[VIA_SR] = img.sr;
  r[VIA_ACR] = img.acr;
  r[VIA_PCR] = img.pcr;
  via->ifr = img.ifr & VIA_IM_ALL;  // bit 7 is never stored
  via->ier = img.ier & VIA_IM_ALL;
  interrupt_lines_set_source(w->cpu.int_lines, w->int_source,
                             (via->ifr & via->ier) != 0 ? SOURCE_IRQ : 0);

  // The saved level is the output now; at the underflow clock itself the
  // next access counts that underflow once more.
  const int32_t level = img.pb7 != 0 ? 1 : 0;
  via->pb7_toggle = t1_underflow_now ? level ^ 1 : level;
  via->pb7_underflow_now = 0;
  via->pb7_oneshot_high = 0;
  via->ca2_state = img.ca2_cb2 & CA2_HIGH;
  via->cb2_state = img.ca2_cb2 & CB2_HIGH;
  if (w->hooks.snapshot_load_pcr) w->hooks.snapshot_load_pcr(via);
  via->pa_in = img.pa_in;
  via->pb_in = img.pb_in;
}

}  // namespace

int via_snapshot_save(via_state *via, snap_file *file) {
  via_run_due_alarms(via, *via->wiring->cpu.clk);
  snap_module *m = snap_module_begin(file, via->wiring->module_name, MAJOR, MINOR);
  if (!m) return -1;
  snap_image img{};
  fill_image(via, img);
  int rc = snap_fields_put(m, rows, &img);
  if (snap_module_end(m) < 0) rc = -1;
  return rc;
}

int via_snapshot_load(via_state *via, snap_file *file) {
  const char *name = via->wiring->module_name;
  uint8_t major = 0, minor = 0;
  snap_module *m = snap_module_find(file, name, &major, &minor);
  if (!m) return -1;
  if (major != MAJOR || minor > MINOR) {
    log_err(via->log, "Snapshot module version (%d.%d) newer than %d.%d.", major, minor, MAJOR,
            MINOR);
    snap_module_end(m);
    return -1;
  }
  snap_image img{};
  const char *missing = nullptr;
  if (snap_fields_get(m, rows, &img, minor, &missing) < 0) {
    log_err(via->log, "Snapshot module %s ends before its field %s.", name, missing);
    snap_module_end(m);
    return -1;
  }
  if (snap_module_end(m) < 0) return -1;
  commit_image(via, img);
  return 0;
}
