// The 6525 TPI of the IEEE-488 interface: port A drives the handshake and ATN
// lines (talk or listen by PA1, ATN by PA3 while PA0 is low), port B the data
// lines, port C the interrupt latches with their stack and priority.
#include "c64/tpi.h"

#include "c64/iecbus.h"
#include "media/ieee488.h"

// Emulates the chip's registers and passes their effects on to the IEEE-488 bus. Stores to ports A
// and B recompute the pin levels, where a pin set as input counts as high, and a low pin asserts
// its bus line. Port A also decides the direction, which put_data and tpi_read consult through
// tpi.talk. Interrupt inputs enter through tpi_set_int and are latched in PRC; enabled ones are
// also noted in irq_stack, and AIR holds what is active until a read of it acknowledges that.
tpi_chip tpi = {};
log_handle tpi_log = LOG_NONE;

namespace {

// The mask handed to the clr_ calls: every bit except the TPI's own, $FD for source 2.
constexpr uint8_t RELEASE = static_cast<uint8_t>(~TPI_SOURCE);

uint8_t &reg(int r) { return tpi.regs[r]; }
bool interrupt_mode() { return (reg(TPI_CR) & 0x01) != 0; }
bool priority_on() { return (reg(TPI_CR) & 0x02) != 0; }

// Bus data is the inverse of the pins: port B at $FE puts $01 on the bus. While listening, the TPI
// contributes 0.
void put_data() {
  ieee_data_put_tpi(tpi.talk ? static_cast<uint8_t>(~tpi.last_port_b) : 0);
}

// The interrupt bit b is latched; AIR takes it by the priority rule.
void latch_bit(uint8_t b) {
  reg(TPI_PRC) |= b;
  // A masked bit stays latched in PRC, so enabling it later through DDRC can still make it active.
  if (!(reg(TPI_DDRC) & b)) return;
  if (priority_on()) {
    // True only if b is above every other latched bit: $08 beats $07, but $04 loses to a latched
    // $08.
    if (b > (reg(TPI_PRC) & static_cast<uint8_t>(~b))) reg(TPI_AIR) = b;
  } else if (reg(TPI_AIR) == 0) {
    reg(TPI_AIR) = b;
  }
  tpi.irq_stack |= b;
}

// A store to DDRC (the interrupt mask) re-evaluates the latches.
void reevaluate_latches() {
  // Going from the highest bit down lets the highest enabled latch claim an empty AIR when
  // priority is off.
  for (int i = 4; i >= 0; i--) {
    const uint8_t b = static_cast<uint8_t>(1 << i);
    if (!(reg(TPI_PRC) & b) || !(reg(TPI_DDRC) & b)) continue;
    if (tpi.debug && !(tpi.irq_stack & b))
      log_info(tpi_log, "set_latch_bit(%02x, mask=%02x)", b, reg(TPI_DDRC));
    latch_bit(b);
  }
}

// Runs on a store to AIR, whose value is ignored. With priority on, the highest bit still on the
// stack becomes active again.
void pop_irq_state() {
  if (tpi.debug)
    log_info(tpi_log, "pop_irq_state(latches=%02x, stack=%02x, active=%02x)", reg(TPI_PRC),
             tpi.irq_stack, reg(TPI_AIR));
  if (!priority_on() || tpi.irq_stack == 0) return;
  for (int i = 4; i >= 0; i--) {
    const uint8_t b = static_cast<uint8_t>(1 << i);
    if (tpi.irq_stack & b) {
      reg(TPI_AIR) = b;
      return;
    }
  }
}

// Reading AIR takes the active interrupt off the latches and the stack. Without priority, all
// remaining bits move to AIR together: active $01 with stack $07 returns $01 and leaves $06 for
// the next read.
uint8_t push_irq_state() {
  if (tpi.debug)
    log_info(tpi_log, "push_irq_state(latches=%02x, act=%02x, stack=%02x mask=%02x).",
             reg(TPI_PRC), reg(TPI_AIR), tpi.irq_stack, reg(TPI_DDRC));
  const uint8_t active = reg(TPI_AIR);
  reg(TPI_PRC) &= static_cast<uint8_t>(~active);
  tpi.irq_stack &= static_cast<uint8_t>(~active);
  reg(TPI_AIR) = 0;
  if (!priority_on()) {
    reg(TPI_AIR) = tpi.irq_stack;
    tpi.irq_stack = 0;
  }
  return active;
}

// CA and CB follow a port A read or a port B store.
void pulse_ca() {
  if (reg(TPI_CR) & 0x20) return;
  tpi.ca = (reg(TPI_CR) & 0x30) == 0x10 ? 1 : 0;
}

void pulse_cb() {
  if (reg(TPI_CR) & 0x80) return;
  tpi.cb = (reg(TPI_CR) & 0xC0) == 0x40 ? 1 : 0;
}

void set_control(uint8_t v) {
  if (tpi.debug) log_info(tpi_log, "write %02x to CREG", v);
  // In mode 0 neither branch applies, so the output keeps its present level.
  reg(TPI_CR) = v;
  if (v & 0x20)
    tpi.ca = v & 0x10;
  else if (v & 0x10)
    tpi.ca = 1;
  if (v & 0x80)
    tpi.cb = v & 0x40;
  else if (v & 0x40)
    tpi.cb = 1;
}

}  // namespace

