/*
 * Finds test files below one folder, chosen on first use from the environment or else from the
 * build's TREL_TESTDATA_DIR.
 */
#include "support/testdata.h"

#include <unistd.h>

#include <cstdlib>

namespace trel_test {

const std::string &testdata_dir() {
  static const std::string dir = [] {
    const char *env = std::getenv("TREL_TESTDATA");
    // An empty variable counts as unset.
    return std::string(env && *env ? env : TREL_TESTDATA_DIR);
  }();
  return dir;
}

std::string testdata_path(const std::string &relative) {
  return testdata_dir() + "/" + relative;
}

bool file_readable(const std::string &path) { return access(path.c_str(), R_OK) == 0; }

}  // namespace trel_test
