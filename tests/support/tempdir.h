// A temporary folder for one test, removed with everything in it at the end.
#pragma once
#include <string>

namespace trel_test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  const std::string &path() const { return path_; }
  std::string file(const std::string &name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Whole-file helpers for fixtures.
std::string read_file(const std::string &path);
void write_file(const std::string &path, const std::string &data);
// Makes a character device at path that is the same device as model (such as
// /dev/full or /dev/null); 0, or -1 with errno set (EPERM when not root).
int make_device_like(const std::string &path, const char *model);
// True when path is (still) a character device.
bool is_character_device(const std::string &path);

}  // namespace trel_test
