// The REU image file: exactly the unit's memory, byte for byte.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "c64/reu.h"
#include "core/util.h"

void reu_set_image_name(const char *name) {
  str_assign(&reu.image_name, name != nullptr && *name ? name : nullptr);
}

const char *reu_image_name() { return reu.image_name; }

int reu_load_image() {
  if (reu.image_name == nullptr || reu.ram == nullptr) return -1;
  if (const char *refusal = file_read_refusal(reu.image_name)) {
    log_err(reu_log, "cannot load image `%s': %s.", reu.image_name, refusal);
    return -1;
  }
  FILE *f = std::fopen(reu.image_name, "rb");
  if (f == nullptr) return -1;
  const size_t size = static_cast<size_t>(reu.size);
  uint8_t *scratch = static_cast<uint8_t *>(mem_alloc(size));
  // Exactly the unit's size: one byte more or less is not an image of it.
  const bool ok = std::fread(scratch, 1, size, f) == size && std::fgetc(f) == EOF;
  std::fclose(f);
  if (ok) std::memcpy(reu.ram, scratch, size);
  std::free(scratch);
  return ok ? 0 : -1;
}

int reu_save_image() {
  if (reu.ram == nullptr || reu.image_name == nullptr) return -1;
  if (reu_log == LOG_NONE) reu_log = log_source_open("REU");
  if (file_write_all(reu.image_name, reu.ram, static_cast<size_t>(reu.size)) < 0) {
    log_err(reu_log, "cannot save image `%s'.", reu.image_name);
    return -1;
  }
  log_info(reu_log, "image `%s' saved successfully.", reu.image_name);
  return 0;
}
