// Reads arbitrary bytes as a lynx archive. The directory reader must stay
// inside the bytes and describe only files that lie in them; an accepted
// archive is converted into a disk image through the virtual drive, which
// is then always the full 35-track K4M size. No outside program is run.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/util.h"
#include "fuzz/fuzz_input_file.h"
#include "media/diskimage.h"
#include "media/lynx.h"

namespace {

constexpr long IMAGE_SIZE = DISK_HEADER_SIZE + 683L * DISK_SECTOR_SIZE;

std::string &image_name() {
  static std::string name;
  return name;
}

void remove_image() { unlink(image_name().c_str()); }

bool set_up() {
  char templ[] = "/tmp/trel-fuzz-lynx-XXXXXX";
  const int fd = temp_file_create(templ);
  if (fd < 0) return false;
  close(fd);
  image_name() = templ;
  std::atexit(remove_image);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const char *path = fuzz::input_file(data, size);
  static const bool ready = set_up();
  if (!path || !ready) return 0;
  auto dir = std::make_unique<lynx_directory>();
  if (lynx_parse(data, size, dir.get()) != 0) {
    if (dir->count != 0) std::abort();
    return 0;
  }
  if (dir->count < 1 || dir->count > LYNX_MAX_FILES) std::abort();
  for (int i = 0; i < dir->count; i++) {
    const lynx_entry &e = dir->entries[i];
    if (e.offset > size || e.size > size - e.offset) std::abort();
    if (e.name_length < 1 || e.name_length > LYNX_NAME_MAX) std::abort();
  }
  if (lynx_convert(path, image_name().c_str()) == 0) {
    struct stat st;
    if (stat(image_name().c_str(), &st) != 0 || st.st_size != IMAGE_SIZE) std::abort();
  }
  return 0;
}
