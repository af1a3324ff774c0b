// The frame pacer: the end of every emulated frame, its settings and options.
//
// pacer.cpp:          pacer_setup, pacer_end_frame, pacer_frame_count
// pacer_settings.cpp: pacer_speed, pacer_refresh_rate, pacer_warp_mode,
//                     pacer_register_settings, pacer_register_options
#pragma once
#include <cstdint>

typedef void (*pacer_frame_hook)();

// Installs the pacer for that frame rate and clock; the hook (may be nullptr)
// is called once per emulated frame.
void pacer_setup(double refresh_rate, long cycles_per_second, pacer_frame_hook hook);
// Called after each frame's output (skipped: 1 when it was not drawn): runs
// the per-frame hook, lets the host's time advance, tells the sound core the
// frame ended and does the per-frame keyboard work. Returns 1 when the next
// frame is to be skipped, else 0.
int pacer_end_frame(int skipped);
// Frames ended so far.
uint64_t pacer_frame_count();

// Settings.
extern int pacer_speed;         // Speed: percent of the real machine, 0 no limit
extern int pacer_refresh_rate;  // RefreshRate: draw one frame of every N, 0 automatic
extern int pacer_warp_mode;     // WarpMode
int pacer_register_settings();
int pacer_register_options();
