// Reads arbitrary bytes as a zipcode set and as a lynx archive's start. The
// input is split into the set's four files: three 16-bit little-endian lengths
// for 1!, 2! and 3!, then those files, and the rest is 4!. The recogniser, the
// sector reader and the conversion must stay inside their buffers; a converted
// image is always the full 35-track size. No outside program is run.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/log.h"
#include "core/util.h"
#include "media/zfile.h"
#include "media/zipcode.h"

namespace {

constexpr long D64_SIZE = 174848;
constexpr int SET_FILES = 4;
constexpr size_t LENGTH_BYTES = 2 * (SET_FILES - 1);

std::string &work_dir() {
  static std::string dir;
  return dir;
}

std::string member(int number) { return work_dir() + "/" + std::to_string(number) + "!set"; }
std::string image_name() { return work_dir() + "/image.d64"; }

void remove_work_dir() {
  for (int i = 1; i <= SET_FILES; i++) unlink(member(i).c_str());
  unlink(image_name().c_str());
  rmdir(work_dir().c_str());
}

bool set_up() {
  char templ[] = "/tmp/trel-fuzz-zipcode-XXXXXX";
  if (!mkdtemp(templ)) return false;
  work_dir() = templ;
  std::atexit(remove_work_dir);
  FILE *null_log = std::fopen("/dev/null", "w");
  if (null_log) log_use_stream(null_log);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool ready = set_up();
  if (!ready) return 0;
  size_t at = LENGTH_BYTES < size ? LENGTH_BYTES : size;
  for (int i = 1; i <= SET_FILES; i++) {
    size_t length = size - at;
    if (i < SET_FILES) {
      const size_t field = 2 * static_cast<size_t>(i - 1);
      const size_t want = field + 1 < size ? data[field] | data[field + 1] << 8 : 0;
      if (want < length) length = want;
    }
    if (file_write_all(member(i).c_str(), data + at, length) < 0) return 0;
    at += length;
  }

  zipcode_check_file(member(1).c_str());
  zfile_lynx_check(member(1).c_str());

  // Records of track 1 from the very start, until one fails.
  const int fd = open(member(1).c_str(), O_RDONLY);
  if (fd >= 0) {
    uint8_t buf[ZIPCODE_SECTOR_SIZE];
    int sector = 0;
    while (zipcode_read_sector(fd, 1, &sector, buf) == 0) {
    }
    close(fd);
  }

  unlink(image_name().c_str());
  if (zipcode_convert(member(1).c_str(), image_name().c_str()) == 0) {
    struct stat st;
    if (stat(image_name().c_str(), &st) != 0 || st.st_size != D64_SIZE) std::abort();
  }
  return 0;
}
