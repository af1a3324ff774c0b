// Reads arbitrary bytes as a configuration file over a small registry of
// integer and string settings; every setting keeps a value its setter accepted.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/config_file.h"
#include "core/resources.h"
#include "core/util.h"
#include "fuzz/fuzz_input_file.h"

namespace {

int speed = 0, flag = 0;
char *palette = nullptr, *kernal = nullptr;

int speed_set(int v) {
  if (v < 0) return -1;
  speed = v;
  return 0;
}
int flag_set(int v) {
  flag = v;
  return 0;
}
int palette_set(const char *v) {
  str_assign(&palette, v);
  return 0;
}
// Refuses names with a slash, so that some string lines fail.
int kernal_set(const char *v) {
  if (v && std::strchr(v, '/')) return -1;
  str_assign(&kernal, v);
  return 0;
}

void set_up() {
  static const resource_row rows[] = {
      resource_int("Speed", 100, &speed, speed_set),
      resource_int("Flag", 0, &flag, flag_set),
      resource_string("PaletteFile", "default", &palette, palette_set),
      resource_string("KernalName", "kernal", &kernal, kernal_set),
      RESOURCE_END,
  };
  resource_registry_init("C64");
  resource_table_register(rows);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool ready = (set_up(), true);
  (void)ready;
  const char *path = fuzz::input_file(data, size);
  if (!path) return 0;
  resource_apply_defaults();
  resource_file_load(path);
  if (speed < 0 || (kernal && std::strchr(kernal, '/'))) std::abort();
  return 0;
}
