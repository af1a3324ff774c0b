// Running an outside program with its output redirected.
//
// The program runs from an argument vector, never through a shell. The
// redirection files are opened in the parent (close-on-exec) and moved onto
// descriptors 1 and 2 in the child only, so the parent's standard output and
// standard error are never swapped. A close-on-exec pipe tells the parent when
// the child could not start the program, so a missing program is -1 and never
// mistaken for the program's own exit status 127.
#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "core/util.h"

namespace {

int open_output(const char *file_name) {
  int fd;
  do {
    fd = open(file_name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) log_err(LOG_MAIN, "open(\"%s\") failed: %s.", file_name, std::strerror(errno));
  return fd;
}

void close_fd(int fd) {
  if (fd >= 0) close(fd);
}

// In the child: put fd onto target (clearing close-on-exec), or report errno.
bool move_fd(int fd, int target) {
  if (fd < 0) return true;
  if (fd == target) return fcntl(fd, F_SETFD, 0) == 0;
  return dup2(fd, target) >= 0;
}

[[noreturn]] void child_fail(int report_fd) {
  int err = errno;
  ssize_t ignored = write(report_fd, &err, sizeof err);
  (void)ignored;
  _exit(127);
}

}  // namespace

int command_run_redirected(const char *program, char *const argv[], const char *stdout_file,
                           const char *stderr_file) {
  if (!program || !argv) return -1;
  int out_fd = -1, err_fd = -1;
  if (stdout_file && (out_fd = open_output(stdout_file)) < 0) return -1;
  if (stderr_file && (err_fd = open_output(stderr_file)) < 0) {
    close_fd(out_fd);
    return -1;
  }

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    close_fd(out_fd);
    close_fd(err_fd);
    return -1;
  }
  // Nothing buffered in this process may come out in the middle of the child's output.
  std::fflush(stdout);
  std::fflush(stderr);

  pid_t pid = fork();
  if (pid == 0) {
    // Child: only async-signal-safe calls from here on.
    // Keep the descriptors clear of 1 and 2 before moving them there.
    if (out_fd >= 0 && out_fd <= 2 && (out_fd = fcntl(out_fd, F_DUPFD_CLOEXEC, 3)) < 0)
      child_fail(report[1]);
    if (err_fd >= 0 && err_fd <= 2 && (err_fd = fcntl(err_fd, F_DUPFD_CLOEXEC, 3)) < 0)
      child_fail(report[1]);
    if (!move_fd(out_fd, 1) || !move_fd(err_fd, 2)) child_fail(report[1]);
    execvp(program, argv);
    child_fail(report[1]);
  }

  close(report[1]);
  close_fd(out_fd);
  close_fd(err_fd);
  if (pid < 0) {
    close(report[0]);
    return -1;
  }

  int child_errno = 0;
  ssize_t n;
  do {
    n = read(report[0], &child_errno, sizeof child_errno);
  } while (n < 0 && errno == EINTR);
  close(report[0]);

  int status = 0;
  pid_t w;
  do {
    w = waitpid(pid, &status, 0);
  } while (w < 0 && errno == EINTR);
  if (w < 0) return -1;
  if (n > 0) return -1;  // the program could not be started
  if (!WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}
