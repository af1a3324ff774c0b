// The default log file lies in the boot directory, shared by every test
// process there (CTest may run them in parallel): a test holds this lock while
// it uses that file.
#pragma once
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

#include "core/dos_paths.h"

namespace trel_test {

class BootLogLock {
 public:
  BootLogLock() {
    const std::string name = std::string(dos_boot_dir()) + "/.trel-log-test.lock";
    fd_ = open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) flock(fd_, LOCK_EX);
  }
  ~BootLogLock() {
    if (fd_ >= 0) close(fd_);
  }
  BootLogLock(const BootLogLock &) = delete;
  BootLogLock &operator=(const BootLogLock &) = delete;

 private:
  int fd_ = -1;
};

}  // namespace trel_test
