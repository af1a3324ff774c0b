// Reads arbitrary bytes as a 16-entry palette file; a refused file must
// leave the palette as it was.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/log.h"
#include "vicii/palette.h"

namespace {

char temp_path[] = "/tmp/trel-fuzz-palette-XXXXXX";
int temp_fd = -1;

void remove_temp() { unlink(temp_path); }

// One temporary file for the whole run, rewritten for every input; the log
// goes nowhere so that refusals cost no output.
bool set_up() {
  temp_fd = mkstemp(temp_path);
  if (temp_fd < 0) return false;
  std::atexit(remove_temp);
  FILE *null_log = std::fopen("/dev/null", "w");
  if (null_log) log_use_stream(null_log);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool ready = set_up();
  if (!ready) return 0;
  if (ftruncate(temp_fd, 0) != 0 || lseek(temp_fd, 0, SEEK_SET) != 0) return 0;
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(temp_fd, data + done, size - done);
    if (n <= 0) return 0;
    done += static_cast<size_t>(n);
  }
  colour_palette *p = palette_new(16, nullptr);
  for (int i = 0; i < 16; i++) palette_put_entry(p, i, 7, 8, 9, 1);
  if (palette_read_file(temp_path, p) < 0) {
    for (int i = 0; i < 16; i++) {
      const palette_entry &e = p->entries[i];
      if (e.red != 7 || e.green != 8 || e.blue != 9 || e.dither != 1) std::abort();
    }
  }
  palette_delete(p);
  return 0;
}
