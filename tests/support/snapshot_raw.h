// Snapshot files made byte by byte for module reader tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/snapshot.h"
#include "support/tempdir.h"

namespace trel_test {

// A file dir/raw.tsf holding one module of that name and version with the
// bytes as its data; the file's path.
inline std::string write_raw_module(const TempDir &dir, const char *name, uint8_t major, uint8_t minor,
                                    const std::vector<uint8_t> &data) {
  std::string path = dir.file("raw.tsf");
  snap_file *f = snap_file_create(path.c_str(), 1, 0, "C64");
  snap_module *m = snap_module_begin(f, name, major, minor);
  snap_module_put_bytes(m, data.data(), data.size());
  snap_module_end(m);
  snap_file_close(f);
  return path;
}

// Opens the snapshot file and hands it to load (a module reader taking the
// snap_file); load's result, or -2 when the file cannot be opened.
template <class Load>
int load_snapshot_with(const std::string &path, Load load) {
  uint8_t major, minor;
  snap_file *f = snap_file_open(path.c_str(), &major, &minor, "C64");
  EXPECT_NE(f, nullptr) << path;
  if (f == nullptr) return -2;
  const int rc = load(f);
  snap_file_close(f);
  return rc;
}

}  // namespace trel_test
