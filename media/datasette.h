// The datasette deck.
//
// datasette.cpp: datasette_motor_on, datasette_setup, datasette_motor_changed,
//                datasette_on_reset
#pragma once

// The motor state last reported by the 6510 port: 1 running, 0 stopped.
extern int datasette_motor_on;

// Creates the alarm "Datasette" in the main CPU's queue; once, by machine set-up.
void datasette_setup();
// The 6510 port's motor line changed: on = 1 when it went low (the motor runs),
// 0 when it went high.
void datasette_motor_changed(int on);
// At every RESET: stops the deck and rewinds the attached tape.
void datasette_on_reset();
