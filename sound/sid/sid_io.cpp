// The SID's I/O handlers for $D400-$D7FF (registers mirrored every 32 bytes),
// the 1351 mouse's potentiometer registers and the reset of the chip.
#include <cstdlib>
#include <cstring>

#include "core/clock_rewind.h"
#include "sound/sid/sid.h"
#include "sound/sound.h"

// Handles the CPU's access to the SID registers and passes it to the sound core. Each store is
// also kept in the shadow registers, from which a newly opened engine takes its state, so nothing
// is lost while no engine runs. Reads of 25 and 26 come from the mouse if it is enabled; the
// others ask the engine and fall back to substitutes when it returns a negative value. Each read
// is remembered for the first store of a read-modify-write instruction.
uint8_t sid_shadow_regs[SID_REGISTERS];
uint8_t sid_last_read;
uint8_t mouse_pot_x, mouse_pot_y;
void (*sid_sync_video)(int write_offset) = nullptr;
void (*sid_read_mickeys)(int *dx, int *dy) = nullptr;
sid_mouse_link sid_mouse = {};

namespace {

bool mouse_on() { return sid_mouse.enabled && *sid_mouse.enabled; }
bool mouse_there() { return sid_mouse.available && *sid_mouse.available; }

void update_mouse_pots() {
  if (!sid_mouse.moved || !*sid_mouse.moved) return;
  int dx = 0, dy = 0;
  if (sid_read_mickeys) sid_read_mickeys(&dx, &dy);
  // A third of the movement is added and the counter wraps at 256: 250 with a movement of 30
  // becomes 4.
  mouse_pot_x = static_cast<uint8_t>(mouse_pot_x + dx / 3);
  mouse_pot_y = static_cast<uint8_t>(mouse_pot_y + dy / 3);
  *sid_mouse.moved = 0;
}

}  // namespace

void sid_io_store(uint16_t address, uint8_t value) {
  const int r = address & 0x1F;
  sid_shadow_regs[r] = value;
  if (sid_sync_video) sid_sync_video(1 + static_cast<int>(*sound_core.rmw_flag));
  // sid_last_read still holds what this instruction read, which is the unmodified value it writes
  // back first.
  if (*sound_core.rmw_flag) {
    // A read-modify-write instruction stores its unmodified value one cycle earlier.
    clock_rewind_run(sound_core.cpu_clk, 1, [&] { sound_sid_store(r, sid_last_read); });
  }
  sound_sid_store(r, value);
}

uint8_t sid_io_read(uint16_t address) {
  if (sid_sync_video) sid_sync_video(0);
  const int r = address & 0x1F;
  uint8_t value;
  if (r == 25 && mouse_on()) {
    if (!mouse_there()) {
      value = 255;
    } else {
      update_mouse_pots();
      // Puts the position in bits 1 to 6, so the result is even and at most 126.
      value = static_cast<uint8_t>((mouse_pot_x >> 1) & 0x7E);
    }
  } else if (r == 26 && mouse_on()) {
    if (!mouse_there()) {
      value = 255;
    } else {
      update_mouse_pots();
      // Y runs the opposite way: counter 0 reads as 126 and 255 as 0.
      value = static_cast<uint8_t>(((255 - mouse_pot_y) >> 1) & 0x7E);
    }
  } else {
    const int c = sound_sid_read(r);
    if (c >= 0) {
      value = static_cast<uint8_t>(c);
    } else if (r == 25 || r == 26) {
      value = 255;
    } else {
      warning_set_emit(sid_warnings, 5, "program reading sid-registers (no sound)");
      // Programs often take random numbers from these two registers, so they keep changing even
      // without an engine.
      value = (r == 27 || r == 28) ? static_cast<uint8_t>(std::rand() & 0xFF) : 0;
    }
  }
  sid_last_read = value;
  return value;
}

void sid_clear_registers() {
  std::memset(sid_shadow_regs, 0, sizeof sid_shadow_regs);
  for (int r = 0; r < SID_REGISTERS; r++) sound_sid_store(r, 0);
  warning_set_clear(sid_warnings);
  sound_resync_clock();
}
