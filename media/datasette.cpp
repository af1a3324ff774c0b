// The datasette: buttons, the motor switched by the 6510 port, winding and
// the pulses of a TAP image played into CIA1's FLAG input by the alarm
// "Datasette". Winding moves only the counter; the stream follows it when
// the motor next starts.
#include "media/datasette.h"

#include "core/alarm.h"
#include "media/machine_links.h"

int datasette_motor_on = 0;

namespace {

alarm_entry datasette_alarm;
bool set_up = false;
tap_image_file *tape = nullptr;

void alarm_in(uint32_t cycles) { alarm_set(&datasette_alarm, *media_machine.clock + cycles); }

// Plays one pulse and schedules the next; the deck stops at the end of the data.
void play_pulse(tap_image_file *t, uint32_t cycles_late) {
  media_machine.tape_read_edge();
  const int byte = std::fgetc(t->stream);
  if (byte == EOF) {
    t->mode = DATASETTE_STOP;
    return;
  }
  t->counter++;
  int64_t cycles;
  if (byte != 0) {
    cycles = static_cast<int64_t>(TAP_PULSE_UNIT) * byte - cycles_late;
  } else if (t->version == 0) {
    cycles = static_cast<int64_t>(TAP_V0_LONG_PULSE) - cycles_late;
  } else {
    cycles = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      const int part = std::fgetc(t->stream);
      if (part == EOF) {
        t->mode = DATASETTE_STOP;
        return;
      }
      t->counter++;
      cycles |= static_cast<int64_t>(part) << shift;
    }
  }
  // A pause of zero cycles, or one that lateness used up, still waits a cycle:
  // an alarm left off would stall the deck.
  alarm_in(cycles < 1 ? 1u : static_cast<uint32_t>(cycles));
}

void wind_forward(tap_image_file *t) {
  if (t->counter >= t->size - static_cast<long>(DATASETTE_WIND_BYTES)) {
    t->counter = t->size;
    t->mode = DATASETTE_STOP;
    return;
  }
  t->counter += DATASETTE_WIND_BYTES;
  alarm_in(DATASETTE_WIND_STEP);
}

// The tape winds back to the start of its pulse data, not into the header.
void wind_back(tap_image_file *t) {
  if (t->counter <= TAP_HEADER_SIZE + static_cast<long>(DATASETTE_WIND_BYTES)) {
    t->counter = TAP_HEADER_SIZE;
    t->mode = DATASETTE_STOP;
    return;
  }
  t->counter -= DATASETTE_WIND_BYTES;
  alarm_in(DATASETTE_WIND_STEP);
}

// STOP or PLAY ends a wind: its pending step must not fire later as a pulse
// played from wherever the stream stands. The first pulse comes when the
// motor starts.
void end_wind(const tap_image_file *t) {
  if (t->mode == DATASETTE_FORWARD || t->mode == DATASETTE_REWIND) alarm_cancel(&datasette_alarm);
}

}  // namespace

void datasette_setup() {
  if (set_up) return;
  alarm_entry_setup(&datasette_alarm, media_machine.alarms, "Datasette", datasette_pulse_alarm);
  set_up = true;
}

// A tape taken out or put in finds the deck stopped: no alarm, PLAY released.
void datasette_insert_tap(tap_image_file *image) {
  if (set_up) alarm_cancel(&datasette_alarm);
  if (tape || image) media_machine.set_tape_switch(0);
  tape = image;
}

tap_image_file *datasette_inserted_tap() { return tape; }

void datasette_press_button(int button) {
  if (!tape) return;
  switch (button) {
    case DATASETTE_STOP:
      end_wind(tape);
      tape->mode = DATASETTE_STOP;
      media_machine.set_tape_switch(0);
      break;
    case DATASETTE_PLAY:
      end_wind(tape);
      tape->mode = DATASETTE_PLAY;
      media_machine.set_tape_switch(1);
      break;
    case DATASETTE_FORWARD:
    case DATASETTE_REWIND:
      tape->mode = button;
      alarm_in(DATASETTE_START_DELAY);
      media_machine.set_tape_switch(0);
      break;
    default:
      break;
  }
}

void datasette_motor_changed(int on) {
  if (tape && tape->mode != DATASETTE_FORWARD && tape->mode != DATASETTE_REWIND) {
    if (on && !datasette_motor_on) {
      std::fseek(tape->stream, tape->counter, SEEK_SET);
      alarm_in(DATASETTE_START_DELAY);
    } else if (!on) {
      alarm_cancel(&datasette_alarm);
    }
  }
  datasette_motor_on = on;
}

void datasette_on_reset() {
  if (!tape) return;
  if (tape->mode != DATASETTE_STOP) alarm_cancel(&datasette_alarm);
  datasette_press_button(DATASETTE_STOP);
  tape->counter = TAP_HEADER_SIZE;
  std::fseek(tape->stream, TAP_HEADER_SIZE, SEEK_SET);
}

void datasette_pulse_alarm(uint32_t cycles_late) {
  alarm_cancel(&datasette_alarm);
  if (!tape) return;
  switch (tape->mode) {
    case DATASETTE_PLAY:
      if (datasette_motor_on) play_pulse(tape, cycles_late);
      break;
    case DATASETTE_FORWARD:
      wind_forward(tape);
      break;
    case DATASETTE_REWIND:
      wind_back(tape);
      break;
    default:
      break;
  }
}
