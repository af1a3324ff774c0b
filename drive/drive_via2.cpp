// The disk-controller VIA's port code: port B drives the head stepper, the
// spindle motor, the LED and the speed zone and reads SYNC and the write
// protection; port A is the GCR byte written to or read from the disk; the
// PCR's CA2 and CB2 select the byte-ready output and read or write mode. All
// of it acts on the drive's record and its rotation (drive/rotation.h).
#include "drive/drive.h"
#include "drive/drive_via.h"
#include "drive/rotation.h"

namespace {

// Port B: stepper phase, motor, LED (outputs), speed zone (outputs).
constexpr uint8_t PB_PHASE = 0x03;
constexpr uint8_t PB_MOTOR = 0x04;
constexpr uint8_t PB_LED = 0x08;
constexpr uint8_t PB_ZONE = 0x60;
constexpr int PB_ZONE_SHIFT = 5;

// PCR: the manual output modes of CA2 and CB2 (bits 3-2, 7-6 = 11); the
// drive's byte-ready output and read mode are on unless the manual output is low.
constexpr uint8_t PCR_CA2_MANUAL = 0x0C;
constexpr uint8_t PCR_CB2_MANUAL = 0xC0;
constexpr uint8_t PCR_BYTE_READY = 0x02;
constexpr uint8_t PCR_READ_MODE = 0x20;

// Drive cycles for which port A reads 0 after a disk is inserted, and after
// an insertion that followed a removal.
constexpr uint32_t ATTACH_QUIET_CYCLES = 1199999;
constexpr uint32_t REATTACH_QUIET_CYCLES = 799999;

inline drive_unit &unit_of(const via_state *via) { return drive_units[drive_via_drive(via)]; }
inline drive_context &context_of(const via_state *via) { return drive_contexts[drive_via_drive(via)]; }

// The rotation up to the drive clock while the disk turns.
inline void bring_disk_up_to_date(const via_state *via) { drive_spin_disk_if_turning(&unit_of(via)); }

inline void select_zone(drive_unit &unit, uint8_t pb) {
  unit.rot_table = unit.rot_tables[(pb >> PB_ZONE_SHIFT) & (DRIVE_ROT_ZONES - 1)];
}

inline void set_motor(drive_context &ctx, uint8_t pb) {
  ctx.byte_ready_bits = (ctx.byte_ready_bits & ~DRIVE_MOTOR_ON) | (pb & PB_MOTOR);
}

// Runs on every store to ORB or DDRB, also when the value is unchanged.
void port_b_output(via_state *via, uint8_t value, uint8_t previous) {
  const int drive = drive_via_drive(via);
  drive_context &ctx = drive_contexts[drive];
  drive_unit &unit = drive_units[drive];
  const uint8_t changed = value ^ previous;
  ctx.led = value & PB_LED;
  if ((changed & PB_PHASE) && (value & PB_MOTOR)) {
    const int p = value & PB_PHASE, q = previous & PB_PHASE;
    if (q == ((p + 1) & PB_PHASE))
      drive_step_head(-1, drive);
    else if (q == ((p - 1) & PB_PHASE))
      drive_step_head(1, drive);
  }
  if (changed & PB_ZONE) select_zone(unit, value);
  if (changed & PB_MOTOR) set_motor(ctx, value);
}

// The head status merged with the outputs is what the snapshot keeps.
uint8_t port_b_input(via_state *via) { return static_cast<uint8_t>(drive_read_head_status(&unit_of(via))); }

uint8_t port_b_merged(via_state *via, uint8_t value) {
  via->pb_in = value;
  return value;
}

void port_a_output(via_state *via, uint8_t value, bool) {
  bring_disk_up_to_date(via);
  unit_of(via).write_byte = value;
}

uint8_t port_a_input(via_state *via, bool) {
  drive_unit &unit = unit_of(via);
  drive_context &ctx = context_of(via);
  const uint32_t clk = *via->wiring->cpu.clk;
  if (unit.attach_clk != 0) {
    if (clk - unit.attach_clk <= ATTACH_QUIET_CYCLES)
      unit.last_read_byte = 0;
    else
      unit.attach_clk = 0;
  } else if (unit.reattach_clk != 0) {
    if (clk - unit.reattach_clk <= REATTACH_QUIET_CYCLES)
      unit.last_read_byte = 0;
    else
      unit.reattach_clk = 0;
  } else {
    bring_disk_up_to_date(via);
  }
  const uint8_t ddra = via->regs[VIA_DDRA];
  const uint8_t value = static_cast<uint8_t>((unit.last_read_byte & ~ddra) | (via->regs[VIA_PRA] & ddra));
  if (ctx.type == DRIVE_TYPE_1571 && ctx.byte_ready) ctx.byte_ready = 0;
  return value;
}

// Byte ready and read mode are on unless CA2 or CB2 is a manual low output;
// a change of read or write mode takes effect at the next byte boundary.
uint8_t pcr_store(via_state *via, uint8_t value) {
  const uint8_t old = via->regs[VIA_PCR];
  if (value == old) return value;
  uint8_t kept = value;
  if ((value & PCR_CA2_MANUAL) != PCR_CA2_MANUAL) kept |= PCR_BYTE_READY;
  if ((value & PCR_CB2_MANUAL) != PCR_CB2_MANUAL) kept |= PCR_READ_MODE;
  drive_unit &unit = unit_of(via);
  drive_apply_via2_pcr(kept, &unit);
  if ((value ^ old) & PCR_READ_MODE) {
    bring_disk_up_to_date(via);
    unit.mode_change_pending = 1;
  }
  return kept;
}

void reset(via_state *via) {
  context_of(via).led = PB_LED;
  drive_refresh_indicators();
}

// The head does not move and write_byte keeps its value.
void snapshot_load_ports(via_state *via, uint8_t, uint8_t pb) {
  drive_context &ctx = context_of(via);
  ctx.led = pb & PB_LED;
  select_zone(unit_of(via), pb);
  set_motor(ctx, pb);
}

void snapshot_load_pcr(via_state *via) { drive_apply_via2_pcr(via->regs[VIA_PCR], &unit_of(via)); }

}  // namespace

const via_hooks drive_disk_via_hooks = {
    .port_a_output = port_a_output,
    .port_b_output = port_b_output,
    .port_a_input = port_a_input,
    .port_b_input = port_b_input,
    .port_b_merged = port_b_merged,
    .pcr_store = pcr_store,
    .reset = reset,
    .snapshot_load_ports = snapshot_load_ports,
    .snapshot_load_pcr = snapshot_load_pcr,
};
