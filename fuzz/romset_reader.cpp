// Reads arbitrary bytes as a ROM set file and as a ROM set archive, then
// applies every archive entry; the settings they name only store the values.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/resources.h"
#include "core/romset.h"
#include "core/util.h"
#include "fuzz/fuzz_input_file.h"

namespace {

// One temporary file goes through both readers, and the settings it names reach these variables
// through the registry's setters. Variables and registry last for the whole run, so an input
// begins by applying the defaults and ends by clearing the archive.
int cartridge_type = 0, drive_type = 0;
char *kernal = nullptr, *basic = nullptr, *chargen = nullptr;

int cartridge_type_set(int v) {
  cartridge_type = v;
  return 0;
}
int drive_type_set(int v) {
  // A refused value leaves the old one in place: after 1541, a setting of -1 fails and 1541 stays,
  // which the last check of the run relies on.
  if (v < 0) return -1;
  drive_type = v;
  return 0;
}
int kernal_set(const char *v) {
  str_assign(&kernal, v);
  return 0;
}
int basic_set(const char *v) {
  str_assign(&basic, v);
  return 0;
}
int chargen_set(const char *v) {
  str_assign(&chargen, v);
  return 0;
}

void set_up() {
  static const resource_row rows[] = {
      resource_string("KernalName", "kernal", &kernal, kernal_set),
      resource_string("BasicName", "basic", &basic, basic_set),
      resource_string("ChargenName", "chargen", &chargen, chargen_set),
      resource_int("CartridgeType", 0, &cartridge_type, cartridge_type_set),
      resource_int("Drive8Type", 1541, &drive_type, drive_type_set),
      RESOURCE_END,
  };
  resource_registry_init("C64");
  resource_table_register(rows);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The static initialiser registers the rows at the first input only.
  static const bool ready = (set_up(), true);
  (void)ready;
  const char *path = fuzz::input_file(data, size);
  if (!path) return 0;
  resource_apply_defaults();
  rom_set_file_load(path);
  rom_set_archive_load(path, 1);
  const int count = rom_set_archive_count();
  for (int i = 0; i < count; i++) {
    const char *const *lines = nullptr;
    const int n = rom_set_archive_lines(i, &lines);
    // i is below the count, so a negative result is a failure, while an entry with no lines
    // passes.
    if (n < 0) std::abort();
    for (int j = 0; j < n; j++)
      if (!lines[j]) std::abort();
    const char *name = rom_set_archive_name(i);
    // Selection goes by name, not index, so every listed name must be found again.
    if (!name || rom_set_archive_select(name) < 0) std::abort();
  }
  if (drive_type < 0) std::abort();
  rom_set_archive_clear();
  return 0;
}
