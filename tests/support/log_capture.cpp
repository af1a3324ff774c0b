/*
 * Points the log at an anonymous temporary file, which text() rereads from the start; the
 * destructor stops the log before closing the file.
 */
#include "support/log_capture.h"

#include "core/log.h"

namespace trel_test {

LogCapture::LogCapture() : file_(std::tmpfile()) {
  if (file_) log_use_stream(file_);
}

LogCapture::~LogCapture() {
  log_stop();
  if (file_) std::fclose(file_);
}

std::string LogCapture::text() {
  std::string out;
  if (!file_) return out;
  std::fflush(file_);
  std::rewind(file_);
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) out.append(buf, n);
  // Back to the end, so that later log lines are appended.
  std::fseek(file_, 0, SEEK_END);
  return out;
}

}  // namespace trel_test
