// CIA1 of the C64: the keyboard matrix through both ports, the two joystick
// ports, the light-pen trigger on PB4 and the IRQ on main source 2.
#include <atomic>

#include "c64/cia_c64.h"
#include "c64/keyboard_matrix.h"
#include "c64/maincpu.h"

cia_instance cia1;
cia_c64_video_calls cia_c64_video = {nullptr, nullptr, nullptr, nullptr};

namespace {

int extra_keys_enabled = 0;
uint8_t extra_key_lines = 0xFF;

inline uint8_t row_keys(int row) {
  return static_cast<uint8_t>(keyboard_matrix[row].load(std::memory_order_relaxed));
}
inline uint8_t column_keys(int column) {
  return static_cast<uint8_t>(keyboard_matrix_columns[column].load(std::memory_order_relaxed));
}
inline uint8_t joystick(int port) { return joy_port_value[port].load(std::memory_order_relaxed); }

void pre_access(cia_instance *, cia_access_form form) {
  if (form == CIA_ACCESS_STORE) {
    if (cia_c64_video.catch_up_store)
      cia_c64_video.catch_up_store(maincpu_opcode_write_cycles[maincpu_last_opcode & 0xFF]);
  } else if (cia_c64_video.catch_up_read) {
    cia_c64_video.catch_up_read();
  }
}

// A port B line counts as low when CIA1 drives it low or joystick 2 holds it;
// keys on such a column pull their rows low, even on output bits; joystick 2
// pulls port A low directly.
uint8_t port_a_input(cia_instance *cia) {
  const uint8_t j2 = joystick(JOY_PORT_2);
  const uint8_t selected = static_cast<uint8_t>(~j2 & cia->port_b_out);
  uint8_t v = cia->port_a_out;
  for (int j = 0; j < 8; j++)
    if (!(selected & (1 << j))) v &= static_cast<uint8_t>(~column_keys(j));
  return static_cast<uint8_t>(v & ~j2);
}

// A row counts as selected when CIA1 drives its port A line low or joystick 1
// holds it; keys pull only input bits of port B low; joystick 1 pulls any bit.
uint8_t port_b_input(cia_instance *cia, bool) {
  const uint8_t j1 = joystick(JOY_PORT_1);
  const uint8_t selected = static_cast<uint8_t>(~j1 & cia->port_a_out);
  const uint8_t ddrb = cia->regs[CIA_DDRB];
  uint8_t v = static_cast<uint8_t>(~ddrb);
  for (int i = 0; i < 8; i++)
    if (!(selected & (1 << i))) v &= static_cast<uint8_t>(~row_keys(i));
  if (extra_keys_enabled)
    for (int k = 0; k < 3; k++)
      if (!(extra_key_lines & (1 << k))) v &= static_cast<uint8_t>(~row_keys(8 + k));
  return static_cast<uint8_t>(((cia->regs[CIA_PRB] & ddrb) | v) & ~j1);
}

void port_b_output(cia_instance *, uint8_t value, uint8_t previous, uint32_t clk) {
  if (((value ^ previous) & 0x10) && cia_c64_video.latch_light_pen)
    cia_c64_video.latch_light_pen(clk);
}

const cia_wiring wiring = {
    "CIA1",
    {&maincpu_clock, &maincpu_alarms, &maincpu_clock_guard, &maincpu_rmw_flag,
     &maincpu_int_lines},
    MAINCPU_SOURCE_CIA1,
    false,  // IRQ
    true,   // read suppression
    {pre_access, nullptr, port_b_output, nullptr, port_a_input, port_b_input, nullptr, nullptr,
     nullptr, nullptr},
    cia1_timer_a_alarm,
    cia1_timer_b_alarm,
    cia1_tod_tick,
};

}  // namespace

CIA_DEFINE_OPERATIONS(cia1, cia1)

void cia1_setup() { cia_setup(&cia1, &wiring); }

void cia1_set_extra_key_lines(uint8_t lines) { extra_key_lines = lines; }

void cia1_enable_extra_keys(int enabled) { extra_keys_enabled = enabled; }
