// The program's signal handling: the signals that ask it to end only note
// that, and the next safe point ends it through the exit path with 128 + the
// signal's number; SIGPIPE is ignored, so a write to a closed pipe fails
// with EPIPE instead of ending the program.
#include "platform/dos_signals.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(DosSignals, EndingSignalsEndTheProgramAtTheNextSafePoint) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1}) {
    SCOPED_TRACE(sig);
    for (int keep_defaults : {0, 1}) {
      EXPECT_EXIT(
          {
            dos_install_signals(keep_defaults);
            raise(sig);
            // The handler only noted it: the program is still here.
            if (write(STDERR_FILENO, "noted\n", 6) != 6) std::_Exit(3);
            dos_exit_if_signalled();
            std::_Exit(4);
          },
          ::testing::ExitedWithCode(DOS_SIGNAL_EXIT_BASE + sig), "noted");
    }
  }
}

TEST(DosSignals, AWriteToAClosedPipeFailsWithEpipe) {
  for (int keep_defaults : {0, 1}) {
    EXPECT_EXIT(
        {
          dos_install_signals(keep_defaults);
          int ends[2];
          if (pipe(ends) != 0) std::_Exit(3);
          close(ends[0]);
          const bool failed = write(ends[1], "x", 1) < 0 && errno == EPIPE;
          dos_exit_if_signalled();
          std::_Exit(failed ? 0 : 5);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