void tpi_update_port_a(int force) {
  // With DDRA $0F and PRA $05 the pins are $F5: PA1 is low, so the TPI listens, and PA0 is high,
  // so the low PA3 does not assert ATN.
  const uint8_t pa = static_cast<uint8_t>(~reg(TPI_DDRA) | reg(TPI_PRA));
  if (!force && pa == tpi.last_port_a) return;
  const uint8_t low = static_cast<uint8_t>(~pa);
  tpi.atn_control = pa & 0x01;
  tpi.talk = (pa >> 1) & 1;
  // Must follow the update of tpi.talk, which decides whether port B reaches the bus.
  put_data();
  if (tpi.talk) {
    clr_ndac(RELEASE);
    clr_nrfd(RELEASE);
    if (low & 0x10) set_dav(TPI_SOURCE); else clr_dav(RELEASE);
    if (low & 0x20) set_eoi(TPI_SOURCE); else clr_eoi(RELEASE);
  } else {
    if (low & 0x80) set_nrfd(TPI_SOURCE); else clr_nrfd(RELEASE);
    if (low & 0x40) set_ndac(TPI_SOURCE); else clr_ndac(RELEASE);
    clr_dav(RELEASE);
    clr_eoi(RELEASE);
  }
  if (!tpi.atn_control && (low & 0x08))
    set_atn(TPI_SOURCE);
  else
    clr_atn(RELEASE);
  tpi.last_port_a = pa;
}

void tpi_reset() {
  if (tpi_log == LOG_NONE) tpi_log = log_source_open("TPI");
  reg(TPI_PRA) = reg(TPI_PRC) = reg(TPI_DDRC) = reg(TPI_AIR) = 0;
  tpi.irq_stack = 0;
  tpi.ca = tpi.cb = 0;
  tpi.input_high = 0xFF;
  tpi.last_port_a = tpi.last_port_b = tpi.last_port_c = 0xFF;
  clr_atn(RELEASE);
  clr_ndac(RELEASE);
  clr_nrfd(RELEASE);
  clr_dav(RELEASE);
  clr_eoi(RELEASE);
  ieee_data_put_tpi(0);
  // Both agree with port A's pins being all high after the reset.
  tpi.talk = tpi.atn_control = 1;
}

