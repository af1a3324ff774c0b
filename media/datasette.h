// TAP images and the datasette deck that plays them: an alarm on the main
// clock pulses CIA1's FLAG line at every recorded pulse while PLAY is down
// and the 6510 port runs the motor.
//
// tap.cpp:       tap_image_open, tap_image_close, tap_image_check_header
// datasette.cpp: datasette_motor_on, datasette_setup, datasette_insert_tap,
//                datasette_press_button, datasette_motor_changed, datasette_on_reset,
//                datasette_pulse_alarm, datasette_inserted_tap
#pragma once
#include <cstdint>
#include <cstdio>

constexpr int TAP_SIGNATURE_SIZE = 12;
constexpr int TAP_VERSION_OFFSET = 12;
constexpr int TAP_HEADER_SIZE = 20;  // the pulse data follows

// Deck modes, which are also the buttons of datasette_press_button.
constexpr int DATASETTE_STOP = 0;
constexpr int DATASETTE_PLAY = 1;
constexpr int DATASETTE_FORWARD = 2;
constexpr int DATASETTE_REWIND = 3;

// Cycle counts of the deck.
constexpr uint32_t DATASETTE_START_DELAY = 1000;   // from motor start or wind button to the first alarm
constexpr uint32_t DATASETTE_WIND_STEP = 10000;    // between two winding steps
constexpr uint32_t DATASETTE_WIND_BYTES = 20;      // counter change per winding step
constexpr uint32_t TAP_PULSE_UNIT = 8;             // cycles per count of a pulse byte
constexpr uint32_t TAP_V0_LONG_PULSE = 19704;      // a zero byte in version 0

struct tap_image_file {
  char *name;      // owned copy
  FILE *stream;    // through the compressed-file layer, owned
  long size;       // of the file, in bytes
  uint8_t version;
  long counter;    // file position of the next byte to play
  int reserved;
  int mode;        // DATASETTE_STOP .. DATASETTE_REWIND
};

// The image, or nullptr when the file cannot be opened or is not a TAP image.
// It starts stopped with its counter at the pulse data.
tap_image_file *tap_image_open(const char *file_name);
// Closes the stream and frees the image; the close result.
int tap_image_close(tap_image_file *image);
// Reads the header from the stream's current position: 0 and the version, or -1.
int tap_image_check_header(uint8_t *version, FILE *stream);

// The motor state last reported by the 6510 port: 1 running, 0 stopped.
extern int datasette_motor_on;

// Creates the alarm "Datasette" in the main CPU's queue; once, by machine set-up.
void datasette_setup();
// The tape layer's image in the deck, or nullptr once it detached it.
void datasette_insert_tap(tap_image_file *image);
tap_image_file *datasette_inserted_tap();
// One of the DATASETTE_* buttons; nothing without a tape or for another value.
void datasette_press_button(int button);
// The 6510 port's motor line changed: on = 1 when it went low (the motor runs),
// 0 when it went high.
void datasette_motor_changed(int on);
// At every RESET: stops the deck and rewinds the tape.
void datasette_on_reset();
// The alarm's callback, exposed for the tests.
void datasette_pulse_alarm(uint32_t cycles_late);
