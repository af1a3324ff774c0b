// The bridge from the emulated card to Allegro's audio stream.
//
// audio_allegro.cpp: allegro_audio_output
#pragma once

#include "platform/blaster.h"

// The output that plays the card's halves through an Allegro audio stream, or
// nullptr when Allegro has no real sound driver (its silent driver reports
// success but gives no clock: the card then paces itself). Call after
// install_sound.
const blaster_output *allegro_audio_output();
