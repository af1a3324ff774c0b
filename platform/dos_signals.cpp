// Signal handling. The fatal handler does only what is async-signal-safe: it
// formats the number by hand, write()s one fixed line and re-raises the signal
// with its default action (so a core dump or the signal's exit status follows).
// The request handler only stores the signal's number; the program ends at the
// next safe point, when no file is being written.
#include "platform/dos_signals.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "core/log.h"

namespace {

constexpr int fatal_signals[] = {SIGSEGV, SIGILL};
// A closed terminal (SIGHUP), SIGQUIT and SIGUSR1 ask the program to end as
// SIGTERM does, so that written images are packed back on the way out.
constexpr int request_signals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1};

volatile sig_atomic_t requested_signal = 0;

void fatal_signal_handler(int sig) {
  char line[40] = "Received signal ";
  size_t n = sizeof "Received signal " - 1;
  char digits[12];
  int d = 0;
  unsigned value = static_cast<unsigned>(sig);
  do {
    digits[d++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value && d < 11);
  while (d > 0) line[n++] = digits[--d];
  line[n++] = '.';
  line[n++] = '\n';
  ssize_t written = write(STDERR_FILENO, line, n);
  (void)written;
  signal(sig, SIG_DFL);
  raise(sig);
}

void request_signal_handler(int sig) { requested_signal = sig; }

void install(int sig, void (*handler)(int), int flags) {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  sigemptyset(&action.sa_mask);
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigaction(sig, &action, nullptr);
}

}  // namespace

namespace {
int installed_keep_defaults = 0;
}  // namespace

int dos_install_signals(int keep_defaults) {
  installed_keep_defaults = keep_defaults;
  // A system call that the request interrupts goes on: only the flag changes.
  for (int sig : request_signals) install(sig, request_signal_handler, SA_RESTART);
  // A write to a closed pipe or socket fails with EPIPE and reports it.
  install(SIGPIPE, SIG_IGN, 0);
  for (int sig : fatal_signals) {
    // The handler runs once; the re-raised signal meets the default action.
    if (keep_defaults)
      install(sig, SIG_DFL, 0);
    else
      install(sig, fatal_signal_handler, SA_RESETHAND);
  }
  return 0;
}

int dos_reinstall_signals() { return dos_install_signals(installed_keep_defaults); }

void dos_exit_if_signalled() {
  const int sig = requested_signal;
  if (sig == 0) return;
  log_info(LOG_MAIN, "Received signal %d.", sig);
  std::exit(DOS_SIGNAL_EXIT_BASE + sig);
}
