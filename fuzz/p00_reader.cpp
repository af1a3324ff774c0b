// Reads arbitrary bytes as the header of a P00 file; an accepted header must
// have had the magic and give a terminated name of at most 16 bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_input_file.h"
#include "media/fsdevice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const char *path = fuzz::input_file(data, size);
  if (!path) return 0;
  FILE *f = std::fopen(path, "rb");
  if (!f) return 0;
  uint8_t name[P00_NAME_SIZE + 1];
  std::memset(name, 0xAA, sizeof name);
  unsigned record_length = 0;
  if (p00_read_header(f, name, &record_length) == 0) {
    if (size < P00_HEADER_SIZE || std::memcmp(data, "C64File", 8) != 0) std::abort();
    if (name[P00_NAME_SIZE] != 0 || record_length > 0xFF) std::abort();
    if (std::memcmp(name, data + 8, P00_NAME_SIZE) != 0) std::abort();
  }
  std::fclose(f);
  return 0;
}
