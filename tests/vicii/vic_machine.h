// A small test machine for the VIC-II: the 6510, 64 KB of RAM, the VIC-II at
// $D000-$D3FF with colour RAM at $D800-$DBFF, CIA1 at $DC00 (the real C64
// instance of the CIA template) and video bank 0, whose RAM pages have the
// VIC-II's RAM writers. Test programs are loaded at $1000 and started there.
#pragma once
#include <cstdint>
#include <functional>

// Sets everything up once; each call resets the chips' registers and the CPU,
// loads the program at $1000 (and clears RAM) and starts the CPU there.
void vic_machine_start(const unsigned char *program, unsigned size);
// Runs until RAM[$02FF] is $AA or max_cycles have passed; true when done.
bool vic_machine_run_until_done(uint32_t max_cycles);
// Gives the VIC-II its frame buffer, tables and mode table, with every line
// 0-311 in view (as in a 640 x 480 window), so that lines are drawn.
void vic_machine_enable_drawing();
// Called at every frame end (from the pacer's frame hook); empty: none.
void vic_machine_on_frame(std::function<void()> hook);

constexpr uint32_t VIC_RESULTS = 0x0200;
constexpr uint32_t VIC_DONE = 0x02FF;
