// Signal handling. The fatal handler does only what is async-signal-safe: it
// formats the number by hand, write()s one fixed line and re-raises the signal
// with its default action (so a core dump or the signal's exit status follows).
#include "platform/dos_signals.h"

#include <signal.h>
#include <unistd.h>

#include <cstring>

namespace {

constexpr int fatal_signals[] = {SIGSEGV, SIGILL, SIGPIPE, SIGHUP, SIGQUIT};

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

}  // namespace

int dos_install_signals(int keep_defaults) {
  signal(SIGINT, SIG_IGN);
  for (int sig : fatal_signals) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    sigemptyset(&action.sa_mask);
    action.sa_handler = keep_defaults ? SIG_DFL : fatal_signal_handler;
    // The handler runs once; the re-raised signal meets the default action.
    action.sa_flags = keep_defaults ? 0 : SA_RESETHAND;
    sigaction(sig, &action, nullptr);
  }
  return 0;
}
