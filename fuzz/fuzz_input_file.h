// The fuzz targets' input as a file: one temporary file for the whole run
// (removed at exit), rewritten for every input, and the log sent nowhere so
// that refusals cost no output.
#pragma once
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/log.h"

namespace fuzz {

inline std::string &input_path() {
  static std::string path;
  return path;
}

inline void remove_input() { unlink(input_path().c_str()); }

inline int input_fd() {
  static const int fd = [] {
    char templ[] = "/tmp/trel-fuzz-XXXXXX";
    const int f = mkstemp(templ);
    if (f < 0) return -1;
    input_path() = templ;
    std::atexit(remove_input);
    FILE *null_log = std::fopen("/dev/null", "w");
    if (null_log) log_use_stream(null_log);
    return f;
  }();
  return fd;
}

// Writes the input into the file; its name, or nullptr when that failed.
inline const char *input_file(const uint8_t *data, size_t size) {
  const int fd = input_fd();
  if (fd < 0) return nullptr;
  if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) return nullptr;
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) return nullptr;
    done += static_cast<size_t>(n);
  }
  return input_path().c_str();
}

}  // namespace fuzz
