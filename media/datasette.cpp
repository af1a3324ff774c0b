// The datasette in its least form. Without tape images there is never a tape
// in the deck: a motor change only records the state, the deck's alarm is
// never set and a reset has nothing to stop. The pulses of a playing tape will
// reach CIA1's FLAG input through c64_tape_read_edge.
#include "media/datasette.h"

#include "c64/maincpu.h"
#include "core/alarm.h"

int datasette_motor_on = 0;

namespace {

alarm_entry datasette_alarm;
bool set_up = false;

void datasette_alarm_event(uint32_t) { alarm_cancel(&datasette_alarm); }

}  // namespace

void datasette_setup() {
  if (set_up) return;
  alarm_entry_setup(&datasette_alarm, &maincpu_alarms, "Datasette", datasette_alarm_event);
  set_up = true;
}

void datasette_motor_changed(int on) { datasette_motor_on = on; }

void datasette_on_reset() {}
