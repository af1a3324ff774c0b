// The window's keyboard, mouse and joysticks through Allegro 4.4.
//
// input_allegro.cpp: input_allegro_install, input_allegro_start, input_allegro_frame
#pragma once

// Before joystick detection and the machine's set-up (after allegro_init):
// offers Allegro's joysticks and mouse to the joystick and mouse code.
void input_allegro_install();
// Installs Allegro's keyboard, whose key events go to the keyboard router as
// set-1 bytes; 0, or -1 after logging why.
int input_allegro_start();
// Once per frame on the emulation thread: the keys of the frame to the router's destination.
void input_allegro_frame();
