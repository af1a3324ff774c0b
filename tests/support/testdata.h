// Locating outside test material (test suites, ROMs, images) for the tests.
#pragma once
#include <string>

#include <gtest/gtest.h>

namespace trel_test {

// The test-data folder given to the build (TREL_TESTDATA).
const std::string &testdata_dir();

// Full path of a file below the test-data folder.
std::string testdata_path(const std::string &relative);

// True when the file exists and can be read.
bool file_readable(const std::string &path);

}  // namespace trel_test

// Skips the current test with a message when the test-data file is missing.
#define TREL_REQUIRE_TESTDATA(path)                                          \
  do {                                                                       \
    if (!trel_test::file_readable(path))                                     \
      GTEST_SKIP() << "test data missing: " << (path)                        \
                   << " (set TREL_TESTDATA to the test-data folder)";       \
  } while (0)
