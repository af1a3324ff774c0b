// Reads arbitrary bytes as a TAP image and plays it in the datasette: the
// alarm runs pulse after pulse (long pauses are jumped over) until the deck
// stops at the end of the data or a bound is reached. While the deck plays
// with its motor on, its alarm is always pending (the deck never stalls),
// and the counter stays inside the file. Winding both ways ends at the ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "c64/c64.h"
#include "c64/c64mem.h"
#include "c64/cia_c64.h"
#include "c64/maincpu.h"
#include "chips/ciatimer.h"
#include "fuzz/fuzz_input_file.h"
#include "media/datasette.h"

namespace {

constexpr int MAX_ALARMS = 20000;
constexpr uint32_t CLOCK_LIMIT = 0x80000000u;

void set_up_once() {
  static const bool done = [] {
    maincpu_setup();
    c64_wire_media();
    c64mem_build_tables();
    ciatimer_build_table();
    cia1_setup();
    datasette_setup();
    return true;
  }();
  (void)done;
}

// Runs the due alarms until the deck is stopped or a bound is reached.
void run_deck(const tap_image_file *t) {
  for (int i = 0; i < MAX_ALARMS && t->mode != DATASETTE_STOP; i++) {
    if (maincpu_alarms.next_clk == ALARM_NONE_CLK) {
      if (t->mode == DATASETTE_PLAY && datasette_motor_on) std::abort();  // a stalled deck
      return;
    }
    if (maincpu_alarms.next_clk > CLOCK_LIMIT) return;
    maincpu_clock = maincpu_alarms.next_clk + static_cast<uint32_t>(i % 3);
    alarm_queue_run_due(&maincpu_alarms, maincpu_clock);
    if (t->counter < 0 || t->counter > t->size) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  set_up_once();
  const char *path = fuzz::input_file(data, size);
  if (!path) return 0;
  tap_image_file *tap = tap_image_open(path);
  if (!tap) return 0;
  if (tap->size != static_cast<long>(size) || tap->counter != TAP_HEADER_SIZE) std::abort();
  maincpu_clock = 100;
  cia1_reset_state();
  datasette_motor_changed(0);
  datasette_insert_tap(tap);
  datasette_press_button(DATASETTE_PLAY);
  datasette_motor_changed(1);
  run_deck(tap);
  datasette_motor_changed(0);
  datasette_press_button(DATASETTE_REWIND);
  run_deck(tap);
  datasette_press_button(DATASETTE_FORWARD);
  run_deck(tap);
  datasette_on_reset();
  if (tap->counter != TAP_HEADER_SIZE) std::abort();
  datasette_insert_tap(nullptr);
  tap_image_close(tap);
  return 0;
}
