// Shared helpers of the CPU tests: capturing the main log, loading binaries into
// RAM and running the CPU until it sits in a loop to itself.
//
// cpu_test_support.cpp: load_into_ram, run_until_trapped (LogCapture is the shared one)
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include "support/log_capture.h"

using trel_test::LogCapture;

// Copies a file into main_ram from addr on; false when it cannot be read whole.
bool load_into_ram(const std::string &path, uint32_t addr);

// Runs the main CPU until an instruction jumps or branches to itself, or
// max_cycles have passed; returns that PC.
uint32_t run_until_trapped(uint64_t max_cycles);
