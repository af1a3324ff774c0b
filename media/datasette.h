// The datasette deck.
//
// datasette.cpp: datasette_motor_on, datasette_motor_changed
#pragma once

// The motor state last reported by the 6510 port: 1 running, 0 stopped.
extern int datasette_motor_on;

// The 6510 port's motor line changed: on = 1 when it went low (the motor runs),
// 0 when it went high.
void datasette_motor_changed(int on);
