// The bus VIA's port code: port B on the serial bus (1541, 1541-II, 1571) or
// on the IEEE-488 control lines (2031); port A free, on the parallel cable
// (1541, 1541-II), on the 1571's speed, side, byte-ready and track-0 lines, or
// on the IEEE-488 data lines (2031). The wiring follows the drive's type at
// every access; only the choice between the serial record and the IEEE-488
// lines is made at reset and at a snapshot load.
#include "drive/drive.h"
#include "drive/drive_via.h"
#include "drive/rotation.h"
#include "media/ieee488.h"

drive_bus_via drive_bus_vias[DRIVE_COUNT] = {
    {.via = &via1d0_state, .is_out = 1, .iecbus = nullptr},
    {.via = &via1d1_state, .is_out = 1, .iecbus = nullptr},
};

namespace {

// Serial port B: inputs PB0 DATA, PB2 CLK, PB7 ATN (1 while the line is low);
// PB1, PB3 and PB4 read back ORB; PB5 and PB6 the unit number minus 8.
constexpr uint8_t SERIAL_READBACK = 0x1A;
constexpr uint8_t SERIAL_INVERT = 0x85;

// 2031 port B: 0 drives the line low (asserts it) or reads it asserted.
constexpr uint8_t IEEE_PB_ATN_ACK = 0x01;
constexpr uint8_t IEEE_PB_NRFD = 0x02;
constexpr uint8_t IEEE_PB_NDAC = 0x04;
constexpr uint8_t IEEE_PB_EOI = 0x08;
constexpr uint8_t IEEE_PB_TALK = 0x10;
constexpr uint8_t IEEE_PB_DAV = 0x40;
constexpr uint8_t IEEE_PB_ATN = 0x80;

// 1571 port A: PA0 track-0 sensor (0 on track 1), PA2 side, PA5 2 MHz, PA7 byte ready (low).
constexpr uint8_t PA_1571_TRACK0 = 0x01;
constexpr uint8_t PA_1571_SIDE = 0x04;
constexpr uint8_t PA_1571_2MHZ = 0x20;
constexpr uint8_t PA_1571_BYTE_READY = 0x80;
constexpr int PA_1571_SIDE_SHIFT = 2;
constexpr int32_t TRACK0_HALF_TRACK = 2;

// How drive 0's and drive 1's bus VIAs differ.
struct bus_row {
  uint8_t ieee_source;  // this drive's bit in the IEEE-488 line masks
  void (*ieee_data_put)(uint8_t value);
  uint8_t serial_unit_bits;  // PB5/PB6: unit number minus 8
  uint8_t ieee_unit_low;     // 2031: bits that read 0 while CA2 is low
};
const bus_row rows[DRIVE_COUNT] = {
    {.ieee_source = IEEE_SOURCE_DRIVE8,
     .ieee_data_put = ieee_data_put_drive8,
     .serial_unit_bits = 0x00,
     .ieee_unit_low = 0x03},
    {.ieee_source = IEEE_SOURCE_DRIVE9,
     .ieee_data_put = ieee_data_put_drive9,
     .serial_unit_bits = 0x20,
     .ieee_unit_low = 0x02},
};

inline int32_t type_of(int drive) { return drive_contexts[drive].type; }
inline bool is_2031(int drive) { return type_of(drive) == DRIVE_TYPE_2031; }
inline bool cable_on(int drive) {
  const int32_t type = type_of(drive);
  return (type == DRIVE_TYPE_1541 || type == DRIVE_TYPE_1541II) && drive_units[drive].parallel_cable;
}

inline uint8_t release_mask(int drive) { return static_cast<uint8_t>(~rows[drive].ieee_source); }

// The cable's strobe: a store to or a read of ORA while CA2 is a pulse output.
inline int cable_strobe(const via_state *via, bool is_ora) {
  return is_ora && (via->regs[VIA_PCR] & VIA_PCR_CA2_MODE) == VIA_PCR_CA2_PULSE ? 1 : 0;
}

inline uint8_t merge_port_a(const via_state *via, uint8_t input) {
  const uint8_t ddra = via->regs[VIA_DDRA];
  return static_cast<uint8_t>((input & ~ddra) | (via->regs[VIA_PRA] & ddra));
}

void set_line(void (*set)(uint8_t), void (*clr)(uint8_t), bool asserted, int drive) {
  if (asserted)
    set(rows[drive].ieee_source);
  else
    clr(release_mask(drive));
}

// NRFD and NDAC of a 2031 from its port B value: a listener holds them as
// its program says; an unanswered ATN (PB0 not matching ATN) holds both.
void ieee_handshake(int drive, uint8_t pb, bool ndac_first) {
  const bool talking = drive_bus_vias[drive].is_out != 0;
  const bool ack = (pb & IEEE_PB_ATN_ACK) != 0;
  const bool unanswered = ieee_bus.atn ? !ack : ack;
  const bool nrfd = (!talking && !(pb & IEEE_PB_NRFD)) || unanswered;
  const bool ndac = (!talking && !(pb & IEEE_PB_NDAC)) || unanswered;
  if (ndac_first) set_line(set_ndac, clr_ndac, ndac, drive);
  set_line(set_nrfd, clr_nrfd, nrfd, drive);
  if (!ndac_first) set_line(set_ndac, clr_ndac, ndac, drive);
}

// Port B of a 2031 onto the IEEE-488 lines: data, EOI, DAV, then the handshake.
void ieee_output(int drive, uint8_t pb, bool ndac_first) {
  drive_bus_via &bus = drive_bus_vias[drive];
  bus.is_out = pb & IEEE_PB_TALK;
  rows[drive].ieee_data_put(bus.is_out ? bus.via->pa_out : 0);
  set_line(set_eoi, clr_eoi, bus.is_out && !(pb & IEEE_PB_EOI), drive);
  set_line(set_dav, clr_dav, bus.is_out && !(pb & IEEE_PB_DAV), drive);
  ieee_handshake(drive, pb, ndac_first);
}

void drive_port_b(int drive, uint8_t pb, bool ndac_first) {
  if (drive_bus_vias[drive].iecbus || !is_2031(drive))
    drive_links.serial_out[drive](static_cast<uint8_t>(~pb));
  else
    ieee_output(drive, pb, ndac_first);
}

void port_b_output(via_state *via, uint8_t value, uint8_t previous) {
  if (value == previous) return;
  drive_port_b(drive_via_drive(via), value, false);
}

uint8_t port_b_input(via_state *via) {
  const int drive = drive_via_drive(via);
  if (!is_2031(drive)) {
    const uint8_t in = static_cast<uint8_t>(
        ((via->regs[VIA_PRB] & SERIAL_READBACK) | drive_links.serial_in[drive]()) ^ SERIAL_INVERT);
    return static_cast<uint8_t>(in | rows[drive].serial_unit_bits);
  }
  uint8_t in = 0xFF;
  if (drive_bus_vias[drive].is_out) {
    if (ieee_bus.nrfd) in &= static_cast<uint8_t>(~IEEE_PB_NRFD);
    if (ieee_bus.ndac) in &= static_cast<uint8_t>(~IEEE_PB_NDAC);
  } else {
    if (ieee_bus.eoi) in &= static_cast<uint8_t>(~IEEE_PB_EOI);
    if (ieee_bus.dav) in &= static_cast<uint8_t>(~IEEE_PB_DAV);
  }
  if (!ieee_bus.atn) in &= static_cast<uint8_t>(~IEEE_PB_ATN);
  return in;
}

// A 2031's device-number bits read 0 while CA2 is low.
uint8_t port_b_merged(via_state *via, uint8_t value) {
  const int drive = drive_via_drive(via);
  if (is_2031(drive) && via->ca2_state == 0) value &= static_cast<uint8_t>(~rows[drive].ieee_unit_low);
  return value;
}

void port_a_output(via_state *via, uint8_t value, bool is_ora) {
  const int drive = drive_via_drive(via);
  const int32_t type = type_of(drive);
  if (type == DRIVE_TYPE_1571) {
    const uint8_t changed = value ^ via->pa_out;
    if (changed & PA_1571_2MHZ) drive_select_2mhz(value & PA_1571_2MHZ, drive);
    if (changed & PA_1571_SIDE) drive_select_side((value & PA_1571_SIDE) >> PA_1571_SIDE_SHIFT, drive);
  } else if (type == DRIVE_TYPE_2031) {
    rows[drive].ieee_data_put(drive_bus_vias[drive].is_out ? value : 0);
  } else if (cable_on(drive)) {
    drive_links.cable_write[drive](value, cable_strobe(via, is_ora));
  }
}

uint8_t port_a_input(via_state *via, bool is_ora) {
  const int drive = drive_via_drive(via);
  const int32_t type = type_of(drive);
  if (type == DRIVE_TYPE_1571) {
    const drive_context &ctx = drive_contexts[drive];
    drive_unit &unit = drive_units[drive];
    drive_spin_disk_if_turning(&unit);
    uint8_t in = 0;
    if (!ctx.byte_ready) in |= PA_1571_BYTE_READY;
    if (unit.half_track != TRACK0_HALF_TRACK) in |= PA_1571_TRACK0;
    return merge_port_a(via, in);
  }
  if (type == DRIVE_TYPE_2031)
    return merge_port_a(via, drive_bus_vias[drive].is_out ? 0xFF : static_cast<uint8_t>(~ieee_bus.data));
  if (cable_on(drive)) return drive_links.cable_read(cable_strobe(via, is_ora));
  return static_cast<uint8_t>(~via->regs[VIA_DDRA] | via->regs[VIA_PRA]);
}

// The serial record, or none for a 2031 (whose serial outputs are released).
void choose_bus(int drive) {
  drive_bus_via &bus = drive_bus_vias[drive];
  bus.iecbus = drive_links.bus_lines();
  if (is_2031(drive)) {
    drive_links.release_bus_outputs(drive);
    bus.iecbus = nullptr;
  }
}

void reset(via_state *via) {
  const int drive = drive_via_drive(via);
  const uint8_t keep = release_mask(drive);
  clr_ndac(keep);
  clr_nrfd(keep);
  clr_dav(keep);
  clr_eoi(keep);
  rows[drive].ieee_data_put(0);
  drive_bus_vias[drive].is_out = 1;
  choose_bus(drive);
}

void snapshot_load_ports(via_state *via, uint8_t pa, uint8_t pb) {
  const int drive = drive_via_drive(via);
  choose_bus(drive);
  const int32_t type = type_of(drive);
  if (type == DRIVE_TYPE_1571) {
    drive_select_2mhz(pa & PA_1571_2MHZ, drive);
    drive_select_side((pa & PA_1571_SIDE) >> PA_1571_SIDE_SHIFT, drive);
  } else if (type == DRIVE_TYPE_2031) {
    rows[drive].ieee_data_put(drive_bus_vias[drive].is_out ? pa : 0);
  }
  if (cable_on(drive)) drive_links.cable_write[drive](pa, 0);
  drive_port_b(drive, pb, true);
}

void set_ieee_atn(int drive, int level) {
  drive_bus_via &bus = drive_bus_vias[drive];
  if (!is_2031(drive) || !bus.via->wiring) return;
  via_signal_line(bus.via, VIA_SIG_CA1, level != 0 ? 1 : 0);
  ieee_handshake(drive, bus.via->pb_out, false);
}

}  // namespace

const via_hooks drive_bus_via_hooks = {
    .port_a_output = port_a_output,
    .port_b_output = port_b_output,
    .port_a_input = port_a_input,
    .port_b_input = port_b_input,
    .port_b_merged = port_b_merged,
    .pcr_store = nullptr,
    .reset = reset,
    .snapshot_load_ports = snapshot_load_ports,
    .snapshot_load_pcr = nullptr,
};

void via1d0_set_ieee_atn(int level) { set_ieee_atn(0, level); }
void via1d1_set_ieee_atn(int level) { set_ieee_atn(1, level); }

void via1d0_output_port_b(uint8_t value) { drive_port_b(0, value, true); }
void via1d1_output_port_b(uint8_t value) { drive_port_b(1, value, true); }
