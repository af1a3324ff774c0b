// Reads arbitrary bytes as a 16-entry palette file; a refused file must
// leave the palette as it was.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/palette.h"
#include "fuzz/fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const char *path = fuzz::input_file(data, size);
  if (!path) return 0;
  colour_palette *p = palette_new(16, nullptr);
  for (int i = 0; i < 16; i++) palette_put_entry(p, i, 7, 8, 9, 1);
  if (palette_read_file(path, p) < 0) {
    for (int i = 0; i < 16; i++) {
      const palette_entry &e = p->entries[i];
      if (e.red != 7 || e.green != 8 || e.blue != 9 || e.dither != 1) std::abort();
    }
  }
  palette_delete(p);
  return 0;
}
