/*
 * Gives a test its own folder, deleted with its contents when the TempDir goes, and reads, writes
 * and checks files by path; a file that cannot be opened reads as an empty string.
 */
#include "support/tempdir.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace trel_test {

TempDir::TempDir() {
  std::string templ = (std::filesystem::temp_directory_path() / "trel-test-XXXXXX").string();
  // mkdtemp writes the final name over the X's in templ, so path_ is taken only afterwards.
  if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::string &path, const std::string &data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

int make_device_like(const std::string &path, const char *model) {
  struct stat st {};
  if (stat(model, &st) != 0) return -1;
  return mknod(path.c_str(), S_IFCHR | 0666, st.st_rdev);
}

bool is_character_device(const std::string &path) {
  struct stat st {};
  // lstat does not follow links: a symlink to a device gives false.
  return lstat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

}  // namespace trel_test
