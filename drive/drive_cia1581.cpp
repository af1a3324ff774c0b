// The CIAs of the 1581s of units 8 and 9. Port A: bit 6 lights the LED, bit 3
// is the unit-number switch (open on unit 9). Port B: the serial bus (bit 1
// DATA out, 3 CLK out, 4 ATN acknowledge; bit 0 DATA in, 2 CLK in, 7 ATN in),
// on the same line record as the bus VIAs of the other models. FLAG sees the
// C64's ATN edges; the serial register's output goes to the bus glue's hook.
#include "drive/drive.h"
#include "drive/drive_cia.h"
#include "drive/drivecpu.h"

cia_instance cia1581d0;
cia_instance cia1581d1;

namespace {

constexpr uint8_t PA_LED = 0x40;
constexpr uint8_t PA_UNIT_SWITCH = 0x08;  // reads 1 as an input on unit 9
constexpr uint8_t PB_DATA_OUT = 0x02;
constexpr uint8_t PB_CLK_OUT = 0x08;
constexpr uint8_t PB_ATN_ACK = 0x10;
constexpr uint8_t PB_LATCHED_BITS = PB_DATA_OUT | PB_CLK_OUT | PB_ATN_ACK;
constexpr uint8_t PB_INVERTED_INPUTS = 0x85;  // DATA in, CLK in, ATN in read 1 when low
constexpr uint8_t LINE_ATN = 0x10, LINE_CLK = 0x40, LINE_DATA = 0x80;  // 1 = released

// The line record, fetched at every reset.
iecbus_lines *bus_lines[DRIVE_COUNT] = {nullptr, nullptr};

int drive_of(const cia_instance *cia) { return cia == &cia1581d1 ? 1 : 0; }

void port_a_output(cia_instance *cia, uint8_t value) {
  drive_contexts[drive_of(cia)].led = value & PA_LED;
}

uint8_t port_a_input(cia_instance *cia) {
  const uint8_t ddra = cia->regs[CIA_DDRA];
  uint8_t value = cia->regs[CIA_PRA] & ddra;
  if (drive_of(cia) == 1) value |= static_cast<uint8_t>(~ddra & PA_UNIT_SWITCH);
  return value;
}

void port_b_output(cia_instance *cia, uint8_t value, uint8_t, uint32_t) {
  const int drive = drive_of(cia);
  iecbus_lines *lines = bus_lines[drive];
  if (lines == nullptr) return;
  const uint8_t out = cia1581_drive_bus_lines(value, lines->c64_outputs);
  if (drive == 0) {
    lines->drive0_output = static_cast<uint8_t>(~value);
    lines->drive0_lines = out;
  } else {
    lines->drive1_output = static_cast<uint8_t>(~value);
    lines->drive1_lines = out;
  }
  drive_links.merge_lines();
}

uint8_t port_b_input(cia_instance *cia, bool) {
  const int drive = drive_of(cia);
  const iecbus_lines *lines = bus_lines[drive];
  const uint8_t seen = lines == nullptr ? 0xFF : drive == 0 ? lines->drive0_input : lines->drive1_input;
  return static_cast<uint8_t>(((cia->regs[CIA_PRB] & PB_LATCHED_BITS) | seen) ^ PB_INVERTED_INPUTS);
}

void serial_byte_out(cia_instance *, uint8_t value) { drive_links.sdr_written(value); }

void reset_extra(cia_instance *cia) { bus_lines[drive_of(cia)] = drive_links.bus_lines(); }

// The ports are back as saved without a word to the bus; the LED follows port A.
void snapshot_load_extra(cia_instance *cia) {
  drive_contexts[drive_of(cia)].led = cia->port_a_out & PA_LED;
  drive_links.sdr_written(cia->regs[CIA_SDR]);
}

constexpr cia_hooks hooks = {
    .pre_access = nullptr,
    .port_a_output = port_a_output,
    .port_b_output = port_b_output,
    .prb_write = nullptr,
    .port_a_input = port_a_input,
    .port_b_input = port_b_input,
    .icr_read = nullptr,
    .serial_byte_out = serial_byte_out,
    .reset_extra = reset_extra,
    .snapshot_load_extra = snapshot_load_extra,
};

constexpr cia_wiring wiring[DRIVE_COUNT] = {
    drive_cia_wiring("CIA1581D0", 0, hooks, cia1581d0_timer_a_alarm, cia1581d0_timer_b_alarm,
                     cia1581d0_tod_tick),
    drive_cia_wiring("CIA1581D1", 1, hooks, cia1581d1_timer_a_alarm, cia1581d1_timer_b_alarm,
                     cia1581d1_tod_tick),
};

}  // namespace

// CLK is held low while p bit 3 is set; DATA while p bit 1 is set, or while
// the acknowledge (p bit 4) is set and the C64 asserts ATN.
uint8_t cia1581_drive_bus_lines(uint8_t p, uint8_t c64_outputs) {
  const bool atn_asserted = (c64_outputs & LINE_ATN) == 0;
  const bool clk_low = (p & PB_CLK_OUT) != 0;
  const bool data_low = (p & PB_DATA_OUT) != 0 || ((p & PB_ATN_ACK) != 0 && atn_asserted);
  return static_cast<uint8_t>((clk_low ? 0 : LINE_CLK) | (data_low ? 0 : LINE_DATA));
}

CIA_DEFINE_OPERATIONS(cia1581d0, cia1581d0)
CIA_DEFINE_OPERATIONS(cia1581d1, cia1581d1)

void cia1581d0_setup() {
  if (cia1581d0.wiring == nullptr) cia_setup(&cia1581d0, &wiring[0]);
}
void cia1581d1_setup() {
  if (cia1581d1.wiring == nullptr) cia_setup(&cia1581d1, &wiring[1]);
}
