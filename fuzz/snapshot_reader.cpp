// Reads arbitrary bytes as a "C64" snapshot file: finds a few modules and reads
// a mix of items from each until a read fails.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/snapshot.h"
#include "fuzz/fuzz_input_file.h"

namespace {

// Reads items in a cycle starting at kind start; stops at the first failure.
void read_items(snap_module *m, unsigned start) {
  static uint8_t buf[300];
  char *text = nullptr;
  for (unsigned i = 0; i < 64; i++) {
    int rc;
    uint8_t b;
    uint16_t w;
    uint32_t d;
    switch ((start + i) % 8) {
      case 0: rc = snap_module_get_u8(m, &b); break;
      case 1: rc = snap_module_get_u16(m, &w); break;
      case 2: rc = snap_module_get_u32(m, &d); break;
      case 3: rc = snap_module_get_bytes(m, buf, 3); break;
      case 4: rc = snap_module_get_text(m, &text); break;
      case 5: rc = snap_module_get_bytes(m, buf, 17); break;
      case 6: rc = snap_module_get_bytes(m, buf, sizeof buf); break;
      default: rc = snap_module_get_bytes(m, buf, 0); break;
    }
    if (rc < 0) break;
  }
  std::free(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const char *path = fuzz::input_file(data, size);
  if (!path) return 0;
  uint8_t major, minor;
  snap_file *file = snap_file_open(path, &major, &minor, "C64");
  if (!file) return 0;
  long bad_offset;
  snap_file_check_layout(file, &bad_offset);
  static const char *const names[] = {"MAINCPU", "CIA1", "VIC-II", "C64MEM", "SID"};
  for (const char *name : names) {
    snap_module *m = snap_module_find(file, name, &major, &minor);
    if (!m) continue;
    snap_module_version_newer(major, minor, 1, 0);
    read_items(m, minor);
    snap_module_end(m);
  }
  snap_file_close(file);
  return 0;
}
