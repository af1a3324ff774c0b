// Sends the log to a temporary file for the life of the object, so that a test
// can read back exactly the lines it wrote.
#pragma once
#include <cstdio>
#include <string>

namespace trel_test {

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture &) = delete;
  LogCapture &operator=(const LogCapture &) = delete;

  bool ok() const { return file_ != nullptr; }
  // Everything logged so far; the log stays on the file.
  std::string text();

 private:
  FILE *file_;
};

}  // namespace trel_test
