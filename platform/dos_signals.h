// Signal handling of the program.
//
// dos_signals.cpp: dos_install_signals, dos_reinstall_signals, dos_exit_if_signalled
#pragma once

// The exit status of a program ended by a request signal: 128 + its number,
// as a shell reports a program killed by it.
constexpr int DOS_SIGNAL_EXIT_BASE = 128;

// SIGTERM, SIGINT, SIGHUP, SIGQUIT and SIGUSR1 only note that the program is
// to end (the handler sets a flag); the frame loop then ends it through the
// normal exit path (dos_exit_if_signalled), so that no file is left half
// written and written images are packed back. SIGPIPE is ignored: the write
// that meets a closed pipe fails and reports its error. With keep_defaults 0,
// the fatal signals (segmentation fault, illegal instruction) go to a handler
// that writes "Received signal N." on the standard error stream and re-raises
// the signal with its default action; otherwise they keep the default action.
// Returns 0.
int dos_install_signals(int keep_defaults);
// The same handlers again, with the keep_defaults of the last installation
// (after a host library installed its own). Returns 0.
int dos_reinstall_signals();
// Called at a safe point (the end of every frame): after a request signal,
// logs it and ends the program with std::exit (every exit handler runs) and
// the status DOS_SIGNAL_EXIT_BASE + the signal's number.
void dos_exit_if_signalled();
