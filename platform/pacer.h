// The frame pacer: the end of every emulated frame.
//
// pacer.cpp: pacer_setup, pacer_end_frame, pacer_frame_count
#pragma once
#include <cstdint>

typedef void (*pacer_frame_hook)();

// Installs the pacer for that frame rate and clock; the hook (may be nullptr)
// is called once per emulated frame.
void pacer_setup(double refresh_rate, long cycles_per_second, pacer_frame_hook hook);
// Called after each frame's output (skipped: 1 when it was not drawn): runs
// the per-frame hook, lets the host's time advance and does its per-frame
// work. Returns 1 when the next frame is to be skipped, else 0.
int pacer_end_frame(int skipped);
// Frames ended so far.
uint64_t pacer_frame_count();
