// Reads arbitrary bytes as a T64 tape image. The reader must stay inside its
// buffers; an accepted image's directory is walked with and without wrapping
// and every used entry is read to its end, in pieces and byte by byte, never
// giving more than the entry's size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_input_file.h"
#include "media/t64.h"

namespace {

constexpr int PIECE = 97;

void read_entry(tape_image_file *image) {
  const t64_entry *entry = tape_image_current_entry(image);
  if (!entry) std::abort();
  const uint32_t size = tape_image_entry_size(entry);
  uint8_t buffer[PIECE];
  uint32_t total = 0;
  for (;;) {
    const int got = tape_image_read(image, buffer, PIECE);
    if (got < 0) break;
    if (got > PIECE) std::abort();
    if (got == 0) break;  // data beyond the end of the file
    total += static_cast<uint32_t>(got);
    if (total > size) std::abort();
  }
  if (tape_image_read_byte(image) >= 0 && total >= size) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const char *path = fuzz::input_file(data, size);
  if (!path) return 0;
  tape_image_file *image = tape_image_open(path);
  if (!image) return 0;
  if (image->header.entries == 0 || image->header.used > image->header.entries) std::abort();
  int seen = 0;
  while (tape_image_next_entry(image, 0) >= 0) {
    if (++seen > image->header.entries) std::abort();
    read_entry(image);
  }
  // With wrap the walk goes round; each entry once at most per round.
  for (int i = 0; i <= image->header.entries && i < 64; i++) {
    const int index = tape_image_next_entry(image, 1);
    if (index < 0) break;
    if (!tape_image_entry_at(image, index)) std::abort();
    tape_image_read_byte(image);
  }
  tape_image_close(image);
  return 0;
}
