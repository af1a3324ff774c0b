// Signal handling of the program.
//
// dos_signals.cpp: dos_install_signals
#pragma once

// Ignores the interactive break signal. With keep_defaults 0, the fatal
// signals (segmentation fault, illegal instruction, broken pipe, hang-up,
// quit) go to a handler that writes "Received signal N." on the standard
// error stream and re-raises the signal with its default action; otherwise
// they keep the default action. Returns 0.
int dos_install_signals(int keep_defaults);
