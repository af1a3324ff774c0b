// Reads arbitrary bytes as a disk image and as a T64 tape image for a
// directory listing. The readers must stay inside their buffers and end on
// any directory chain; an accepted listing is turned into text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_input_file.h"
#include "media/listing.h"

namespace {

void show(dir_listing *listing) {
  if (!listing) return;
  char *text = dirlist_to_text(listing);
  if (!text || std::strlen(text) == 0) std::abort();
  std::free(text);
  dirlist_free(listing);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const char *path = fuzz::input_file(data, size);
  if (!path) return 0;
  show(dirlist_read_disk_image(path));
  show(dirlist_read_tape_image(path));
  return 0;
}