void tpi_store(int r, uint8_t v) {
  r &= 7;
  switch (r) {
    case TPI_PRA:
    case TPI_DDRA:
      reg(r) = v;
      tpi_update_port_a(0);
      break;
    case TPI_PRB:
    case TPI_DDRB:
      reg(r) = v;
      tpi.last_port_b = static_cast<uint8_t>(~reg(TPI_DDRB) | reg(TPI_PRB));
      put_data();
      pulse_cb();
      break;
    case TPI_PRC:
      if (interrupt_mode()) {
        // In interrupt mode a store can only clear latches: writing $FE clears latch 0 and keeps
        // the others.
        reg(TPI_PRC) &= v;
      } else {
        reg(TPI_PRC) = v;
        tpi.last_port_c = static_cast<uint8_t>(~reg(TPI_DDRC) | reg(TPI_PRC));
      }
      break;
    case TPI_DDRC:
      reg(TPI_DDRC) = v;
      if (interrupt_mode())
        reevaluate_latches();
      else
        tpi.last_port_c = static_cast<uint8_t>(~reg(TPI_DDRC) | reg(TPI_PRC));
      break;
    case TPI_CR:
      set_control(v);
      break;
    case TPI_AIR:
      pop_irq_state();
      break;
  }
}

uint8_t tpi_read(int r) {
  r &= 7;
  switch (r) {
    case TPI_PRA: {
      // The drives are brought up to the present first, so that the lines read below reflect what
      // they have done by now.
      iecbus_catch_up_drives();
      uint8_t in = 0xFF;
      if (tpi.talk) {
        if (ieee_bus.nrfd) in &= 0x7F;
        if (ieee_bus.ndac) in &= 0xBF;
      } else {
        if (ieee_bus.dav) in &= 0xEF;
        if (ieee_bus.eoi) in &= 0xDF;
      }
      if (tpi.atn_control && ieee_bus.atn) in &= 0xF7;
      // Output bits read back the register, input bits the bus.
      const uint8_t v = static_cast<uint8_t>((in & ~reg(TPI_DDRA)) | (reg(TPI_PRA) & reg(TPI_DDRA)));
      pulse_ca();
      return v;
    }
    case TPI_PRB: {
      iecbus_catch_up_drives();
      const uint8_t in = tpi.talk ? 0xFF : ieee_bus.data;
      return static_cast<uint8_t>((in & ~reg(TPI_DDRB)) | (reg(TPI_PRB) & reg(TPI_DDRB)));
    }
    case TPI_PRC:
      if (interrupt_mode())
        return static_cast<uint8_t>((reg(TPI_PRC) & 0x1F) | 0xC0 | (reg(TPI_AIR) ? 0x20 : 0));
      return static_cast<uint8_t>(~reg(TPI_DDRC) | reg(TPI_PRC));
    case TPI_AIR:
      return push_irq_state();
    default:
      return reg(r);
  }
}

void tpi_set_int(int input, int level) {
  if (input < 0 || input > 4) return;
  const uint8_t b = static_cast<uint8_t>(1 << input);
  const uint8_t cr = reg(TPI_CR);
  // Inputs 3 and 4 latch on the edge their CR bit selects (set: falling);
  // inputs 0-2 on the rising edge.
  const bool falling_selected = input >= 3 && (cr & (b >> 1)) != 0;
  // Only a change of level counts; repeating the present level returns without latching.
  if (level == 0) {
    if (!(tpi.input_high & b)) return;
    if (input >= 3 && falling_selected) latch_bit(b);
    tpi.input_high &= static_cast<uint8_t>(~b);
  } else {
    if (tpi.input_high & b) return;
    if (input < 3 || !falling_selected) latch_bit(b);
    tpi.input_high |= b;
  }
  if (input == 3 && (cr & 0x30) == 0) tpi.ca = 1;
  if (input == 4 && (cr & 0xC0) == 0) tpi.cb = 1;
}

// Sets the remembered level without latching an interrupt or touching CA and CB, unlike
// tpi_set_int.
void tpi_restore_int(int input, int level) {
  if (input < 0 || input > 4) return;
  const uint8_t b = static_cast<uint8_t>(1 << input);
  if (level)
    tpi.input_high |= b;
  else
    tpi.input_high &= static_cast<uint8_t>(~b);
}
